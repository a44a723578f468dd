#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "NxAccountSdk.h"
#include "frame/context.h"
#include "support/fake_platform.h"
#include "support/sign_in_fixture.h"

using namespace sign_in_test;

namespace {

// These texts must match the function names in the library's log lines exactly, because LogsOf
// selects by them and expected lines carry them.
const char* const kLogin = "DealLoginMsg";
const char* const kImpl = "DealLoginMsgImpl";
const char* const kSetAuthCode = "DealSetAuthCode";
const char* const kSystem = "DealSystemAccountLoginMsg";
const char* const kClose = "DealUserCloseLogin";

// A notification's type and texts ("<null>" for a null pointer).
struct Notified {
    int type;
    std::string data;
    std::string data2;

    bool operator==(const Notified& other) const {
        return type == other.type && data == other.data && data2 == other.data2;
    }
};

void PrintTo(const Notified& n, std::ostream* out) {
    *out << n.type << " \"" << n.data << "\" \"" << n.data2 << "\"";
}

// Differs from the text "null", which is a real data2 value: an access-code broadcast without
// exMsg yields it after a plain sign-in.
const std::string kNull = "<null>";

// Expects two null pointers, so a notification that passed empty strings instead would not compare
// equal.
Notified Bare(int type) { return {type, kNull, kNull}; }

// Copies the entries from index from onwards; a from at or past the end gives an empty list, not
// an error.
std::vector<Notified> Summarise(const std::vector<Notification>& calls, std::size_t from = 0) {
    std::vector<Notified> summary;
    for (std::size_t i = from; i < calls.size(); ++i) {
        summary.push_back({calls[i].type, calls[i].data.value_or(kNull), calls[i].data2.value_or(kNull)});
    }
    return summary;
}

// A body with members replaced or added, and one member taken out.
reference::Json Patched(reference::Json body, const reference::Json& patch, const char* erase = nullptr) {
    // Only top-level members are replaced, and the removal comes last, so a member named in both
    // patch and erase ends up absent. The body is a copy, which lets tests derive many broadcasts
    // from one base.
    body.update(patch);
    if (erase != nullptr) body.erase(erase);
    return body;
}

class SignInBroadcastTest : public SignInSdkTest {
protected:
    // The notifications since the last call (or since the test began).
    std::vector<Notified> NewNotifications() {
        // One snapshot serves both the summary and the new mark, so no notification can fall
        // between them. If the record was emptied meanwhile, nothing is returned and the mark
        // drops to the new size.
        const std::vector<Notification> calls = Notifications();
        std::vector<Notified> fresh = Summarise(calls, seen_);
        seen_ = calls.size();
        return fresh;
    }

    // A handler that returns early leaves "enter" or a warning as its last line, so this tells a
    // full run from an early return. Logs need clearing before the delivery, or an earlier run's
    // exit line would answer for a function that was not called this time.
    static bool EndsWithExit(const char* function) {
        const std::vector<Line> lines = LogsOf(function);
        return !lines.empty() && lines.back() == Line{'I', "exit", function};
    }

private:
    std::size_t seen_ = 0;
};

}  // namespace

// The broadcast must send the kept request again, changed only in its login type, and report the
// access code from the same thread that sent it, not from the test's thread.
TEST_F(SignInBroadcastTest, LoginResumesThePendingSignInOnTheBroadcastThread) {
    struct Case {
        const Kind& kind;
        reference::Json loginType;  // of the login broadcast
        int sentLoginType;
        std::string data2;
    };
    // Fractions are cut off, so 4.8 is sent as 4. For the account picker, login type 2 gives
    // accountAttr "1" and types 0 and 1 would not: type 1 gives "0". The other kinds get no
    // accountAttr.
    const Case cases[] = {
        {kSignIn, 3, 3, R"({"n":1})"},
        {kAccountPicker, 2, 2, R"({"accountAttr":"1","n":1})"},
        {kAccountPicker, 2.0, 2, R"({"accountAttr":"1","n":1})"},
        {kAccountPicker, 1, 1, R"({"accountAttr":"0","n":1})"},
        {kSilent, 0, 0, R"({"n":1})"},
        {kSilent, 4.8, 4, R"({"n":1})"},
    };
    for (const Case& c : cases) {
        // Dropping the old sign-in and resetting the kit come before the new start, so that the
        // first recorded request is the original one and the second is the resumed one.
        DropPendingSignIn();
        nxtestkit::Reset();
        NewNotifications();
        StartPendingSignIn(c.kind);
        std::thread::id sendingThread;
        // Set after the sign-in has started, so it answers the resumed request and not the
        // original. The spaces in its extra text show that data2 is written out afresh: " {"n" :
        // 1} " arrives as {"n":1}.
        nxtestkit::SetResponder([&sendingThread](const nxtestkit::Request&) {
            sendingThread = std::this_thread::get_id();
            return CodeAnswer("AC-1", " {\"n\" : 1} ");
        });
        ClearLogs();
        // The process id is the library's own, because a login of type 2 from another process
        // would be dropped before the sign-in resumes.
        Deliver(Patched(LoginStatus(1), {{"accountLoginType", c.loginType}, {"sdkProcessId", 4242}}));

        const std::vector<nxtestkit::Request> sent = nxtestkit::SentRequests();
        ASSERT_EQ(2u, sent.size()) << c.kind.name;
        EXPECT_EQ(sent[0].header, sent[1].header) << c.kind.name;
        // Comparing the serialised text also pins member order and number form: a broadcast login
        // type of 2.0 has to be sent as 2.
        const reference::Json resent =
            Patched(reference::Json::parse(sent[0].body), {{"accountLoginType", c.sentLoginType}});
        EXPECT_EQ(resent.dump(), sent[1].body) << c.kind.name;

        // The full records are kept beside the summary because Notified leaves out the thread that
        // the callback ran on.
        const std::vector<Notification> calls = Notifications();
        EXPECT_EQ((std::vector<Notified>{{NOTIFY_SIGNED_IN, "AC-1", c.data2}}), NewNotifications())
            << c.kind.name;
        EXPECT_EQ(sendingThread, calls.back().thread) << c.kind.name;
        EXPECT_NE(std::this_thread::get_id(), calls.back().thread) << c.kind.name;

        EXPECT_FALSE(IsPending()) << c.kind.name;
        EXPECT_EQ((std::vector<Line>{{'I', "enter", "GetAuthCode"},
                                     {'I', "get auth code result:0", "GetAuthCode"},
                                     {'I', "exit", "GetAuthCode"}}),
                  LogsOf("GetAuthCode"))
            << c.kind.name;
        EXPECT_TRUE(EndsWithExit(kImpl)) << c.kind.name;
        EXPECT_TRUE(EndsWithExit(kLogin)) << c.kind.name;
    }
}

// Three requests are sent: the early one, the one without extended parameters and its resumption.
// The last must equal the second, so the replaced sign-in's parameters must not survive in the
// kept state.
TEST_F(SignInBroadcastTest, ResumedSignInWithoutExtendedParamsSendsNoneOfAnEarlierOne) {
    StartPendingSignIn(kSignIn, "{\"early\":1}");
    StartPendingSignIn(kSignIn, nullptr);
    nxtestkit::QueueResponse(CodeAnswer("c"));
    Deliver(LoginStatus(1));
    const std::vector<nxtestkit::Request> sent = nxtestkit::SentRequests();
    ASSERT_EQ(3u, sent.size());
    EXPECT_EQ(sent[1].body, sent[2].body);
    EXPECT_EQ(std::string::npos, sent[2].body.find("early"));
}

TEST_F(SignInBroadcastTest, ResumedSignInEndsAsItsAnswerSays) {
    struct Case {
        const char* name;
        nxtestkit::Response answer;
        int result;
        std::vector<Notified> notified;
        bool pendingAgain;
        bool implExits;
    };
    const Case cases[] = {
        {"state 1", StateAnswer(1), SDK_PENDING, {}, true, true},
        {"state 3", StateAnswer(3), SDK_PENDING, {}, true, true},
        {"state 4", StateAnswer(4), SDK_ACCT_STATE_4, {Bare(NOTIFY_AUTH_CODE_STATE_4)}, false, false},
        {"state 9", StateAnswer(9), SDK_ACCT_STATE_UNKNOWN, {Bare(NOTIFY_SIGN_IN_ERROR)}, false, true},
        {"state 2", StateAnswer(2), SDK_ACCT_STATE_2, {}, false, true},
        {"base error", nxtestkit::Response::Error(907135017), SDK_ERR_BASE_16, {}, false, true},
        {"no answer", nxtestkit::Response::NoCallBack(), SDK_ERR_RESPONSE, {}, false, true},
    };
    for (const Case& c : cases) {
        DropPendingSignIn();
        StartPendingSignIn();
        NewNotifications();
        nxtestkit::QueueResponse(c.answer);
        ClearLogs();
        Deliver(LoginStatus(1));
        EXPECT_EQ(c.notified, NewNotifications()) << c.name;
        const std::optional<nx::operations::PendingSignIn> pending = PendingSignIn();
        ASSERT_EQ(c.pendingAgain, pending.has_value()) << c.name;
        const std::vector<Line> getAuthCode = LogsOf("GetAuthCode");
        ASSERT_EQ(3u, getAuthCode.size()) << c.name;
        EXPECT_EQ("get auth code result:" + std::to_string(c.result), getAuthCode[1].message) << c.name;
        EXPECT_EQ(c.implExits, EndsWithExit(kImpl)) << c.name;
        EXPECT_TRUE(EndsWithExit(kLogin)) << c.name;
        if (pending) {
            // Kept again as it was.
            EXPECT_EQ("app-7", pending->params.appId) << c.name;
            EXPECT_EQ("scope-7", pending->params.scope) << c.name;
            EXPECT_EQ("{\"x\":1}", pending->params.extendedParams) << c.name;
        }
    }
}

TEST_F(SignInBroadcastTest, LoginStatusesWithoutPendingSignIn) {
    struct Case {
        reference::Json status;
        std::vector<Notified> notified;
        bool implExits;
    };
    // With nothing to resume, the status itself picks the notification. It is converted to an
    // integer first, so 1.5 and true count as 1 and false as 0. Statuses 2 and -1 are accepted
    // without notification or warning. Status 1 returns before the exit line of DealLoginMsgImpl.
    const Case cases[] = {
        {1, {Bare(NOTIFY_SIGNED_IN)}, false},
        {1.5, {Bare(NOTIFY_SIGNED_IN)}, false},
        {true, {Bare(NOTIFY_SIGNED_IN)}, false},
        {3, {Bare(NOTIFY_LOGIN_STATUS_3)}, true},
        {0, {Bare(NOTIFY_LOGIN_STATUS_0)}, true},
        {false, {Bare(NOTIFY_LOGIN_STATUS_0)}, true},
        {2, {}, true},
        {-1, {}, true},
    };
    for (const Case& c : cases) {
        ClearLogs();
        Deliver(Patched(LoginStatus(0), {{"status", c.status}}));
        EXPECT_EQ(c.notified, NewNotifications()) << c.status;
        EXPECT_EQ(c.implExits, EndsWithExit(kImpl)) << c.status;
        EXPECT_TRUE(EndsWithExit(kLogin)) << c.status;
        EXPECT_TRUE(Warnings().empty()) << c.status;
    }
    // Checked once after the loop, so it covers the whole table: status 1 must not send a request
    // when no sign-in is pending.
    EXPECT_TRUE(nxtestkit::SentRequests().empty());
}

// The process filter sits in DealLoginMsg and the session and error filters in DealLoginMsgImpl,
// so the function named in a warning shows how far the broadcast got.
TEST_F(SignInBroadcastTest, LoginIsFilteredByProcessSessionAndErrorCode) {
    struct Case {
        const char* name;
        reference::Json patch;
        const char* erase;
        std::vector<Line> warnings;
        bool handled;
    };
    const std::vector<Line> none;
    // One message stands for three different absences, so the last three rows of the table expect
    // the same line.
    const Line missing{'W', "Can't find winSessionId or errorCode or status in broadcastMsg", kImpl};
    // The process id is compared for login type 2 alone: process 999 is dropped with type 2 but
    // accepted with type 1 or with 4.8, which becomes 4. A true session counts as 1. The error
    // code is logged as an unsigned 32-bit number, so -1 appears as 4294967295.
    const Case cases[] = {
        {"type 2, other process",
         {{"accountLoginType", 2}, {"sdkProcessId", 999}},
         nullptr,
         {{'W', "sdkProcessId is 999, g_curProcessId is 4242", kLogin}},
         false},
        {"type 2, process id negative",
         {{"accountLoginType", 2}, {"sdkProcessId", -5}},
         nullptr,
         {{'W', "sdkProcessId is -5, g_curProcessId is 4242", kLogin}},
         false},
        {"type 2, this process", {{"accountLoginType", 2}, {"sdkProcessId", 4242}}, nullptr, none, true},
        {"type 2, this process as float",
         {{"accountLoginType", 2.0}, {"sdkProcessId", 4242.0}},
         nullptr,
         none,
         true},
        {"type 1, other process", {{"accountLoginType", 1}, {"sdkProcessId", 999}}, nullptr, none, true},
        {"type 4.8, other process", {{"accountLoginType", 4.8}, {"sdkProcessId", 999}}, nullptr, none, true},
        {"no login type", reference::Json::object(), nullptr, none, true},
        {"other session",
         {{"winSessionId", 2}},
         nullptr,
         {{'W', "for other win user information -- 2", kImpl}},
         false},
        {"session as boolean", {{"winSessionId", true}}, nullptr, none, true},
        {"errorCode 5",
         {{"errorCode", 5}, {"accountLoginType", 3}, {"sdkProcessId", 1}},
         nullptr,
         {{'W', "errorCode is 5", kImpl}},
         false},
        {"errorCode -1", {{"errorCode", -1}}, nullptr, {{'W', "errorCode is 4294967295", kImpl}}, false},
        {"no status", reference::Json::object(), "status", {missing}, false},
        {"no errorCode", reference::Json::object(), "errorCode", {missing}, false},
        {"no winSessionId", reference::Json::object(), "winSessionId", {missing}, false},
    };
    for (const Case& c : cases) {
        ClearLogs();
        // Status 3 is the base because it has a notification of its own and needs no pending
        // sign-in, which makes "handled" directly visible.
        Deliver(Patched(LoginStatus(3), c.patch, c.erase));
        EXPECT_EQ(c.warnings, Warnings()) << c.name;
        EXPECT_EQ(c.handled ? std::vector<Notified>{Bare(NOTIFY_LOGIN_STATUS_3)} : std::vector<Notified>{},
                  NewNotifications())
            << c.name;
    }
}

TEST_F(SignInBroadcastTest, LoginOfAnySessionCountsWhenOursIsZero) {
    // The library is stopped and started again around the change, so that session id 0 is in place
    // when it initialises. Session 5 would otherwise be dropped with a warning, as session 2 is in
    // the filter test.
    ASSERT_EQ(SDK_OK, Uninit());
    fake_platform::SetSessionId(0);
    InitLibrary();
    Deliver(Patched(LoginStatus(3), {{"winSessionId", 5}}));
    EXPECT_EQ(std::vector<Notified>{Bare(NOTIFY_LOGIN_STATUS_3)}, NewNotifications());
    EXPECT_TRUE(Warnings().empty());
}

// The system-account handler makes its own process check, whatever the login type, and then hands
// over to the same code as an ordinary login.
TEST_F(SignInBroadcastTest, SystemAccountLoginOfThisProcessIsALoginOfType1) {
    struct Case {
        const char* name;
        reference::Json patch;
        const char* erase;
        std::vector<Line> lines;  // of DealSystemAccountLoginMsg
        bool handled;
    };
    const Line enter{'I', "enter", kSystem};
    const Line exit{'I', "exit", kSystem};
    // A foreign process id is dropped without a warning, unlike in DealLoginMsg, while a missing
    // one is warned about. In both cases the exit line is absent.
    const Case cases[] = {
        {"this process", {{"sdkProcessId", 4242}}, nullptr, {enter, exit}, true},
        {"this process as float", {{"sdkProcessId", 4242.0}}, nullptr, {enter, exit}, true},
        {"other process", {{"sdkProcessId", 4243}}, nullptr, {enter}, false},
        {"no process id",
         reference::Json::object(),
         "sdkProcessId",
         {enter, {'W', "Can't find sdkProcessId in broadcastMsg", kSystem}},
         false},
    };
    for (const Case& c : cases) {
        ClearLogs();
        // The body's own login type is 2 here. It must not matter, since this handler goes by the
        // process id alone.
        const reference::Json body =
            Patched(LoginStatus(3), {{"messageId", kSystemLoginId}, {"accountLoginType", 2}});
        Deliver(Patched(body, c.patch, c.erase));
        EXPECT_EQ(c.lines, LogsOf(kSystem)) << c.name;
        EXPECT_EQ(c.handled ? std::vector<Notified>{Bare(NOTIFY_LOGIN_STATUS_3)} : std::vector<Notified>{},
                  NewNotifications())
            << c.name;
    }
}

TEST_F(SignInBroadcastTest, SystemAccountLoginResumesThePendingSignInAsLoginType1) {
    StartPendingSignIn(kAccountPicker);
    nxtestkit::QueueResponse(CodeAnswer("AC-2"));
    NewNotifications();
    // The body says login type 2, yet the request must carry 1 and accountAttr must be "0". Taking
    // the type from the body would give 2 and "1".
    Deliver(Patched(LoginStatus(1),
                    {{"messageId", kSystemLoginId}, {"sdkProcessId", 4242}, {"accountLoginType", 2}}));
    const std::vector<nxtestkit::Request> sent = nxtestkit::SentRequests();
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ(1, reference::Json::parse(sent[1].body).at("accountLoginType"));
    EXPECT_EQ((std::vector<Notified>{{NOTIFY_SIGNED_IN, "AC-2", R"({"accountAttr":"0"})"}}),
              NewNotifications());
}

TEST_F(SignInBroadcastTest, LoginBroadcastsNeedARunningLibrary) {
    // As while Uninit waits for the broadcasts in progress.
    const auto moveTo = [](nx::frame::LifecycleState state) {
        nx::frame::TheContext().Update([state](nx::frame::LifecycleRecord& record) { record.state = state; });
    };
    moveTo(nx::frame::LifecycleState::Stopping);
    Deliver(LoginStatus(3));
    Deliver(Patched(LoginStatus(3), {{"messageId", kSystemLoginId}, {"sdkProcessId", 4242}}));
    moveTo(nx::frame::LifecycleState::Running);
    EXPECT_EQ((std::vector<Line>{{'I', "enter", kLogin}, {'W', "have not init sdk", kLogin}}),
              LogsOf(kLogin));
    EXPECT_EQ((std::vector<Line>{{'I', "enter", kSystem}}), LogsOf(kSystem));
    EXPECT_TRUE(LogsOf(kImpl).empty());
    EXPECT_TRUE(NewNotifications().empty());
}

TEST_F(SignInBroadcastTest, SystemAccountLoginNeedsANotifyCallback) {
    nx::frame::TheContext().SetNotifyCallback(nullptr);
    Deliver(Patched(LoginStatus(3), {{"messageId", kSystemLoginId}, {"sdkProcessId", 4242}}));
    EXPECT_EQ((std::vector<Line>{{'I', "enter", kSystem}}), LogsOf(kSystem));
    EXPECT_TRUE(LogsOf(kImpl).empty());
}

// This broadcast brings the code with it, so no request is needed. The kind of the sign-in started
// before it decides how data2 is built.
TEST_F(SignInBroadcastTest, AccessCodeBroadcastNotifiesByItsErrorCode) {
    struct Case {
        const char* name;
        const Kind& kind;  // the sign-in before the broadcast
        reference::Json patch;
        const char* erase;
        std::vector<Notified> notified;
        std::vector<Line> warnings;
    };
    const std::vector<Line> none;
    const Line missing{'W', "Can't find errorCode or accessCode in broadcastMsg", kSetAuthCode};
    // After an account picker sign-in, accountAttr is merged into exMsg if that is a JSON object;
    // an array or unparsable text is left out, giving just {"accountAttr":"0"}. Codes 7 and 8
    // notify without texts or warning, other non-zero codes only warn. A missing login type leaves
    // the process id at 0, which fails the comparison with 4242.
    const Case cases[] = {
        {"picker, no exMsg",
         kAccountPicker,
         reference::Json::object(),
         nullptr,
         {{NOTIFY_SIGNED_IN, "AC", R"({"accountAttr":"0"})"}},
         none},
        {"picker, login type 2",
         kAccountPicker,
         {{"accountLoginType", 2}},
         nullptr,
         {{NOTIFY_SIGNED_IN, "AC", R"({"accountAttr":"1"})"}},
         none},
        {"picker, exMsg object",
         kAccountPicker,
         {{"exMsg", "{ \"z\" : 1 }"}},
         nullptr,
         {{NOTIFY_SIGNED_IN, "AC", R"({"accountAttr":"0","z":1})"}},
         none},
        {"picker, exMsg array",
         kAccountPicker,
         {{"exMsg", "[1]"}},
         nullptr,
         {{NOTIFY_SIGNED_IN, "AC", R"({"accountAttr":"0"})"}},
         none},
        {"picker, exMsg not json",
         kAccountPicker,
         {{"exMsg", "{z"}},
         nullptr,
         {{NOTIFY_SIGNED_IN, "AC", R"({"accountAttr":"0"})"}},
         none},
        {"sign-in, no exMsg",
         kSignIn,
         reference::Json::object(),
         nullptr,
         {{NOTIFY_SIGNED_IN, "AC", "null"}},
         none},
        {"sign-in, empty exMsg", kSignIn, {{"exMsg", ""}}, nullptr, {{NOTIFY_SIGNED_IN, "AC", "null"}}, none},
        {"silent, exMsg object",
         kSilent,
         {{"exMsg", "{\"b\":1,\"a\":[]}"}},
         nullptr,
         {{NOTIFY_SIGNED_IN, "AC", R"({"a":[],"b":1})"}},
         none},
        {"picker, errorCode 7",
         kAccountPicker,
         {{"errorCode", 7}},
         nullptr,
         {Bare(NOTIFY_AUTH_CODE_ERROR_7)},
         none},
        {"picker, errorCode 8",
         kAccountPicker,
         {{"errorCode", 8.0}, {"exMsg", "{}"}},
         nullptr,
         {Bare(NOTIFY_AUTH_CODE_ERROR_8)},
         none},
        {"errorCode 3", kSignIn, {{"errorCode", 3}}, nullptr, {}, {{'W', "errorCode is 3", kSetAuthCode}}},
        {"errorCode true",
         kSignIn,
         {{"errorCode", true}},
         nullptr,
         {},
         {{'W', "errorCode is 1", kSetAuthCode}}},
        {"no login type",
         kSignIn,
         reference::Json::object(),
         "accountLoginType",
         {},
         {{'W', "sdkProcessId is 0, g_curProcessId is 4242", kSetAuthCode}}},
        {"other process",
         kSignIn,
         {{"sdkProcessId", 77}},
         nullptr,
         {},
         {{'W', "sdkProcessId is 77, g_curProcessId is 4242", kSetAuthCode}}},
        {"no accessCode", kSignIn, {{"accountLoginType", 5}}, "accessCode", {}, {missing}},
        {"no errorCode", kSignIn, reference::Json::object(), "errorCode", {}, {missing}},
    };
    for (const Case& c : cases) {
        DropPendingSignIn();
        // Started anew for each row, because the kind of this sign-in shapes the expected data2.
        StartPendingSignIn(c.kind);
        NewNotifications();
        ClearLogs();
        Deliver(Patched(AccessCodeBroadcast("AC"), c.patch, c.erase));
        EXPECT_EQ(c.notified, NewNotifications()) << c.name;
        EXPECT_EQ(c.warnings, Warnings()) << c.name;
        // Error codes 7 and 8 notify too but return before the exit line, so the condition looks
        // at the notification's type and not merely at its presence.
        EXPECT_EQ(c.notified.size() == 1 && c.notified[0].type == NOTIFY_SIGNED_IN,
                  EndsWithExit(kSetAuthCode))
            << c.name;
        EXPECT_TRUE(IsPending()) << c.name << ": the access code leaves the pending sign-in alone";
    }
}

// A member of the wrong type must end the handling with one warning and no other effect: no
// notification, no request, and the pending sign-in kept.
TEST_F(SignInBroadcastTest, MembersOfTheWrongTypeDropTheBroadcast) {
    struct Case {
        reference::Json body;
        Line warning;
    };
    const reference::Json login = LoginStatus(1);
    const reference::Json code = AccessCodeBroadcast("AC");
    const reference::Json system = Patched(login, {{"messageId", kSystemLoginId}, {"sdkProcessId", 4242}});
    const reference::Json close = {
        {"messageId", kCloseLoginId}, {"accountLoginType", 2}, {"sdkProcessId", 4242}};
    const Line loginTypeWrong{'W', "accountLoginType is not a number", kLogin};
    // Strictness varies by member: true is refused as accountLoginType, though it passes as
    // status, errorCode or winSessionId. A null member is of the wrong type, not absent. In the
    // nested braces, {1} builds the array [1] and {{"a", 1}} an object. sdkProcessId is required
    // in a login broadcast once accountLoginType is present.
    const Case cases[] = {
        {Patched(login, {{"accountLoginType", true}, {"sdkProcessId", 4242}}), loginTypeWrong},
        {Patched(login, {{"accountLoginType", "2"}, {"sdkProcessId", 4242}}), loginTypeWrong},
        {Patched(login, {{"accountLoginType", nullptr}}), loginTypeWrong},
        {Patched(login, {{"accountLoginType", 1}}), {'W', "Can't find sdkProcessId in broadcastMsg", kLogin}},
        {Patched(login, {{"accountLoginType", 1}, {"sdkProcessId", "4242"}}),
         {'W', "sdkProcessId is not a number", kLogin}},
        {Patched(login, {{"winSessionId", nullptr}}), {'W', "winSessionId is not a number", kImpl}},
        {Patched(login, {{"errorCode", "0"}}), {'W', "errorCode is not a number", kImpl}},
        {Patched(login, {{"status", {1}}}), {'W', "status is not a number", kImpl}},
        {Patched(login, {{"status", {{"a", 1}}}}), {'W', "status is not a number", kImpl}},
        {Patched(system, {{"sdkProcessId", "4242"}}), {'W', "sdkProcessId is not a number", kSystem}},
        {Patched(system, {{"status", "1"}}), {'W', "status is not a number", kImpl}},
        {Patched(code, {{"accessCode", 5}}), {'W', "accessCode is not a string", kSetAuthCode}},
        {Patched(code, {{"accessCode", {{"c", 1}}}}), {'W', "accessCode is not a string", kSetAuthCode}},
        {Patched(code, {{"exMsg", {{"a", 1}}}}), {'W', "exMsg is not a string", kSetAuthCode}},
        {Patched(code, {{"errorCode", nullptr}}), {'W', "errorCode is not a number", kSetAuthCode}},
        {Patched(code, {{"sdkProcessId", {4242}}}), {'W', "sdkProcessId is not a number", kSetAuthCode}},
        {Patched(close, {{"accountLoginType", "2"}}), {'W', "accountLoginType is not a number", kClose}},
        {Patched(close, reference::Json::object(), "sdkProcessId"),
         {'W', "Can't find sdkProcessId in broadcastMsg", kClose}},
    };
    // One pending sign-in serves the whole table, since no row may use it up. The reset then
    // clears its request from the record, so the empty list expected at the end means that nothing
    // was resumed.
    StartPendingSignIn();
    nxtestkit::Reset();
    for (const Case& c : cases) {
        ClearLogs();
        Deliver(c.body);
        EXPECT_EQ(std::vector<Line>{c.warning}, Warnings()) << c.body;
        // The receiver's own closing line must come last, which shows that the type error was
        // dealt with inside it and did not cut the callback short.
        EXPECT_EQ((Line{'I', "- OnMsgCallback", "CallBack4Broadcast::CallBack"}),
                  LogsOf("CallBack4Broadcast::CallBack").back())
            << c.body;
        EXPECT_TRUE(NewNotifications().empty()) << c.body;
        EXPECT_TRUE(IsPending()) << c.body;
    }
    EXPECT_TRUE(nxtestkit::SentRequests().empty());
}

TEST_F(SignInBroadcastTest, ClosingTheSignInPageTwiceNotifiesOnce) {
    StartPendingSignIn();
    NewNotifications();
    ClearLogs();
    // The body has no accountLoginType, so the process check does not apply. The first broadcast
    // takes the pending sign-in away, and the second finds none and stays silent.
    Deliver({{"messageId", kCloseLoginId}});
    EXPECT_EQ(std::vector<Notified>{Bare(NOTIFY_SIGN_IN_CLOSED)}, NewNotifications());
    EXPECT_FALSE(IsPending());
    Deliver({{"messageId", kCloseLoginId}});
    EXPECT_TRUE(NewNotifications().empty());
    EXPECT_TRUE(LogsOf(kClose).empty());
    EXPECT_TRUE(Warnings().empty());
}

namespace {

// Starts a sign-in again from inside the page-closed notification.
void SignInAgainWhenClosed(int type, const char*, const char*) {
    // The type check keeps other notifications from starting a further sign-in.
    if (type == NOTIFY_SIGN_IN_CLOSED) SignIn("app-8", "scope-8", nullptr);
}

}  // namespace

TEST_F(SignInBroadcastTest, SignInStartedFromThePageClosedNotificationStaysPending) {
    StartPendingSignIn();
    ASSERT_EQ(SDK_OK, RegisterNotifyFunction(SignInAgainWhenClosed));
    nxtestkit::QueueResponse(StateAnswer(1));
    Deliver({{"messageId", kCloseLoginId}});
    EXPECT_EQ(2u, nxtestkit::SentRequests().size());
    const std::optional<nx::operations::PendingSignIn> pending = PendingSignIn();
    ASSERT_TRUE(pending);
    EXPECT_EQ("app-8", pending->params.appId);
}

namespace {

// Inside the access code of a resumed sign-in, lets a second broadcast queue
// up behind it, then stops the library.
void StopWhileAnotherBroadcastWaits(int type, const char*, const char*) {
    if (type != NOTIFY_SIGNED_IN) return;
    // Posted and not delivered, because this code runs on the broadcast thread and waiting here
    // for the second broadcast would block the thread that has to handle it. The pause gives it
    // time to queue up before Uninit.
    nxtestkit::PostBroadcast(
        R"({"header":{"action":"com.lumora.qvs.accountBroadcast"},"body":{"messageId":6684675}})");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Uninit();
}

}  // namespace

TEST_F(SignInBroadcastTest, UninitFromAResumedSignInDoesNotWaitForeverForABroadcastBehindIt) {
    StartPendingSignIn();
    ASSERT_EQ(SDK_OK, RegisterNotifyFunction(StopWhileAnotherBroadcastWaits));
    nxtestkit::QueueResponse(CodeAnswer("code-1234567"));
    std::future<bool> delivered =
        std::async(std::launch::async, [] { return nxtestkit::DeliverBroadcast(Broadcast(LoginStatus(1))); });
    ASSERT_EQ(std::future_status::ready, delivered.wait_for(std::chrono::seconds(20)))
        << "Uninit and the waiting broadcast deadlocked";
    EXPECT_TRUE(delivered.get());
    nxtestkit::WaitForBroadcasts();
    EXPECT_FALSE(nx::frame::TheContext().IsRunning());
    EXPECT_FALSE(nxtestkit::HasReceiver());
    EXPECT_EQ(1, nxtestkit::UninitCount());
}

TEST_F(SignInBroadcastTest, ClosingIsFilteredByProcessForLoginType2) {
    struct Case {
        reference::Json body;
        bool closes;
        std::vector<Line> warnings;
    };
    // As with logins, a foreign process id matters for login type 2 alone: process 999 is refused
    // with type 2 but closes the page with type 1.
    const Case cases[] = {
        {{{"accountLoginType", 2}, {"sdkProcessId", 999}},
         false,
         {{'W', "sdkProcessId is 999, g_curProcessId is 4242", kClose}}},
        {{{"accountLoginType", 2}, {"sdkProcessId", 4242}}, true, {}},
        {{{"accountLoginType", 1}, {"sdkProcessId", 999}}, true, {}},
    };
    for (const Case& c : cases) {
        DropPendingSignIn();
        StartPendingSignIn();
        NewNotifications();
        ClearLogs();
        Deliver(Patched(c.body, {{"messageId", kCloseLoginId}}));
        EXPECT_EQ(c.closes ? std::vector<Notified>{Bare(NOTIFY_SIGN_IN_CLOSED)} : std::vector<Notified>{},
                  NewNotifications())
            << c.body;
        EXPECT_EQ(!c.closes, IsPending()) << c.body;
        EXPECT_EQ(c.warnings, Warnings()) << c.body;
    }
}

TEST_F(SignInBroadcastTest, ClosingWithoutNotifyCallbackKeepsTheSignInPending) {
    StartPendingSignIn();
    nx::frame::TheContext().SetNotifyCallback(nullptr);
    ClearLogs();
    Deliver({{"messageId", kCloseLoginId}, {"accountLoginType", 2}, {"sdkProcessId", 999}});
    EXPECT_TRUE(IsPending());
    EXPECT_TRUE(Warnings().empty());
}

namespace {

// A callback that, the first time, starts a sign-in again from inside the
// notification.
std::atomic<bool> g_reentered{false};
std::atomic<int> g_reentryResult{-100};

void SignInAgainOnce(int, const char*, const char*) {
    // The flag is set before SignIn is called, so a notification raised by that inner call finds
    // it set and does not recurse.
    if (!g_reentered.exchange(true)) g_reentryResult = SignIn("again", "scope", "{}");
}

// Runs body on a thread of its own; false when it has not finished in time
// (the thread is then left behind, stuck).
bool FinishesInTime(std::function<void()> body) {
    // Shared with the thread, since a stuck thread outlives this function and may still set the
    // promise after the wait has been given up.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    // Detached, and reporting through a promise, so that a deadlock becomes a false result; the
    // destructor of a future from std::async would wait for the stuck thread.
    std::thread([done, body = std::move(body)] {
        body();
        done->set_value();
    }).detach();
    return finished.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
}

}  // namespace

// The callback runs inside the broadcast handling and calls back into the library. A lock held
// across the notification would block that inner SignIn, which the time limit turns into a
// failure.
TEST_F(SignInBroadcastTest, CallbackMayStartASignInAgainFromTheBroadcastThread) {
    struct Case {
        const char* name;
        reference::Json body;
        bool resumes;  // the broadcast sends the kept request first
    };
    const Case cases[] = {
        {"resumed sign-in", LoginStatus(1), true},
        {"page closed", {{"messageId", kCloseLoginId}}, false},
        {"access-code broadcast", AccessCodeBroadcast("AC"), false},
    };
    for (const auto& [name, body, resumes] : cases) {
        DropPendingSignIn();
        StartPendingSignIn();
        ASSERT_EQ(SDK_OK, RegisterNotifyFunction(SignInAgainOnce));
        g_reentered = false;
        g_reentryResult = -100;
        // Clears the record after the pending sign-in was sent, and before the answers are queued,
        // as they belong to the requests that follow.
        nxtestkit::Reset();
        // Order matters: the resumed request takes the access code, and the callback's SignIn
        // takes state 2, hence the SDK_ACCT_STATE_2 expected below. The other two rows send no
        // request of their own, so state 2 is first in line.
        if (resumes) nxtestkit::QueueResponse(CodeAnswer("AC-1"));
        nxtestkit::QueueResponse(StateAnswer(2));
        const std::string text = Broadcast(body);
        // The text is captured by value because a stuck thread would go on using it after this
        // iteration has ended.
        ASSERT_TRUE(FinishesInTime([text] { nxtestkit::DeliverBroadcast(text); })) << name << ": deadlock";
        EXPECT_TRUE(g_reentered) << name;
        EXPECT_EQ(SDK_ACCT_STATE_2, g_reentryResult.load()) << name;
        const std::vector<nxtestkit::Request> sent = nxtestkit::SentRequests();
        ASSERT_FALSE(sent.empty()) << name;
        // The callback's request is the last one sent, after the resumed one if there was any, so
        // its appId identifies it.
        EXPECT_NE(std::string::npos, sent.back().body.find("\"appId\":\"again\"")) << name;
        // A later call from the application's thread does not wait for anything.
        nxtestkit::QueueResponse(StateAnswer(2));
        EXPECT_TRUE(FinishesInTime([] { SignIn("app", "scope", "{}"); })) << name;
    }
}

TEST_F(SignInBroadcastTest, NoLogLineCarriesTheAccessCodeOrTheAccountInformation) {
    // Each value contains "SECRET", so one search finds any of them in the logs. The key "token"
    // is searched for as well, to catch extra text logged with its value masked.
    const std::string code = "SECRET-CODE-6f1c";
    const std::string exMsg = "{\"token\":\"SECRET-EXMSG-a9\"}";
    const std::string rawExMsg = "SECRET-RAW-EXMSG-77";
    // Answered at once, by the account picker, with text that is not JSON.
    nxtestkit::QueueResponse(CodeAnswer(code, exMsg));
    ASSERT_EQ(SDK_OK, SignIn("app", "scope", "{}"));
    nxtestkit::QueueResponse(CodeAnswer(code, rawExMsg));
    ASSERT_EQ(SDK_OK, AccountPickerSignIn("app", "scope", "{}"));
    // Resumed after the login.
    StartPendingSignIn();
    nxtestkit::QueueResponse(CodeAnswer(code, exMsg));
    Deliver(LoginStatus(1));
    // In an access-code broadcast, with and without its own faults.
    Deliver(Patched(AccessCodeBroadcast(code), {{"exMsg", exMsg}}));
    // Dropped for its error code, and the next one for its process id. They send the secrets
    // through the warning paths, where a careless message might print the body.
    Deliver(Patched(AccessCodeBroadcast(code), {{"exMsg", rawExMsg}, {"errorCode", 3}}));
    Deliver(Patched(AccessCodeBroadcast(code), {{"exMsg", exMsg}, {"sdkProcessId", 1}}));

    std::size_t delivered = 0;
    for (const Notification& n : Notifications()) {
        if (n.data == code) ++delivered;
    }
    // Four codes must arrive: the two immediate sign-ins, the resumed one and the first
    // access-code broadcast. Without this count the log search could pass simply because no secret
    // had ever reached the library.
    ASSERT_EQ(4u, delivered);
    for (const nxtestkit::LogLine& line : nxtestkit::Logs()) {
        for (const char* secret : {"SECRET", "token"}) {
            EXPECT_EQ(std::string::npos, line.text.find(secret)) << line.text;
        }
    }
}
