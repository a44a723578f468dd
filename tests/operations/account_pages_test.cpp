#include <algorithm>
#include <thread>

#include "NxAccountSdk.h"
#include "support/fake_platform.h"
#include "support/operation_helpers.h"
#include "support/sdk_fixture.h"

namespace {

using operation_test::ExportCall;
using operation_test::OnlyBody;

// Test bodies start with an initialised library and a recorder registered for notifications.
// Values changed in a test body, such as the process id, therefore change after initialisation.
class AccountPagesTest : public SdkTest {
protected:
    void SetUp() override {
        SdkTest::SetUp();
        InitLibrary();
        RegisterRecorder();
    }
};

// Taking a JSON value keeps its type in the response: Status(1) gives {"status":1} while
// Status("1") gives {"status":"1"}, and the library treats the two differently.
nxtestkit::Response Status(const reference::Json& value) {
    return nxtestkit::Response::Ok(reference::Json{{"status", value}}.dump());
}

// Compared as exact text, so the alphabetical member order and the absence of spaces are part of
// the expectation. 4242 is the process id the library sees unless a test changes it.
const std::string kCenterBody =
    R"({"appId":"100200300","fromModuleId":6684672,"messageId":524338,"replyMessageId":6684680,"sdkProcessId":4242,)"
    R"("toModuleId":524288})";

// The account centre's body with an "exParam" member holding the text.
std::string CenterBodyWith(const std::string& exParam) {
    // dump() quotes and escapes the text, so the parameter travels as a JSON string and not as a
    // nested value: 42 becomes "exParam":"42". The member sits between appId and fromModuleId to
    // keep the alphabetical order.
    return R"({"appId":"100200300","exParam":)" + reference::Json(exParam).dump() +
           R"(,"fromModuleId":6684672,"messageId":524338,"replyMessageId":6684680,"sdkProcessId":4242,)"
           R"("toModuleId":524288})";
}

}  // namespace

TEST_F(AccountPagesTest, AccountCenterWithoutParameterSendsNoExParam) {
    // No argument, a null pointer and an empty text must all lead to the same body, without an
    // exParam member.
    const ExportCall calls[] = {{"OpenAccountCenter", [] { return OpenAccountCenter(); }},
                                {"OpenAccountCenterEx(null)", [] { return OpenAccountCenterEx(nullptr); }},
                                {"OpenAccountCenterEx(\"\")", [] { return OpenAccountCenterEx(""); }}};
    for (const ExportCall& call : calls) {
        // Clears the previous call's request, so that OnlyBody looks at the one made in this
        // round.
        nxtestkit::Reset();
        nxtestkit::QueueResponse(Status(1));
        EXPECT_EQ(SDK_OK, call.call()) << call.name;
        EXPECT_EQ(kCenterBody, OnlyBody("AccountCenter")) << call.name;
    }
}

TEST_F(AccountPagesTest, ExParamIsSentAsTextOnlyWhenItIsOneJsonValue) {
    // The flag tells whether the text reaches the body. White space around a value is accepted and
    // sent along, as in " true ". Truncated values, a second value, trailing commas, comments,
    // single quotes and invalid UTF-8 make the text count as unusable.
    const std::pair<const char*, bool> cases[] = {
        {R"({"a":1})", true},   {"42", true},
        {" true ", true},       {"null", true},
        {"\"s\\u0041\"", true}, {"[1, {\"b\": []}]", true},
        {"\t\r\n{}\n", true},   {"\"caf\xc3\xa9\"", true},
        {"-0.5e3", true},       {"abc", false},
        {R"({"a")", false},     {R"({"a":1)", false},
        {" ", false},           {"1 2", false},
        {"{} x", false},        {"'a'", false},
        {"\"\xff\"", false},    {"[1,]", false},
        {"// c\n1", false},     {"True", false},
    };
    for (const auto& [exParam, sent] : cases) {
        nxtestkit::Reset();
        nxtestkit::QueueResponse(Status(1));
        // An unusable text is no error for the caller: the page still opens with SDK_OK, and the
        // body falls back to the one without exParam.
        EXPECT_EQ(SDK_OK, OpenAccountCenterEx(exParam)) << exParam;
        EXPECT_EQ(sent ? CenterBodyWith(exParam) : kCenterBody, OnlyBody("AccountCenter")) << exParam;
    }
    // The escaping of a JSON object's text inside the body, written out once.
    EXPECT_NE(std::string::npos, CenterBodyWith(R"({"a":1})").find(R"("exParam":"{\"a\":1}")"));
}

TEST_F(AccountPagesTest, AccountCenterReadsTheProcessIdWhenTheBodyIsBuilt) {
    fake_platform::SetProcessId(9001);
    nxtestkit::SetClientId("app-7");
    nxtestkit::QueueResponse(Status(1));
    nxtestkit::QueueResponse(Status(1));
    nxtestkit::QueueResponse(Status(1));
    ASSERT_EQ(SDK_OK, OpenAccountCenter());
    ASSERT_EQ(SDK_OK, OpenRealNameInfo("a", "b"));
    ASSERT_EQ(SDK_OK, OpenOOBELogin());
    const std::vector<nxtestkit::Request> sent = nxtestkit::SentRequests();
    ASSERT_EQ(3u, sent.size());
    // The account centre asks the system; the other pages use the id taken at initialisation.
    EXPECT_EQ(R"({"appId":"app-7","fromModuleId":6684672,"messageId":524338,"replyMessageId":6684680,)"
              R"("sdkProcessId":9001,"toModuleId":524288})",
              sent[0].body);
    EXPECT_EQ(R"({"appID":"a","fromModuleId":6684672,"messageId":524362,"replyMessageId":6684684,)"
              R"("sdkProcessId":4242,"sourceApp":"b","toModuleId":524288})",
              sent[1].body);
    EXPECT_EQ(nx::request::BuildHeader("OpenRealNameInfo"), sent[1].header);
    EXPECT_EQ(R"({"fromModuleId":6684672,"messageId":524368,"replyMessageId":6684688,"sdkProcessId":4242,)"
              R"("toModuleId":524288})",
              sent[2].body);
    EXPECT_EQ(nx::request::BuildHeader("OpenOOBELogin"), sent[2].header);
}

TEST_F(AccountPagesTest, RealNameTextsAreSentUnchanged) {
    // Empty texts are valid and must be sent as empty members, unlike null pointers. The second
    // row carries a space, a quote that needs escaping and a two-byte UTF-8 character.
    const std::pair<const char*, const char*> rows[] = {{"", ""}, {"APP id\"1", "src\xc3\xa9"}};
    for (const auto& [appId, sourceApp] : rows) {
        nxtestkit::Reset();
        nxtestkit::QueueResponse(Status(1));
        EXPECT_EQ(SDK_OK, OpenRealNameInfo(appId, sourceApp));
        // Parsing the body undoes the escaping, so the texts can be compared with what the caller
        // passed.
        const reference::Json body = reference::Json::parse(OnlyBody("OpenRealNameInfo"));
        // The "?" default makes a missing member fail the comparison even in the row where the
        // expected text is empty.
        EXPECT_EQ(appId, body.value("appID", "?"));
        EXPECT_EQ(sourceApp, body.value("sourceApp", "?"));
    }
}

TEST_F(AccountPagesTest, RealNameRefusesAMissingText) {
    const std::pair<const char*, const char*> rows[] = {{nullptr, "s"}, {"a", nullptr}, {nullptr, nullptr}};
    for (const auto& [appId, sourceApp] : rows) {
        ClearLogs();
        EXPECT_EQ(SDK_ERR_INVALID_PARAM, OpenRealNameInfo(appId, sourceApp));
        // The whole log is compared, which also shows that a refused call returns without an
        // "exit" line.
        EXPECT_EQ((std::vector<Line>{{'I', "enter", "OpenRealNameInfo"},
                                     {'W', "invalid parameter", "OpenRealNameInfo"}}),
                  Logs());
    }
    EXPECT_TRUE(nxtestkit::SentRequests().empty());
}

TEST_F(AccountPagesTest, StatusDecidesEachPageAndItsNotification) {
    // One response is given to all three pages, and the three numbers are the codes they return
    // for it.
    struct Case {
        const char* name;
        nxtestkit::Response response;
        int center;                 // OpenAccountCenterEx
        int realName;               // OpenRealNameInfo, notification 8 when status 2
        int oobe;                   // OpenOOBELogin, notification 9 when status 1
        std::vector<int> notified;  // by the real-name page, then the out-of-box login
    };
    // Any integer status satisfies the real-name page and the out-of-box login; the account centre
    // returns SDK_OK for 1 and SDK_PENDING for the other integers here. The status is cut to 32
    // bits, so 4294967297 = 2^32 + 1 acts as 1 and also triggers notification 9. A float such as
    // 1.0 is not taken for an integer and gives 9, as a missing status does.
    const Case cases[] = {
        {"1", Status(1), SDK_OK, SDK_OK, SDK_OK, {9}},
        {"0", Status(0), SDK_PENDING, SDK_OK, SDK_OK, {}},
        {"2", Status(2), SDK_PENDING, SDK_OK, SDK_OK, {8}},
        {"-1", Status(-1), SDK_PENDING, SDK_OK, SDK_OK, {}},
        {"2^32 + 1 as 32 bits", Status(4294967297u), SDK_OK, SDK_OK, SDK_OK, {9}},
        {"string 1", Status("1"), 9, 9, 9, {}},
        {"float 1.0", Status(1.0), 9, 9, 9, {}},
        {"float 2.0", Status(2.0), 9, 9, 9, {}},
        {"true", Status(true), 9, 9, 9, {}},
        {"null", Status(nullptr), 9, 9, 9, {}},
        {"absent", nxtestkit::Response::Ok("{}"), 9, 9, 9, {}},
        {"body an array", nxtestkit::Response::Ok("[1]"), 9, 9, 9, {}},
        {"base error", nxtestkit::Response::Error(907135017), 16, 16, 16, {}},
        {"no answer", nxtestkit::Response::NoCallBack(), -1, -1, -1, {}},
    };
    for (const Case& c : cases) {
        nxtestkit::Reset();
        ClearLogs();
        // Marks where this case's notifications begin, so that those recorded for earlier cases
        // are left out.
        const std::size_t earlier = Notifications().size();
        // Each of the three calls below uses up one response.
        for (int i = 0; i < 3; ++i) nxtestkit::QueueResponse(c.response);
        EXPECT_EQ(c.center, OpenAccountCenterEx(nullptr)) << c.name;
        EXPECT_EQ(c.realName, OpenRealNameInfo("app", "src")) << c.name;
        EXPECT_EQ(c.oobe, OpenOOBELogin()) << c.name;
        std::vector<int> notified;
        const std::vector<Notification> all = Notifications();
        for (auto n = all.begin() + earlier; n != all.end(); ++n) {
            notified.push_back(n->type);
            EXPECT_FALSE(n->data || n->data2) << c.name;
            // The same thread id shows that the callback runs inside the exported call, not on a
            // library thread.
            EXPECT_EQ(std::this_thread::get_id(), n->thread) << c.name;
        }
        EXPECT_EQ(c.notified, notified) << c.name;
        // Status missing or of another type: each handler warns once.
        const std::vector<Line> none;
        // Each page has its own handler, so the warning is looked up three times under different
        // function names.
        for (const char* handle :
             {"OpenAccountCenterInterface::HandleResult", "OpenRealNameInfoInterface::HandleResult",
              "OpenOOBELoginInterface::HandleResult"}) {
            const std::vector<Line> missing = {{'W', "resp json donot contain [status]", handle}};
            // The account centre's code can stand for all three pages, because the rows with 9
            // have it in every column. A base error or a missing answer must not produce this
            // warning.
            EXPECT_EQ(c.center == SDK_ERR_FAILED ? missing : none, LogsOf(handle)) << c.name;
        }
    }
}

TEST_F(AccountPagesTest, NotificationArrivesBeforeTheExportReturns) {
    // Status 2 is the value that makes the real-name page send notification 8.
    nxtestkit::QueueResponse(Status(2));
    EXPECT_EQ(SDK_OK, OpenRealNameInfo("a", "b"));
    const std::vector<Line> lines = Logs();
    const auto notified =
        std::find(lines.begin(), lines.end(), Line{'I', "type is 8", "VemiSdkHelper::NotifyCaller"});
    const auto exited = std::find(lines.begin(), lines.end(), Line{'I', "exit", "OpenRealNameInfo"});
    ASSERT_NE(lines.end(), exited);
    // A missing notification line fails here as well: find then returns end(), which is not before
    // the exit line.
    EXPECT_LT(notified, exited);
}

TEST_F(AccountPagesTest, OpenAccountCenterLogsAroundTheExtendedCall) {
    nxtestkit::QueueResponse(Status(0));
    EXPECT_EQ(SDK_PENDING, OpenAccountCenter());
    const std::vector<Line> own = [] {
        std::vector<Line> lines;
        for (const Line& line : Logs()) {
            // rfind from position 0 tests for a prefix. It also matches
            // OpenAccountCenterInterface::HandleResult, so a warning from that handler would show
            // up in the comparison; the integer status 0 causes none.
            if (line.function.rfind("OpenAccountCenter", 0) == 0) lines.push_back(line);
        }
        return lines;
    }();
    EXPECT_EQ((std::vector<Line>{{'I', "enter", "OpenAccountCenter"},
                                 {'I', "enter", "OpenAccountCenterEx"},
                                 {'I', "exit", "OpenAccountCenterEx"},
                                 {'I', "exit", "OpenAccountCenter"}}),
              own);
}

TEST_F(AccountPagesTest, TextThatIsNotUtf8IsNotSent) {
    // 0xE9 opens a three-byte UTF-8 sequence, and here the text ends right after it.
    EXPECT_EQ(SDK_ERR_INVALID_PARAM, OpenRealNameInfo("caf\xe9", "s"));
    nxtestkit::SetClientId("id\xff");
    // The parameter "{}" is acceptable, so the refusal comes from the client id. Bad UTF-8 in
    // exParam itself would merely drop that member.
    EXPECT_EQ(SDK_ERR_INVALID_PARAM, OpenAccountCenterEx("{}"));
    EXPECT_TRUE(nxtestkit::SentRequests().empty());
    // Both refusals are logged by the shared DoInvoke step and not by the exported functions.
    EXPECT_EQ((std::vector<Line>(2, {'W', "invalid parameter", "BaseInterface::DoInvoke"})), Warnings());
}

TEST_F(AccountPagesTest, RequestThatCannotBeCreatedSendsNothing) {
    struct Case {
        ExportCall call;
        std::vector<Line> lines;
    };
    // OpenAccountCenter still logs its exit, because it merely passes on the result of the
    // extended call. The other three return straight from the failed allocation without an exit
    // line.
    const Case cases[] = {
        {{"OpenAccountCenter", [] { return OpenAccountCenter(); }},
         {{'I', "enter", "OpenAccountCenter"},
          {'I', "enter", "OpenAccountCenterEx"},
          {'W', "alloc memory failed", "OpenAccountCenterEx"},
          {'I', "exit", "OpenAccountCenter"}}},
        {{"OpenAccountCenterEx", [] { return OpenAccountCenterEx("{}"); }},
         {{'I', "enter", "OpenAccountCenterEx"}, {'W', "alloc memory failed", "OpenAccountCenterEx"}}},
        {{"OpenRealNameInfo", [] { return OpenRealNameInfo("a", "b"); }},
         {{'I', "enter", "OpenRealNameInfo"}, {'W', "alloc memory failed", "OpenRealNameInfo"}}},
        {{"OpenOOBELogin", [] { return OpenOOBELogin(); }},
         {{'I', "enter", "OpenOOBELogin"}, {'W', "alloc memory failed", "OpenOOBELogin"}}},
    };
    for (const Case& c : cases) {
        ClearLogs();
        {
            // Nothrow allocation fails while this object lives. The inner braces end that before
            // the logs are read and compared.
            operation_test::NothrowNewFails failing;
            EXPECT_EQ(SDK_ERR_INTERNAL, c.call.call()) << c.call.name;
        }
        EXPECT_EQ(c.lines, Logs()) << c.call.name;
    }
    EXPECT_TRUE(nxtestkit::SentRequests().empty());
}

TEST_F(AccountPagesTest, InitialisesOnDemand) {
    // The number is the code expected when initialisation is refused.
    const std::pair<ExportCall, int> rows[] = {
        {{"OpenAccountCenter", [] { return OpenAccountCenter(); }}, SDK_ERR_BASE_INIT},
        {{"OpenAccountCenterEx", [] { return OpenAccountCenterEx("1"); }}, SDK_ERR_BASE_INIT},
        {{"OpenRealNameInfo", [] { return OpenRealNameInfo("a", "b"); }}, SDK_ERR_BASE_INIT},
        // The out-of-box login reports any failed initialisation as 9.
        {{"OpenOOBELogin", [] { return OpenOOBELogin(); }}, SDK_ERR_FAILED},
    };
    for (const auto& [call, refused] : rows) operation_test::ExpectInitialisesOnDemand(call, refused);
    // Initialisation comes before the check of the texts.
    Uninit();
    nxtestkit::Reset();
    nxtestkit::SetInitStatus(8);
    // With a running library two null texts give SDK_ERR_INVALID_PARAM, so getting the
    // initialisation error proves the order.
    EXPECT_EQ(SDK_ERR_BASE_INIT, OpenRealNameInfo(nullptr, nullptr));
}
