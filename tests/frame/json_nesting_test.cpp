// Texts nested deeper than the library takes are not JSON to it: serialising
// or copying such a value would recurse once per level and exhaust the stack
// of the thread that handles it (a broadcast thread has no stack to spare).
#include <string>

#include "NxAccountSdk.h"
#include "json/json_read.h"
#include "support/reference_json.h"
#include "support/sdk_fixture.h"
#include "support/sign_in_helpers.h"

namespace {

// depth arrays, one inside the other, around inner.
std::string Nested(int depth, const std::string& inner = "") {
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

// Far deeper than any stack holds when serialised level by level.
constexpr int kHuge = 100000;

class JsonNestingTest : public SdkTest {
protected:
    void SetUp() override {
        SdkTest::SetUp();
        RegisterRecorder();
        InitLibrary();
    }

    static std::string Message(const std::string& bodyJson) {
        return R"({"header":{"action":"com.lumora.qvs.accountBroadcast"},"body":)" + bodyJson + "}";
    }
};

}  // namespace

TEST(JsonNesting, ParsesUpToTheLimitAndRefusesDeeper) {
    const int limit = nx::json::kMaxJsonNesting;
    EXPECT_TRUE(nx::json::ParseJson(Nested(limit, "1")));
    EXPECT_FALSE(nx::json::ParseJson(Nested(limit + 1, "1")));
    EXPECT_FALSE(nx::json::ParseJson(Nested(kHuge)));
    // Objects count like arrays, and so do both mixed.
    std::string objects;
    for (int i = 0; i < limit; ++i) objects += R"({"a":)";
    objects += "1" + std::string(limit, '}');
    EXPECT_TRUE(nx::json::ParseJson(objects));
    EXPECT_FALSE(nx::json::ParseJson("[" + objects + "]"));
    // Closed levels do not add up: only the depth counts.
    std::string siblings = "[";
    for (int i = 0; i < 4; ++i) siblings += Nested(limit - 1) + ",";
    siblings += "0]";
    EXPECT_TRUE(nx::json::ParseJson(siblings));
}

TEST(JsonNesting, BracketsInsideStringsDoNotCount) {
    const std::string brackets(2 * nx::json::kMaxJsonNesting, '[');
    const std::string text = R"({"a":")" + brackets + R"(\"[","b":"\\"})";
    const std::optional<nx::json::JsonValue> value = nx::json::ParseJson(text);
    ASSERT_TRUE(value);
    EXPECT_EQ(brackets + "\"[", nx::json::TextOf(*nx::json::FindMember(*value, "a")));
    EXPECT_EQ("\\", nx::json::TextOf(*nx::json::FindMember(*value, "b")));
    // An escaped backslash ends before the quote, which closes the string.
    EXPECT_TRUE(nx::json::ParseJson(R"(["\\",)" + Nested(nx::json::kMaxJsonNesting - 1) + "]"));
    EXPECT_FALSE(nx::json::ParseJson(R"(["\\",)" + Nested(nx::json::kMaxJsonNesting) + "]"));
}

TEST_F(JsonNestingTest, DeepBroadcastIsDroppedAsNotJson) {
    const std::string pwdBody = R"({"messageId":6684690,"sdkProcessId":4242,"message":)";
    const std::pair<std::string, const char*> cases[] = {
        {Message(pwdBody + Nested(kHuge) + "}"), "Error: broadcastMsg is not json!"},
        {Message(reference::Json(pwdBody + Nested(kHuge) + "}").dump()),
         "Error: Can't parse body in broadcastMsg."},
        {R"({"body":{},"header":)" + Nested(kHuge) + "}", "Error: broadcastMsg is not json!"},
    };
    for (const auto& [text, warning] : cases) {
        ClearLogs();
        ASSERT_TRUE(nxtestkit::DeliverBroadcast(text)) << warning;
        ASSERT_FALSE(Warnings().empty()) << warning;
        EXPECT_EQ(warning, Warnings().front().message);
        EXPECT_EQ("parse msg failed", Warnings().back().message);
    }
    EXPECT_TRUE(Notifications().empty());
    // A message just within the limit still arrives, "message" and all.
    const std::string within = Nested(nx::json::kMaxJsonNesting - 2);
    ASSERT_TRUE(nxtestkit::DeliverBroadcast(Message(pwdBody + within + "}")));
    ASSERT_EQ(1u, Notifications().size());
    EXPECT_EQ(NOTIFY_PWD_VERIFY_RESULT, Notifications()[0].type);
    EXPECT_EQ(within, Notifications()[0].data2);
}

TEST_F(JsonNestingTest, DeepArgumentsAreNotJson) {
    const std::string deepObject = R"({"a":)" + Nested(kHuge) + "}";
    nxtestkit::QueueResponse(sign_in_test::StateAnswer(2));
    EXPECT_EQ(SDK_ACCT_STATE_2, SignIn("app", "scope", deepObject.c_str()));
    const std::vector<nxtestkit::Request> sent = nxtestkit::SentRequests();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(std::string::npos, sent[0].body.find("\"a\"")) << "extendedParams are cleared";

    nxtestkit::Reset();
    const std::string param = R"({"name":)" + Nested(kHuge) + "}";
    EXPECT_EQ(SDK_ERR_INVALID_PARAM, SetLogoutEnable(param.c_str()));
    EXPECT_TRUE(nxtestkit::SentRequests().empty());

    nxtestkit::QueueResponse(nxtestkit::Response::Ok(R"({"status":1})"));
    EXPECT_EQ(SDK_OK, OpenAccountCenterEx(Nested(kHuge).c_str()));
    ASSERT_EQ(1u, nxtestkit::SentRequests().size());
    EXPECT_EQ(std::string::npos, nxtestkit::SentRequests()[0].body.find("exParam"));
}

TEST_F(JsonNestingTest, DeepAnswersAreNotJson) {
    nxtestkit::QueueResponse(
        nxtestkit::Response::Ok(R"({"result":{"vemiErrType":3,"x":)" + Nested(kHuge) + "}}"));
    EXPECT_EQ(SDK_ERR_FAILED, VerifyPassword(0));
    EXPECT_EQ((Line{'W', "resp body is not json", "BaseInterface::PrsRespBody"}), Warnings().back());

    // An exMsg too deep to be JSON is no account information.
    nxtestkit::QueueResponse(sign_in_test::CodeAnswer("code-1", R"({"a":)" + Nested(kHuge) + "}"));
    EXPECT_EQ(SDK_OK, SignIn("app", "scope", nullptr));
    ASSERT_EQ(1u, Notifications().size());
    EXPECT_EQ("code-1", Notifications()[0].data);
    EXPECT_EQ("null", Notifications()[0].data2);
}
