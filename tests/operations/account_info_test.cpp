// The account information a sign-in answer hands to the application is
// written in place, with its own ordering of the account picker's members;
// it must be the reference's text byte for byte, and AccountInfoText's, for
// every kind, whether it fits its storage or not.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "json/text_buffer.h"
#include "operations/sign_in.h"
#include "support/fuzz_corpora.h"
#include "support/json_differential.h"

namespace {

using nx::operations::SignInKind;

const std::vector<std::string>& ExMsgs() {
    static const std::vector<std::string> texts = {
        "",
        "null",
        "not json",
        "{",
        "[1, 2]",
        "\"text\"",
        "12.50",
        "{}",
        R"({"nickName":"Ann","userId":"u1001"})",
        " { \"b\" : 2 , \"a\" : \"\\u00e9\" } ",
        // Where the picker's attribute goes, and one of the same name.
        R"({"a":1})",
        R"({"z":1})",
        R"({"a":1,"z":2})",
        R"({"accountAttr":"9"})",
        R"({"a":1,"accountAttr":"9","z":2})",
        R"({"accountAttr":"9","z":2})",
        R"({"accountAttq":1,"accountAttr0":2})",
        R"({"accountAtt":1,"accountAttrs":2})",
        // Out of order, named twice or with an escaped name: sorted.
        R"({"b":2,"accountAttr":"9","a":1})",
        R"({"a":1,"a":2})",
        R"({"\u0061":1,"b":2})",
        R"({"account\u0041ttr":"9"})",
        R"({"b":{"y":[1,{"d":0,"c":1}],"x":null},"a":[true,false]})",
        R"({"n":1.0,"m":-0,"l":1e400,"k":"\/\u0001"})",
        R"({"a":0,"b":1,"c":2,"d":3,"e":4,"f":5,"g":6,"h":7,"i":8,"j":9,"k":10,"l":11,"m":12,"n":13,"o":14,"p":15,"q":16,"r":17})",
        "{\"long\":\"" + std::string(700, 'x') + "\"}",
        "[\"" + std::string(600, 'y') + "\"]",
    };
    return texts;
}

template <std::size_t Capacity>
std::string WrittenInPlace(const std::string& exMsg, SignInKind kind, std::int32_t loginType) {
    nx::json::InlineText<Capacity> out;
    out.Append("<");
    nx::operations::AppendAccountInfo(out, exMsg, kind, loginType);
    return std::string(out.View().substr(1));
}

void ExpectAsTheReference(const std::string& exMsg) {
    for (const SignInKind kind : {SignInKind::Normal, SignInKind::AccountPicker, SignInKind::Silent}) {
        for (const std::int32_t loginType : {0, 1, 2}) {
            const std::string label = exMsg + " kind " + std::to_string(static_cast<int>(kind)) + " login " +
                                      std::to_string(loginType);
            const std::string expected =
                differential::AccountInfoText(exMsg, kind == SignInKind::AccountPicker, loginType);
            EXPECT_EQ(expected, nx::operations::AccountInfoText(exMsg, kind, loginType)) << label;
            EXPECT_EQ(expected, WrittenInPlace<1>(exMsg, kind, loginType)) << label;
            EXPECT_EQ(expected, WrittenInPlace<16>(exMsg, kind, loginType)) << label;
            EXPECT_EQ(expected, WrittenInPlace<512>(exMsg, kind, loginType)) << label;
        }
    }
}

TEST(AccountInfo, WrittenInPlaceAsTheReferenceWritesIt) {
    for (const std::string& exMsg : ExMsgs()) ExpectAsTheReference(exMsg);
}

TEST(AccountInfo, WrittenInPlaceAsTheReferenceWritesItForTheFuzzCorpora) {
    const std::vector<std::string> inputs = fuzz_corpora::Seeds();
    ASSERT_GT(inputs.size(), 100u);
    // The seeds begin with bytes that choose what a target does; the texts follow.
    for (const std::string& input : inputs) {
        for (std::size_t skip = 0; skip <= 4 && skip < input.size(); ++skip)
            ExpectAsTheReference(input.substr(skip));
    }
}

}  // namespace
