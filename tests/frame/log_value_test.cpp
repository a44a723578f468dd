#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/log.h"
#include "frame/log_json.h"
#include "json/json_read.h"
#include "json/json_write.h"
#include "nx_testkit.h"
#include "support/reference_json.h"

namespace {

// The message of the one line written since the kit was reset, without its
// "(F:line)".
std::string OnlyMessage() {
    const std::vector<nxtestkit::LogLine> logs = nxtestkit::Logs();
    EXPECT_EQ(1u, logs.size());
    if (logs.size() != 1) return "";
    const std::string& text = logs[0].text;
    // Searched from the end, since the message itself may contain the same characters.
    const std::size_t open = text.rfind("(F:");
    EXPECT_NE(std::string::npos, open) << text;
    return text.substr(0, open);
}

std::string Logged(const nx::frame::LogValue& value) {
    nxtestkit::Reset();
    NX_LOGW("F", nx::frame::LogText("v=", value, ";"));
    return OnlyMessage();
}

std::string Logged(std::string_view text) { return Logged(nx::frame::LogValue(text)); }

std::string A(std::size_t count) { return std::string(count, 'a'); }

}  // namespace

TEST(LogValueTest, EscapesControlBytesAndCutsLongValues) {
    const std::string euro = "\xe2\x82\xac";
    const std::string smile = "\xf0\x9f\x98\x80";
    // Each newline is shown as four bytes, so 64 of them make exactly the 256 that a value may
    // take up.
    const std::string escapedNewlines = [] {
        std::string text;
        for (int i = 0; i < 64; ++i) text += "\\x0a";
        return text;
    }();
    struct Case {
        const char* name;
        std::string value;
        std::string shown;
    };
    // The bound of 256 applies to the bytes shown, the count in parentheses to the bytes given.
    // With 253 letters, \x01 and "b", the escape would reach 257, so the cut comes before it and
    // the note says 255 bytes. A multi-byte sequence that would cross the bound is left out whole.
    // A lead byte in the last place is dropped too when a control byte follows, but stray
    // continuation bytes are cut at 256 exactly.
    const Case cases[] = {
        {"empty", "", ""},
        {"plain", "CN (x:1)", "CN (x:1)"},
        {"bytes above 0x7f, valid or not", "\xc3\xa9 a\xe1z \xff\x80", "\xc3\xa9 a\xe1z \xff\x80"},
        {"line breaks", "CN\nI Account: x\r\n", "CN\\x0aI Account: x\\x0d\\x0a"},
        {"every kind of control byte", std::string("\0\x01\x1f\x7f\x20~", 6), "\\x00\\x01\\x1f\\x7f ~"},
        {"256 bytes", A(256), A(256)},
        {"257 bytes", A(257), A(256) + "... (257 bytes)"},
        {"64 escapes fill the bound", std::string(64, '\n'), escapedNewlines},
        {"a byte past 64 escapes", std::string(64, '\n') + "a", escapedNewlines + "... (65 bytes)"},
        {"an escape is never split", A(255) + "\n", A(255) + "... (256 bytes)"},
        {"an escape past the bound", A(253) + "\x01" + "b", A(253) + "... (255 bytes)"},
        {"two-byte sequence across the bound", A(255) + "\xc3\xa9", A(255) + "... (257 bytes)"},
        {"two-byte sequence at the bound", A(254) + "\xc3\xa9" + "b", A(254) + "\xc3\xa9... (257 bytes)"},
        {"three-byte sequence across the bound", A(254) + euro, A(254) + "... (257 bytes)"},
        {"three-byte sequence at the bound", A(253) + euro + "b", A(253) + euro + "... (257 bytes)"},
        {"four-byte sequence across the bound", A(253) + smile, A(253) + "... (257 bytes)"},
        {"four-byte sequence at the bound", A(252) + smile + "b", A(252) + smile + "... (257 bytes)"},
        {"continuation bytes without a lead", std::string(300, '\x80'),
         std::string(256, '\x80') + "... (300 bytes)"},
        {"lead byte before a control byte", A(255) + "\xc3\n", A(255) + "... (257 bytes)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ("v=" + c.shown + ";", Logged(c.value)) << c.name;
    }
}

TEST(LogValueTest, PlainPiecesAndNumbersAroundAValueStayAsTheyAre) {
    nxtestkit::Reset();
    const std::string own("own\ntext", 8);
    NX_LOGI("F",
            nx::frame::LogText(own, nx::frame::LogValue("x\ny"), -5, nx::frame::LogValue(A(300)), "end"));
    EXPECT_EQ(own + "x\\x0ay-5" + A(256) + "... (300 bytes)end", OnlyMessage());
}

// A message longer than the room a line is first made in goes on whole, at
// any place it outgrows it: in a text, a value or a number.
TEST(LogValueTest, LongMessagesStayWhole) {
    for (const std::size_t own : {0, 100, 370, 383, 384, 385, 1000}) {
        nxtestkit::Reset();
        NX_LOGI("F", nx::frame::LogText(A(own), nx::frame::LogValue(A(300)), -2147483647 - 1,
                                        nx::frame::LogValue("x\ny"), A(own), "end"));
        EXPECT_EQ(A(own) + A(256) + "... (300 bytes)-2147483648x\\x0ay" + A(own) + "end", OnlyMessage())
            << own;
    }
}

// The compact form of a text as the library wrote it when it still went
// through nlohmann/json.
std::string ReferenceCompact(const std::string& text) {
    return reference::DumpParsed(*reference::ParseJson(text));
}

TEST(LogValueTest, JsonValueShowsItsCompactForm) {
    const std::string texts[] = {
        "null",
        "true",
        "-7",
        "6684673.5",
        "1e5",
        R"("\u00e9")",
        R"({"z":[1,{"a":"x"}],"b":{}})",  // out of order: written again, sorted
        R"("line\nbreak\r\ttab \u0001")",
        " [ 1 , 2 ] ",
    };
    for (const std::string& text : texts) {
        const std::optional<nx::json::JsonValue> value = nx::json::ParseJson(text);
        ASSERT_TRUE(value) << text;
        EXPECT_EQ("v=" + ReferenceCompact(text) + ";", Logged(nx::frame::LogJson(*value))) << text;
    }
    // The compact form holds 0x7F as it is; the line does not.
    const std::string withDelete =
        "\"a\x7f"
        "b\"";
    EXPECT_EQ("v=\"a\\x7fb\";", Logged(nx::frame::LogJson(*nx::json::ParseJson(withDelete))));
}

TEST(LogValueTest, LongJsonValueKeepsItsStartAndCountsItsWholeLength) {
    // Members in order but for the last, so that the writer takes back what
    // it wrote of them (long past what a line shows) and writes them again
    // sorted.
    std::string text = "{";
    for (int i = 0; i < 2000; ++i) {
        std::string name = std::to_string(i);
        name.insert(0, 4 - name.size(), '0');
        text += "\"k" + name + "\":{\"n\":" + std::to_string(i) + ",\"t\":\"\\n\"},";
    }
    text += "\"a\":true}";
    const std::string dump = ReferenceCompact(text);
    const nx::frame::LogValue logged = nx::frame::LogJson(*nx::json::ParseJson(text));
    EXPECT_EQ(dump.size(), logged.Size());
    EXPECT_EQ(dump.substr(0, nx::frame::kMaxLoggedValue), logged.Start());
    // The start is ASCII up to the bound, so the line shows all of it.
    EXPECT_EQ("v=" + dump.substr(0, 256) + "... (" + std::to_string(dump.size()) + " bytes);",
              Logged(logged));
}
