#include "request/envelope.h"

#include <gtest/gtest.h>

#include <iterator>

#include "nx_testkit.h"
#include "support/reference_json.h"

TEST(EnvelopeTest, SignInHeaderByteForByte) {
    EXPECT_EQ(R"({"apiLevel":"6","api_name":"Account.SignIn","app_id":"1000999","kitSdkVersion":"6.6.0.300",)"
              R"("pkg_name":"com.lumora.account","sdk_version":"5.0.4","session_id":"","srv_name":"Account",)"
              R"("transaction_id":"","version":"4.0"})",
              nx::request::BuildHeader("SignIn"));
}

TEST(EnvelopeTest, HeadersDifferOnlyInApiName) {
    std::string expected = nx::request::BuildHeader("SignIn");
    const std::string from = "Account.SignIn";
    expected.replace(expected.find(from), from.size(), "Account.AccountCenter");
    EXPECT_EQ(expected, nx::request::BuildHeader("AccountCenter"));
}

TEST(EnvelopeTest, RoutingMembersAreDecimalIntegers) {
    EXPECT_EQ(R"({"fromModuleId":6684672,"messageId":524330,"replyMessageId":6684673,"toModuleId":524288})",
              nx::request::RoutedBody(nx::request::RequestKind::SignIn).value());
}

TEST(EnvelopeTest, RoutingMembersTakeTheirPlaceAmongTheOthersByName) {
    const std::string text = "text";
    EXPECT_EQ(R"({"api":"a","fromModuleId":6684672,"messageId":524343,"name":null,"replyMessageId":6684682,)"
              R"("sdkProcessId":7,"toModuleId":524288,"userId":"u"})",
              nx::request::RoutedBody(nx::request::RequestKind::GetOAuthDomain,
                                      {{"api", "a"},
                                       {"name", static_cast<const nx::json::JsonValue*>(nullptr)},
                                       {"sdkProcessId", std::int64_t{7}},
                                       {"userId", "u"}})
                  .value());
}

TEST(EnvelopeTest, BodyMembersTakeThePlaceOfTheBaseObjectsOfTheSameName) {
    const std::string base =
        R"({"zz":[1, 2],"messageId":"mine","a\u0070i":1,"aa":{"y":1,"x":2},"aa":"last"})";
    const std::optional<nx::json::JsonValue> value = nx::json::ParseJson(base);
    ASSERT_TRUE(value);
    EXPECT_EQ(
        R"({"aa":"last","api":"a","fromModuleId":6684672,"messageId":524343,"replyMessageId":6684682,)"
        R"("toModuleId":524288,"zz":[1,2]})",
        nx::request::RoutedBody(nx::request::RequestKind::GetOAuthDomain, {{"api", "a"}}, &*value).value());
    EXPECT_FALSE(
        nx::request::RoutedBody(nx::request::RequestKind::GetOAuthDomain, {{"api", "\xff"}}, &*value));
}

TEST(EnvelopeTest, EveryKindHasItsApiNameAndMessageNumbers) {
    struct Row {
        nx::request::RequestKind kind;
        const char* apiName;
        int messageId;
        int replyMessageId;
    };
    using nx::request::RequestKind;
    const Row rows[] = {
        {RequestKind::SignIn, "SignIn", 524330, 6684673},
        {RequestKind::AccountPickerSignIn, "AccountPickerSignIn", 524330, 6684673},
        {RequestKind::SilentSignIn, "SilentSignIn", 524330, 6684673},
        {RequestKind::HasAccountChanged, "HasAccountChanged", 524332, 6684679},
        {RequestKind::AccountCenter, "AccountCenter", 524338, 6684680},
        {RequestKind::IsSupportAccount, "IsSupportAccount", 524342, 6684681},
        {RequestKind::GetOAuthDomain, "GetOAuthDomain", 524343, 6684682},
        {RequestKind::OpenRealNameInfo, "OpenRealNameInfo", 524362, 6684684},
        {RequestKind::OpenOOBELogin, "OpenOOBELogin", 524368, 6684688},
        {RequestKind::SetLogoutEnable, "SetLogoutEnable", 524370, 6684689},
        {RequestKind::VerifyPassword, "VerifyPassword", 524373, 6684690},
        {RequestKind::OpenChildGrowUp, "OpenChildGrowUp", 524383, 6684692},
    };
    ASSERT_EQ(std::size(rows), std::size(nx::request::REQUEST_ROWS));
    for (const Row& row : rows) {
        EXPECT_STREQ(row.apiName, nx::request::RowOf(row.kind).apiName);
        EXPECT_EQ(nx::request::BuildHeader(row.apiName), nx::request::HeaderOf(row.kind));
        const reference::Json body = reference::Json::parse(nx::request::RoutedBody(row.kind).value());
        EXPECT_EQ(row.messageId, body.at("messageId")) << row.apiName;
        EXPECT_EQ(row.replyMessageId, body.at("replyMessageId")) << row.apiName;
    }
}

TEST(EnvelopeTest, ClientIdIsReadUpToItsTerminatorOrWhole) {
    nxtestkit::Reset();
    nxtestkit::SetClientId("app42");
    EXPECT_EQ("app42", nx::request::ReadClientId());
    const std::string forty(40, 'c');
    nxtestkit::SetClientId(forty);
    EXPECT_EQ(forty, nx::request::ReadClientId());
    nxtestkit::SetClientId(forty + "overflow");
    EXPECT_EQ(forty, nx::request::ReadClientId());
    nxtestkit::SetClientId("");
    EXPECT_EQ("", nx::request::ReadClientId());
    nxtestkit::Reset();
}
