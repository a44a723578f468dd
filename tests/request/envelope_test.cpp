#include "request/envelope.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "nx_testkit.h"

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

// Each row of the protocol table makes its kind's envelope: the header names
// the row's API, the body carries the row's message ids.
TEST(EnvelopeTest, EveryKindHasItsApiNameAndMessageNumbers) {
    for (const nx::request::RequestRow& row : nx::request::REQUEST_ROWS) {
        EXPECT_EQ(&row, &nx::request::RowOf(row.kind));
        const std::string& header = nx::request::HeaderOf(row.kind);
        EXPECT_EQ(nx::request::BuildHeader(row.apiName), header);
        EXPECT_EQ("Account." + std::string(row.apiName), nlohmann::json::parse(header).at("api_name"));
        EXPECT_EQ(R"({"fromModuleId":6684672,"messageId":)" + std::to_string(row.messageId) +
                      R"(,"replyMessageId":)" + std::to_string(row.replyMessageId) +
                      R"(,"toModuleId":524288})",
                  nx::request::RoutedBody(row.kind).value())
            << row.apiName;
    }
}

// Only the three sign-in kinds share their message ids; no two kinds share an
// API name.
TEST(EnvelopeTest, KindsShareMessageIdsOnlyAmongTheSignIns) {
    using nx::request::RequestKind;
    const auto isSignIn = [](RequestKind kind) {
        return kind == RequestKind::SignIn || kind == RequestKind::AccountPickerSignIn ||
               kind == RequestKind::SilentSignIn;
    };
    for (const nx::request::RequestRow& a : nx::request::REQUEST_ROWS) {
        for (const nx::request::RequestRow& b : nx::request::REQUEST_ROWS) {
            if (&a == &b) continue;
            EXPECT_STRNE(a.apiName, b.apiName);
            const bool shared = a.messageId == b.messageId || a.replyMessageId == b.replyMessageId;
            EXPECT_EQ(isSignIn(a.kind) && isSignIn(b.kind), shared) << a.apiName << " and " << b.apiName;
        }
    }
}

// A few rows checked by hand against the service's ids, so that a wrong
// entry in the table is caught even though the test above reads the table.
TEST(EnvelopeTest, HandCheckedRowsPinTheTable) {
    struct Pinned {
        nx::request::RequestKind kind;
        const char* apiName;
        std::int32_t messageId;
        std::int32_t replyMessageId;
    };
    using nx::request::RequestKind;
    const Pinned rows[] = {
        {RequestKind::SignIn, "SignIn", 0x8002a, 0x660001},
        {RequestKind::HasAccountChanged, "HasAccountChanged", 0x8002c, 0x660007},
        {RequestKind::SetLogoutEnable, "SetLogoutEnable", 0x80052, 0x660011},
        {RequestKind::OpenChildGrowUp, "OpenChildGrowUp", 0x8005f, 0x660014},
    };
    EXPECT_EQ(12u, std::size(nx::request::REQUEST_ROWS));
    for (const Pinned& pinned : rows) {
        const nx::request::RequestRow& row = nx::request::RowOf(pinned.kind);
        EXPECT_STREQ(pinned.apiName, row.apiName);
        EXPECT_EQ(pinned.messageId, row.messageId) << pinned.apiName;
        EXPECT_EQ(pinned.replyMessageId, row.replyMessageId) << pinned.apiName;
        const nlohmann::json body = nlohmann::json::parse(nx::request::RoutedBody(pinned.kind).value());
        EXPECT_EQ(pinned.messageId, body.at("messageId")) << pinned.apiName;
        EXPECT_EQ(pinned.replyMessageId, body.at("replyMessageId")) << pinned.apiName;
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
