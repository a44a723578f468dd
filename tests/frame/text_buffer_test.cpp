// A text kept in its owner's storage until it outgrows it must read the same
// as one string written with the same pieces, at every point where it moves
// into a string of its own; decoded string content must be json::TextOf's.
#include "json/text_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using nx::json::InlineText;
using nx::json::TextBuffer;

// What the buffer holds, as CStr() and View() give it: the same bytes, and a
// zero byte behind them.
void ExpectHolds(TextBuffer& buffer, const std::string& expected, const std::string& label) {
    EXPECT_EQ(expected, std::string(buffer.View())) << label;
    EXPECT_EQ(expected.size(), buffer.Size()) << label;
    const char* text = buffer.CStr();
    EXPECT_EQ(0, std::memcmp(text, expected.data(), expected.size())) << label;
    EXPECT_EQ('\0', text[expected.size()]) << label;
}

// The steps of one use of a buffer: appends, truncations and grown parts
// written by the caller, checked against a string after each.
struct Step {
    enum Kind { Append, Truncate, Grow } kind;
    std::string text;  // appended, or written into the grown part
    std::size_t size;  // truncated to, or grown by
};

template <std::size_t Capacity>
void RunSteps(const std::vector<Step>& steps) {
    InlineText<Capacity> buffer;
    std::string expected;
    for (std::size_t index = 0; index < steps.size(); ++index) {
        const Step& step = steps[index];
        switch (step.kind) {
            case Step::Append:
                buffer.Append(step.text);
                expected += step.text;
                break;
            case Step::Truncate:
                buffer.Truncate(step.size);
                if (step.size < expected.size()) expected.resize(step.size);
                break;
            case Step::Grow: {
                char* place = buffer.Grow(step.size);
                std::memcpy(place, step.text.data(), step.size);
                expected += step.text.substr(0, step.size);
                break;
            }
        }
        ExpectHolds(buffer, expected,
                    "capacity " + std::to_string(Capacity) + " step " + std::to_string(index));
    }
}

TEST(TextBuffer, ReadsAsOneStringAcrossTheMoveOutOfItsStorage) {
    const std::string long_(40, 'x');
    const std::vector<std::vector<Step>> uses = {
        {},
        {{Step::Append, "", 0}},
        {{Step::Append, "abc", 0},
         {Step::Append, "defg", 0},
         {Step::Append, "h", 0},
         {Step::Append, "ij", 0}},
        {{Step::Append, long_, 0}, {Step::Append, "tail", 0}},
        {{Step::Append, "abcdef", 0}, {Step::Truncate, "", 2}, {Step::Append, "XYZWVU", 0}},
        {{Step::Append, long_, 0}, {Step::Truncate, "", 3}, {Step::Append, "more", 0}},
        {{Step::Append, "ab", 0}, {Step::Truncate, "", 10}, {Step::Truncate, "", 0}, {Step::Append, "c", 0}},
        {{Step::Grow, "1234567", 7}, {Step::Append, "8", 0}, {Step::Grow, "90", 2}},
        {{Step::Append, "ab", 0}, {Step::Grow, long_, long_.size()}, {Step::Truncate, "", 5}},
        {{Step::Grow, "", 0}, {Step::Append, "a", 0}},
    };
    for (const std::vector<Step>& steps : uses) {
        RunSteps<1>(steps);
        RunSteps<8>(steps);
        RunSteps<64>(steps);
    }
}

// Checked string values and their content.
const std::vector<std::string>& Strings() {
    static const std::vector<std::string> strings = {
        R"("")",
        R"("plain text")",
        R"("\"")",
        R"("\\")",
        R"("\/")",
        R"("\b\f\n\r\t")",
        R"("a\"b\\c\/d")",
        R"("\u0000")",
        R"("\u0041\u00e9\u20AC\uffff")",
        R"("\ud83d\ude00")",
        R"("x\uD834\uDD1Ey")",
        R"("{\"nickName\":\"Ann\",\"userId\":\"u1001\"}")",
        "\"\xc3\xa9\xe2\x82\xac\\n\xf0\x9f\x98\x80\"",
        "\"" + std::string(300, 'a') + "\\t" + std::string(300, 'b') + "\"",
        "\"" + std::string(400, '\\') + "\"",
    };
    return strings;
}

template <std::size_t Capacity>
void ExpectTextOf(const std::string& string, const std::string& before) {
    const std::optional<nx::json::JsonValue> value = nx::json::ParseJson(string);
    ASSERT_TRUE(value && value->IsString()) << string;
    InlineText<Capacity> buffer;
    buffer.Append(before);
    nx::json::AppendTextOf(buffer, *value);
    ExpectHolds(buffer, before + nx::json::TextOf(*value),
                string + " capacity " + std::to_string(Capacity) + " after " + std::to_string(before.size()));
}

TEST(TextBuffer, DecodesStringsAsTextOfDoes) {
    for (const std::string& string : Strings()) {
        for (const std::string& before : {std::string(), std::string("ab"), std::string(20, 'p')}) {
            ExpectTextOf<1>(string, before);
            ExpectTextOf<4>(string, before);
            ExpectTextOf<24>(string, before);
            ExpectTextOf<1024>(string, before);
        }
    }
}

}  // namespace
