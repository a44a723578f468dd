// What a recording shows of the texts that pass: secrets masked wherever
// they sit, everything else byte for byte.
#include "secrets.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    const char* what;
    std::string text;
    std::string shown;
};

TEST(RecordingSecrets, AreMaskedWhereverTheySit) {
    const Case cases[] = {
        {"an access code", R"({"accessCode":"NXAC5D2E8F0A7B3C914C","errorCode":0})",
         R"({"accessCode":"NXAC****************","errorCode":0})"},
        {"an access code as a number, by its digits", R"({"accessCode":123456})",
         R"({"accessCode":"1234**"})"},
        {"account fields in a string that holds JSON",
         R"({"exMsg":"{\"displayName\":\"Demo User\",\"userId\":\"7310245\"}"})",
         R"({"exMsg":"{\"displayName\":\"Demo*****\",\"userId\":\"7310***\"}"})"},
        {"any member named for a token, in any case", R"({"refreshToken":"abcdefgh","ID_TOKEN":"12345"})",
         R"({"refreshToken":"abcd****","ID_TOKEN":"1234*"})"},
        {"every value inside a secret member", R"({"tokens":["abcdefgh",{"x":"ijklmnop"}]})",
         R"({"tokens":["abcd****",{"x":"ijkl****"}]})"},
        {"the members in their order", R"({"z":1,"accessCode":"ABCDEFG","a":2})",
         R"({"z":1,"accessCode":"ABCD***","a":2})"},
        {"inside arrays of objects", R"([{"userId":"5550001"}])", R"([{"userId":"5550***"}])"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.shown, nxrecord::MaskSecrets(c.text)) << c.what;
}

TEST(RecordingSecrets, LeaveOtherTextsByteForByte) {
    const char* const texts[] = {
        R"({ "appId" : "10086",  "scope":"openid" })",  // no secret, with white space
        R"({"accessCode":null, "a":1})",                // a null secret
        "accessCode=NXAC5D2E8F0A7B3C914C",              // not JSON
        R"({"userId":"123"})",                          // a short secret has nothing to hide
        R"({"name":"accessCode"})",                     // a secret's name as a value
        "",
    };
    for (const std::string text : texts) EXPECT_EQ(text, nxrecord::MaskSecrets(text));
}

TEST(RecordingSecrets, NothingDeeperThanTheWalkEscapes) {
    std::string deep;
    for (int i = 0; i < 200; ++i) deep += R"({"a":)";
    deep += R"({"accessCode":"NXAC5D2E8F0A7B3C914C"})";
    for (int i = 0; i < 200; ++i) deep += "}";
    const std::string shown = nxrecord::MaskSecrets(deep);
    EXPECT_EQ(std::string::npos, shown.find("NXAC5D2E8F0A7B3C914C"));
    EXPECT_NE(std::string::npos, shown.find("(nested too deep to be shown)"));
}

}  // namespace
