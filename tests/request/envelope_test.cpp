#include <gtest/gtest.h>

#include "nx_testkit.h"
#include "request/envelope.h"

TEST(EnvelopeTest, SignInHeaderByteForByte) {
    EXPECT_EQ(
        R"({"apiLevel":"6","api_name":"Account.SignIn","app_id":"1000999","kitSdkVersion":"6.6.0.300",)"
        R"("pkg_name":"com.lumora.account","sdk_version":"5.0.4","session_id":"","srv_name":"Account",)"
        R"("transaction_id":"","version":"4.0"})",
        envelope::BuildHeader("SignIn"));
}

TEST(EnvelopeTest, HeadersDifferOnlyInApiName) {
    std::string expected = envelope::BuildHeader("SignIn");
    const std::string from = "Account.SignIn";
    expected.replace(expected.find(from), from.size(), "Account.AccountCenter");
    EXPECT_EQ(expected, envelope::BuildHeader("AccountCenter"));
}

TEST(EnvelopeTest, RoutingMembersAreDecimalIntegers) {
    nx::Json body = nx::Json::object();
    envelope::SetRoutingMembers(body, envelope::SIGN_IN_IDS);
    EXPECT_EQ(R"({"fromModuleId":6684672,"messageId":524330,"replyMessageId":6684673,"toModuleId":524288})",
              body.dump());
}

TEST(EnvelopeTest, ClientIdIsReadUpToItsTerminatorOrWhole) {
    nxtestkit::Reset();
    nxtestkit::SetClientId("app42");
    EXPECT_EQ("app42", envelope::ReadClientId());
    const std::string forty(40, 'c');
    nxtestkit::SetClientId(forty);
    EXPECT_EQ(forty, envelope::ReadClientId());
    nxtestkit::SetClientId(forty + "overflow");
    EXPECT_EQ(forty, envelope::ReadClientId());
    nxtestkit::SetClientId("");
    EXPECT_EQ("", envelope::ReadClientId());
    nxtestkit::Reset();
}
