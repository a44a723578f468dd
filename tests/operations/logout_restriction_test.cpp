/*
 * Checks SetLogoutEnable against a scripted account service by comparing its result code, the body
 * it sends and the log lines it leaves with fixed expectations. The fixture starts the library
 * before a test runs; the test that needs it stopped calls Uninit first. Queued answers, recorded
 * requests and logs are shared through the test kit, so a loop over cases clears whatever its next
 * comparison would otherwise pick up from the case before.
 */
#include "NxAccountSdk.h"
#include "support/operation_helpers.h"
#include "support/sdk_fixture.h"

namespace {

using operation_test::OnlyBody;

class LogoutRestrictionTest : public SdkTest {
protected:
    void SetUp() override {
        SdkTest::SetUp();
        InitLibrary();
    }
};

// Takes a JSON value rather than a string so that a case can also send a member of the wrong type:
// RegResult(0) answers {"regResult":0}.
nxtestkit::Response RegResult(const reference::Json& value) {
    return nxtestkit::Response::Ok(reference::Json{{"regResult", value}}.dump());
}

// The body with these three members, given as JSON texts.
std::string BodyWith(const std::string& appId, const std::string& name, const std::string& description) {
    // The arguments are pasted in as they are, so a string value must bring its own quotes. The
    // result is compared as text, hence the members stand in alphabetical order without spaces.
    return R"({"appID":)" + appId + R"(,"description":)" + description +
           R"(,"fromModuleId":6684672,"messageId":524370,"name":)" + name +
           R"(,"replyMessageId":6684689,"toModuleId":524288})";
}

// The quotes are part of the value, because BodyWith expects JSON text.
const std::string kClient = R"("100200300")";

}  // namespace

TEST_F(LogoutRestrictionTest, BuildsTheBodyFromTheParameter) {
    const std::pair<const char*, std::string> cases[] = {
        {"{}", BodyWith(kClient, "null", "null")},
        {"null", BodyWith(kClient, "null", "null")},
        {" \n{ } ", BodyWith(kClient, "null", "null")},
        {R"({"name":"n","description":"d","other":[1]})", BodyWith(kClient, R"("n")", R"("d")")},
        {R"({"name":7,"description":{"z":null,"a":[true,1.5]}})",
         BodyWith(kClient, "7", R"({"a":[true,1.5],"z":null})")},
        {R"({"name":"caf\u00e9"})", BodyWith(kClient, "\"caf\xc3\xa9\"", "null")},
        // "appID" of the parameter counts only with "useDebugAppID" other than the string "false".
        {R"({"appID":"dbg"})", BodyWith(kClient, "null", "null")},
        {R"({"appID":"dbg","useDebugAppID":"false"})", BodyWith(kClient, "null", "null")},
        {R"({"appID":"dbg","useDebugAppID":false})", BodyWith(R"("dbg")", "null", "null")},
        {R"({"appID":"dbg","useDebugAppID":true})", BodyWith(R"("dbg")", "null", "null")},
        {R"({"appID":"dbg","useDebugAppID":"true"})", BodyWith(R"("dbg")", "null", "null")},
        {R"({"appID":"dbg","useDebugAppID":"False"})", BodyWith(R"("dbg")", "null", "null")},
        {R"({"appID":"dbg","useDebugAppID":"false "})", BodyWith(R"("dbg")", "null", "null")},
        {R"({"appID":"dbg","useDebugAppID":null})", BodyWith(R"("dbg")", "null", "null")},
        {R"({"appID":"dbg","useDebugAppID":["false"]})", BodyWith(R"("dbg")", "null", "null")},
        {R"({"useDebugAppID":true})", BodyWith("null", "null", "null")},
        {R"({"appID":12,"useDebugAppID":1})", BodyWith("12", "null", "null")},
    };
    for (const auto& [param, body] : cases) {
        // Clears the requests of the previous case, so that OnlyBody meets just the one of this
        // case. The library stays running across the reset.
        nxtestkit::Reset();
        nxtestkit::QueueResponse(RegResult("LOGOUT_REG_OK"));
        EXPECT_EQ(SDK_OK, SetLogoutEnable(param)) << param;
        EXPECT_EQ(body, OnlyBody("SetLogoutEnable")) << param;
    }
}

TEST_F(LogoutRestrictionTest, ParameterThatIsNoObjectIsNotSent) {
    // Covers broken JSON, text after a complete object, other JSON types and a byte that is not
    // UTF-8. "null" is absent because it is accepted as an empty object.
    for (const char* param :
         {"", " ", "{", "{} {}", "[]", "[{}]", R"("text")", "1", "true", "nul", "{\"a\":\"\xff\"}"}) {
        ClearLogs();
        EXPECT_EQ(SDK_ERR_INVALID_PARAM, SetLogoutEnable(param)) << param;
        // The refusal comes from the shared DoInvoke step, after the export has begun its work,
        // which is why an "exit" line still follows.
        EXPECT_EQ((std::vector<Line>{{'W', "invalid parameter", "BaseInterface::DoInvoke"}}), Warnings())
            << param;
        EXPECT_EQ((Line{'I', "exit", "SetLogoutEnable"}), Logs().back()) << param;
    }
    // The loop clears only the logs, so this one check covers all the parameters above.
    EXPECT_TRUE(nxtestkit::SentRequests().empty());
}

TEST_F(LogoutRestrictionTest, RegResultDecidesTheResult) {
    const char* const handle = "SetLogoutEnableInterface::HandleResult";
    struct Case {
        nxtestkit::Response response;
        int result;
        std::vector<Line> warnings;
    };
    // The text must match exactly: another letter case or a trailing space gives SDK_ERR_RESPONSE.
    // A value that is no string is treated like a missing member. That shares SDK_ERR_FAILED with
    // LOGOUT_REG_NOTLOGIN, so only the warning tells the two apart.
    const Case cases[] = {
        {RegResult("LOGOUT_REG_OK"), SDK_OK, {}},
        {RegResult("LOGOUT_REG_NOTLOGIN"), SDK_ERR_FAILED, {}},
        {RegResult("logout_reg_ok"), SDK_ERR_RESPONSE, {}},
        {RegResult("LOGOUT_REG_OK "), SDK_ERR_RESPONSE, {}},
        {RegResult(""), SDK_ERR_RESPONSE, {}},
        {RegResult(0), SDK_ERR_FAILED, {{'W', "resp json donot contain [regResult]", handle}}},
        {nxtestkit::Response::Ok("{}"),
         SDK_ERR_FAILED,
         {{'W', "resp json donot contain [regResult]", handle}}},
        {nxtestkit::Response::Error(907135003),
         SDK_ERR_BASE_13,
         {{'W', "base ret code is 907135003", "BaseInterface::DoInvoke"}}},
    };
    for (const Case& c : cases) {
        ClearLogs();
        nxtestkit::QueueResponse(c.response);
        const int result = SetLogoutEnable("{}");
        EXPECT_EQ(c.result, result) << testing::PrintToString(c.response.body);
        EXPECT_EQ(c.warnings, Warnings()) << testing::PrintToString(c.response.body);
        EXPECT_EQ((Line{'I', "exit", "SetLogoutEnable"}), Logs().back());
    }
}

TEST_F(LogoutRestrictionTest, NullParameterOnlyLogsEnter) {
    EXPECT_EQ(SDK_ERR_INVALID_PARAM, SetLogoutEnable(nullptr));
    // Unlike an empty text, null is turned away before DoInvoke, so neither a warning nor an
    // "exit" line appears.
    EXPECT_EQ((std::vector<Line>{{'I', "enter", "SetLogoutEnable"}}), Logs());
    EXPECT_TRUE(nxtestkit::SentRequests().empty());
}

TEST_F(LogoutRestrictionTest, NeedsAnInitialisedLibraryAndDoesNotInitialiseIt) {
    Uninit();
    // Must follow the fixture's start, which would otherwise be counted in the InitCount check
    // below.
    nxtestkit::Reset();
    ClearLogs();
    // On a running library null and "x" give SDK_ERR_INVALID_PARAM; SDK_ERR_FAILED here shows that
    // the state is checked before the argument. The cast gives the list one element type, without
    // which it would not compile.
    for (const char* param : {static_cast<const char*>(nullptr), "{}", "x"}) {
        EXPECT_EQ(SDK_ERR_FAILED, SetLogoutEnable(param));
    }
    EXPECT_EQ((std::vector<Line>(3, {'I', "enter", "SetLogoutEnable"})), Logs());
    EXPECT_EQ(0, nxtestkit::InitCount());
    EXPECT_TRUE(nxtestkit::SentRequests().empty());

    InitLibrary();
    nxtestkit::QueueResponse(RegResult("LOGOUT_REG_OK"));
    EXPECT_EQ(SDK_OK, SetLogoutEnable("{}"));
    EXPECT_EQ(1u, nxtestkit::SentRequests().size());
}

TEST_F(LogoutRestrictionTest, RequestThatCannotBeCreatedSendsNothing) {
    {
        // Lives only in the inner block, so allocation works again for the checks after it.
        operation_test::NothrowNewFails failing;
        EXPECT_EQ(SDK_ERR_INTERNAL, SetLogoutEnable("{}"));
    }
    EXPECT_EQ((std::vector<Line>{{'I', "enter", "SetLogoutEnable"},
                                 {'W', "alloc memory failed", "SetLogoutEnable"}}),
              Logs());
    EXPECT_TRUE(nxtestkit::SentRequests().empty());
}
