// The library reads and writes JSON by its own reader and writer; they must
// agree byte for byte with the nlohmann-based reference reading and writing:
// the same texts accepted and refused, the same compact form
// (members sorted, a name given twice by its last value, numbers in the same
// form, escapes written again the same way, UTF-8 as it is), the same member
// values, and the same objects written from members and a base.
#include "support/json_differential.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

// The fuzz targets' seed corpora, which hold every kind of text the library reads.
std::vector<std::string> Corpus() {
    std::vector<std::string> inputs;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(NX_FUZZ_CORPUS_DIR)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream file(entry.path(), std::ios::binary);
        inputs.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    return inputs;
}

}  // namespace

TEST(JsonDifferential, ReadsEveryTextAsTheReferenceDoes) {
    for (const std::string& text : Texts()) EXPECT_EQ("", differential::CompareReading(text)) << text;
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
    const std::vector<std::string> inputs = Corpus();
    ASSERT_GT(inputs.size(), 100u);
    for (const std::string& input : inputs) {
        EXPECT_EQ("", differential::CompareAll(input)) << input;
        // The seeds begin with bytes that choose what a target does; the texts follow.
        for (std::size_t skip = 1; skip <= 8 && skip < input.size(); ++skip) {
            EXPECT_EQ("", differential::CompareReading(input.substr(skip))) << input;
        }
    }
}
