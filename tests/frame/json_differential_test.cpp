// The library reads and writes JSON by its own reader and writer; they must
// agree byte for byte with the nlohmann-based reference reading and writing:
// the same texts accepted and refused, the same compact form
// (members sorted, a name given twice by its last value, numbers in the same
// form, escapes written again the same way, UTF-8 as it is), the same member
// values, and the same objects written from members and a base. Where
// nlohmann alone does not say what the library must do, or where a fault
// could be shared by both, tables worked out by hand hold both to it.
#include "support/json_differential.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "json/json_read.h"
#include "support/fuzz_corpora.h"

namespace {

std::string Nested(int depth, const std::string& inner) {
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

const std::vector<std::string>& Texts() {
    static const std::vector<std::string> texts = {
        // The grammar: values, white space, what lies around one value.
        "",
        " ",
        "null",
        "true",
        "false",
        "nul",
        "truex",
        "[]",
        "{}",
        "[ ]",
        "{ }",
        " \t\r\n[1] \n",
        "[1] [2]",
        "{} x",
        "[1,]",
        "[,1]",
        "{\"a\":1,}",
        "{\"a\" 1}",
        "{\"a\":}",
        "{1:2}",
        "{'a':1}",
        "[1 2]",
        "\"x\"",
        "\f1",
        "\v1",
        "1\x00",
        std::string("[1]\0", 4),
        "\xEF\xBB\xBF{\"a\":1}",
        "\xEF\xBB{}",
        "\xEF{}",
        " \xEF\xBB\xBF{}",
        "\xEF\xBB\xBF",
        // Numbers: forms, integers at the edges of 64 bits, floating point.
        "0",
        "-0",
        "-",
        "01",
        "1.",
        ".5",
        "1.5",
        "-1.50",
        "1e2",
        "1E+2",
        "1e-2",
        "1e",
        "1e+",
        "+1",
        "0x10",
        "1.0",
        "100.0",
        "123456789012345678",
        "9223372036854775807",
        "9223372036854775808",
        "-9223372036854775808",
        "-9223372036854775809",
        "18446744073709551615",
        "18446744073709551616",
        "-18446744073709551616",
        "1e308",
        "1.7976931348623157e308",
        "1.7976931348623159e308",
        "1e309",
        "-1e400",
        "1e-400",
        "4.9e-324",
        "2.2250738585072014e-308",
        "0.1",
        "0.30000000000000004",
        "123456789.123456789",
        "1e15",
        "1e16",
        "1e17",
        "1e-5",
        "1e-4",
        "12345678901234567890123",
        "[1e21,1e22,1.5e-7,-0.0,0.0,5e-324]",
        "1" + std::string(400, '0'),
        "0." + std::string(400, '0') + "1",
        "1" + std::string(300, '0') + "e8",
        "1e0000000000000000000000001",
        "1e-99999999999999999999",
        // Strings: escapes, surrogates, control bytes, UTF-8 as it is and broken.
        R"("\"\\\/\b\f\n\r\t")",
        R"("\u0000")",
        R"("\u001f\u0020\u007f\u0080")",
        R"("\u00e9\u00C9")",
        R"("\ud83d\ude00")",
        R"("\ud83d")",
        R"("\ude00")",
        R"("\ud83d\u0041")",
        R"("\ud83dx")",
        R"("\uD83D\uDE00")",
        R"("\u12")",
        R"("\u12G4")",
        R"("\x")",
        R"("\a")",
        "\"\x01\"",
        "\"\x1f\"",
        "\"\x7f\"",
        "\"\t\"",
        "\"\xc3\xa9\"",
        "\"\xc3\"",
        "\"\xc0\x80\"",
        "\"\xc1\xbf\"",
        "\"\xe0\x80\x80\"",
        "\"\xe0\xa0\x80\"",
        "\"\xed\x9f\xbf\"",
        "\"\xed\xa0\x80\"",
        "\"\xef\xbf\xbf\"",
        "\"\xf0\x8f\xbf\xbf\"",
        "\"\xf0\x90\x80\x80\"",
        "\"\xf4\x8f\xbf\xbf\"",
        "\"\xf4\x90\x80\x80\"",
        "\"\xf5\x80\x80\x80\"",
        "\"\xff\"",
        "\"\x80\"",
        "\"\xe2\x80\xa8\"",
        "\"unterminated",
        "\"a\\\"",
        R"("a\\")",
        // Objects: order, duplicates, escaped names, nesting.
        R"({"b":1,"a":2})",
        R"({"a":1,"a":2})",
        R"({"a":{"x":1},"a":[2]})",
        R"({"a":1,"b":2,"a":3})",
        R"({"\u0061":1,"a":2})",
        R"({"a":1,"\u0061":2})",
        R"({"b\u0000c":1,"b":2})",
        R"({"":1,"":2})",
        R"({"\u00e9":1,"z":2,"\u00c9":3})",
        "{\"\xc3\xa9\":1,\"e\":2}",
        R"({"B":1,"a":2,"_":3,"A":4})",
        R"({"k":{"z":[{"y":1,"x":2}],"a":null}})",
        R"({"messageId":6684673.0,"toModuleId":"6684672"})",
        R"({"messageId":6684673,"toModuleId":6684672.5,"errorCode":true,"status":false})",
        R"({"messageId":-1,"errorCode":4294967297,"x":1.9,"y":-1.9,"z":1e19})",
        R"({"messageId":1e300,"errorCode":-1e300,"status":2147483648})",
        R"({"accessCode":"a\u0000b","exMsg":"{\"n\":\"\\u00e9\"}"})",
        // Depth: up to 512 levels and no deeper.
        Nested(512, "1"),
        Nested(513, "1"),
        Nested(511, "{}"),
        Nested(512, "{}"),
        Nested(512, ""),
        Nested(100000, ""),
    };
    return texts;
}

}  // namespace

TEST(JsonDifferential, ReadsEveryTextAsTheReferenceDoes) {
    for (const std::string& text : Texts()) EXPECT_EQ("", differential::CompareReading(text)) << text;
}

// Members whose values are copied as they are written when the check finds
// them in compact form, and written anew when anything breaks the form: white
// space at each place, names out of order, twice or escaped at any depth,
// escapes, numbers written otherwise, nesting past what the check follows.
TEST(JsonDifferential, ReadsRecordedMembersInCompactFormAsTheReferenceDoes) {
    const std::string compact = R"({"a":[1,{"b":"x","c":[]},{}],"d":{"e":null,"f":[true,false]},"g":-12})";
    std::vector<std::string> texts = {
        "{\"m\":" + compact + "}",
        R"({"m":{"b":1,"a":2}})",
        R"({"m":{"a":1,"a":2}})",
        R"({"m":{"a":{"y":1,"x":2}}})",
        R"({"m":[{"b":1},{"a":2,"a":3}]})",
        R"({"m":{"\u0061":1}})",
        R"({"m":{"a\"":1,"a":2}})",
        R"({"m":{"a":"\u00e9"}})",
        R"({"m":["\/"]})",
        R"({"m":"a\nb"})",
        R"({"m":[-0]})",
        R"({"m":-0})",
        R"({"m":[0,-1,123456789012345678,1234567890123456789,-123456789012345678]})",
        R"({"m":[1.0,1e2,1E2,0.5]})",
        R"({"m":{"a":"\u0000"},"n":"\u0041"})",
        R"({"m":{"":1,"a":2}})",
        R"({"m":{"a":1,"":2}})",
        R"({"m":{"":1,"":2}})",
        R"({"m":{"a!":1,"a":2}})",
        R"({"m":{"a ":1,"a":2}})",
        R"({"m":{"a":1,"a!":2}})",
        "{\"m\":{\"\xc3\xa9\":1,\"z\":2}}",
        "{\"m\":{\"z\":1,\"\xc3\xa9\":2}}",
        Nested(20, "{\"b\":1,\"a\":2}"),
    };
    std::string deep = "{\"m\":" + Nested(20, "{\"b\":1,\"a\":2}") + "}";
    texts.push_back(deep);
    std::string deepObjects = "1";
    for (int level = 0; level < 20; ++level) deepObjects = "{\"b\":" + deepObjects + ",\"a\":0}";
    texts.push_back("{\"m\":" + deepObjects + "}");
    // White space at each place between the compact value's bytes.
    for (std::size_t at = 0; at <= compact.size(); ++at) {
        for (const char* space : {" ", "\n\t"}) {
            texts.push_back("{\"m\":" + compact.substr(0, at) + space + compact.substr(at) + "}");
        }
    }
    for (const std::string& text : texts) EXPECT_EQ("", differential::CompareReading(text)) << text;
}

// Texts in compact form are taken as they are written, not written anew.
TEST(JsonDifferential, FindsRecordedMembersInCompactForm) {
    const char* const values[] = {
        R"({"a":[1,{"b":"x","c":[]},{}],"d":{"e":null,"f":[true,false]},"g":-12})",
        R"([{"b":1},{"a":2}])",
        R"({"b":{"z":1},"c":{"a":2}})",
        R"({"":0,"a":1,"a!":2,"a!!":3})",
        "{\"a\":\"\xc3\xa9\",\"\xc3\xa9\":1}",
        R"("text")",
        "-123456789012345678",
        "{}",
        "[]",
    };
    for (const char* value : values) {
        const std::string message = std::string(R"({"body":{"m":)") + value + "}}";
        nx::json::RecordedRoot recorded("header", "body");
        ASSERT_TRUE(nx::json::ParseJson(message, recorded)) << value;
        const nx::json::JsonObject::Member* member = recorded.objects[1].FindEntry("m");
        ASSERT_NE(nullptr, member) << value;
        EXPECT_TRUE(member->compact) << value;
    }
}

// A string's plain bytes are checked eight at once: whatever ends a run (its
// closing quote, an escape, a control byte, a byte of UTF-8, a broken one)
// is found at each place of the eight, and at the text's last bytes.
TEST(JsonDifferential, ReadsEveryByteThatEndsARunAtEachPlace) {
    const std::string stops[] = {"\"", "\\n", "\\u00e9", "\x01", "\x7f", "\xc3\xa9", "\xc3", "\xff"};
    for (const std::string& stop : stops) {
        for (std::size_t at = 0; at < 20; ++at) {
            const std::string inner = std::string(at, 'a') + stop + std::string(19 - at, 'b');
            for (const std::string& text :
                 {"\"" + inner + "\"", "{\"m\":\"" + inner + "\",\"n\":1}", "[\"" + inner}) {
                EXPECT_EQ("", differential::CompareReading(text)) << text;
            }
        }
    }
}

TEST(JsonDifferential, EscapesEveryTextAsTheReferenceDoes) {
    std::string everyByte;
    for (int c = 0; c < 256; ++c) everyByte += static_cast<char>(c);
    for (int c = 0; c < 128; ++c)
        EXPECT_EQ("", differential::CompareEscaping(std::string(1, static_cast<char>(c))));
    EXPECT_EQ("", differential::CompareEscaping(everyByte.substr(0, 128)));
    EXPECT_EQ("", differential::CompareEscaping(everyByte));
    for (const std::string& text : Texts()) EXPECT_EQ("", differential::CompareEscaping(text)) << text;
}

TEST(JsonDifferential, MergesMembersAsTheReferenceDoes) {
    const std::string texts[] = {"", "x", "\xc3\xa9", "\xff", "a\"b\\c\n\x01"};
    for (const std::string& base : Texts()) {
        for (const std::string& text : texts) EXPECT_EQ("", differential::CompareMerge(base, text)) << base;
    }
    for (const char* base : {R"({"api":1,"m":[2],"zz":3,"b":4})", R"({"\u0061pi":1,"a":0})", "null"}) {
        EXPECT_EQ("", differential::CompareMerge(base, "v")) << base;
    }
}

TEST(JsonDifferential, AgreesOnTheFuzzCorpora) {
    const std::vector<std::string> inputs = fuzz_corpora::Seeds();
    ASSERT_GT(inputs.size(), 100u);
    for (const std::string& input : inputs) {
        EXPECT_EQ("", differential::CompareAll(input)) << input;
        // The seeds begin with bytes that choose what a target does; the texts follow.
        for (std::size_t skip = 1; skip <= 8 && skip < input.size(); ++skip) {
            EXPECT_EQ("", differential::CompareReading(input.substr(skip))) << input;
        }
    }
}

namespace {

// A text and what the library's documented rules make of it, worked out by
// hand: its compact form, or none when it is refused.
struct Checked {
    std::string text;
    std::optional<std::string> compact;
};

constexpr std::nullopt_t kRefused = std::nullopt;

// The edges where a reader could go either way, and where nlohmann alone
// would not say what the library does (its nesting has no limit).
const std::vector<Checked>& CheckedTexts() {
    static const std::vector<Checked> texts = {
        // A member named twice counts by its last occurrence, escaped or not.
        {R"({"a":1,"a":2})", R"({"a":2})"},
        {R"({"a":{"x":1},"a":[2]})", R"({"a":[2]})"},
        {R"({"\u0061":1,"a":2})", R"({"a":2})"},
        {R"({"a":1,"\u0061":2})", R"({"a":2})"},
        {R"({"B":1,"a":2,"_":3,"A":4})", R"({"A":4,"B":1,"_":3,"a":2})"},
        // At most 512 levels of arrays and objects.
        {Nested(512, "1"), Nested(512, "1")},
        {Nested(511, "{}"), Nested(511, "{}")},
        {Nested(513, "1"), kRefused},
        {Nested(512, "{}"), kRefused},
        {"{\"a\":" + Nested(511, "0") + "}", "{\"a\":" + Nested(511, "0") + "}"},
        {"{\"a\":" + Nested(512, "0") + "}", kRefused},
        // A byte order mark only as the very first bytes; a zero byte behind
        // the value ends the text, inside a string it is a control byte.
        {"\xEF\xBB\xBF{\"a\":1}", R"({"a":1})"},
        {"\xEF\xBB{}", kRefused},
        {" \xEF\xBB\xBF{}", kRefused},
        {std::string("[1]\0x", 5), "[1]"},
        {std::string("[1] \0{", 6), "[1]"},
        {std::string("\"a\0b\"", 5), kRefused},
        {R"("a\u0000b")", R"("a\u0000b")"},
        // Escapes: surrogates only in pairs, decoded to UTF-8.
        {R"("\ud83d\ude00")", "\"\xF0\x9F\x98\x80\""},
        {R"("\u00e9\u00C9")", "\"\xC3\xA9\xC3\x89\""},
        {R"("\u20AC\/\"")", "\"\xE2\x82\xAC/\\\"\""},
        {R"("\ud83d")", kRefused},
        {R"("\ude00\ud83d")", kRefused},
        {R"("\ud83d\u0041")", kRefused},
        {R"("\u001f\u007f")", "\"\\u001f\x7F\""},
        // UTF-8 as written: overlong forms, surrogates, beyond U+10FFFF and
        // cut sequences are refused.
        {"\"\xF4\x8F\xBF\xBF\"", "\"\xF4\x8F\xBF\xBF\""},
        {"\"\xC0\x80\"", kRefused},
        {"\"\xE0\x9F\xBF\"", kRefused},
        {"\"\xED\xA0\x80\"", kRefused},
        {"\"\xF4\x90\x80\x80\"", kRefused},
        {"\"\xE2\x82\"", kRefused},
        {"\"\x80\"", kRefused},
        // Numbers: JSON's forms only, and only those that fit a double.
        {"-0", "0"},
        {"-0.0", "-0.0"},
        {"1E+2", "100.0"},
        {"1e308", "1e+308"},
        {"1e-400", "0.0"},
        {"1e309", kRefused},
        {"-1e400", kRefused},
        {"1" + std::string(309, '0'), kRefused},
        {"18446744073709551615", "18446744073709551615"},
        {"18446744073709551616", "1.8446744073709552e+19"},
        {"-9223372036854775808", "-9223372036854775808"},
        {"-9223372036854775809", "-9.223372036854776e+18"},
        {"01", kRefused},
        {"1.", kRefused},
        {".5", kRefused},
        {"+1", kRefused},
        {"1e+", kRefused},
        // Commas and white space: no trailing comma, only JSON's four spaces.
        {"[1,]", kRefused},
        {R"({"a":1,})", kRefused},
        {"\f1", kRefused},
        {"\v1", kRefused},
        {" \t\r\n[ 1 , 2 ]\n", "[1,2]"},
    };
    return texts;
}

// A root value and the 32 bits a member so written reads as, without and
// with booleans.
struct CheckedNumber {
    const char* text;
    std::optional<std::int32_t> int32;
    std::optional<std::int32_t> int32OrBool;
};

const CheckedNumber kCheckedNumbers[] = {
    {"6684673", 6684673, 6684673},
    {"6684673.0", 6684673, 6684673},
    {"-1", -1, -1},
    {"2147483648", -2147483647 - 1, -2147483647 - 1},
    {"4294967297", 1, 1},
    {"-4294967297", -1, -1},
    {"1.9", 1, 1},
    {"-1.9", -1, -1},
    {"4294967296.5", 0, 0},
    {"9223372036854775807", -1, -1},
    {"18446744073709551615", -1, -1},
    {"-9223372036854775808", 0, 0},
    // Beyond 64 bits a number saturates at the nearest 64-bit integer.
    {"1e19", -1, -1},
    {"1e300", -1, -1},
    {"-1e300", 0, 0},
    {"true", std::nullopt, 1},
    {"false", std::nullopt, 0},
    {"\"1\"", std::nullopt, std::nullopt},
    {"null", std::nullopt, std::nullopt},
    {"[1]", std::nullopt, std::nullopt},
};

}  // namespace

// The library and the reference both give the hand-worked results, so that a
// fault the two share is caught too.
TEST(JsonDifferential, BothReadTheHandCheckedTextsAsDocumented) {
    for (const Checked& checked : CheckedTexts()) {
        EXPECT_EQ(checked.compact, differential::ReadByLibrary(checked.text).compact) << checked.text;
        EXPECT_EQ(checked.compact, differential::ReadByReference(checked.text).compact) << checked.text;
    }
}

TEST(JsonDifferential, BothCutTheHandCheckedNumbersTo32Bits) {
    for (const CheckedNumber& checked : kCheckedNumbers) {
        for (const differential::Reading& reading :
             {differential::ReadByLibrary(checked.text), differential::ReadByReference(checked.text)}) {
            EXPECT_EQ(checked.int32, reading.int32) << checked.text;
            EXPECT_EQ(checked.int32OrBool, reading.int32OrBool) << checked.text;
        }
    }
}
