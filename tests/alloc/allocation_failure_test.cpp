// Every export, and a broadcast of each kind, with the k-th allocation that
// the library makes failing, for every k until the call needs no more; once
// with only that allocation failing and once with every allocation from it
// on. Each call must come back with a documented result (1 where its request
// object could not be created), nothing may escape, the sign-in state and the
// lifecycle state must stay consistent, and nothing may leak (LeakSanitizer
// checks after each case in the asan preset, and at exit).
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "NxAccountSdk.h"
#include "allocation_hooks.h"
#include "frame/context.h"
#include "nx_testkit.h"
#include "operations/sign_in_session.h"
#include "support/documented_values.h"
#include "support/fake_platform.h"
#include "support/library_reset.h"
#include "support/reference_json.h"
#include "support/sign_in_helpers.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

constexpr const char* kAppId = "alloc-app";
constexpr const char* kScope = "alloc-scope";
constexpr const char* kExtendedParams = R"({"channel":"alloc"})";
constexpr long kMaxAllocations = 100000;  // a call that needs more never ends

// What the notify callback saw; the test's side, so exempt.
std::vector<int> g_notified;
// Filled by Record during the call and asserted by RunOnce afterwards, once allocations work
// again.
std::vector<std::string> g_notifyFaults;

// Runs inside the library's call, while allocations are being counted and failed. Without the
// exemption the vectors and strings built here would shift the numbering of the library's
// allocations, and a failure could start in the test's own code.
void Record(int type, const char* data, const char* data2) {
    alloc::Exempt test;
    g_notified.push_back(type);
    if (!documented::IsNotificationType(type)) g_notifyFaults.push_back("type " + std::to_string(type));
    // A null result means that the payload is in order; otherwise it is the text of the fault.
    if (const char* fault = documented::PayloadFault(type, data, data2)) g_notifyFaults.push_back(fault);
}

std::string Answer(const reference::Json& body) { return body.dump(); }

std::string Broadcast(const reference::Json& body) {
    return reference::Json{{"header", {{"action", "com.lumora.qvs.accountBroadcast"}}}, {"body", body}}
        .dump();
}

const reference::Json kCodeAnswer = {{"messageId", 6684673}, {"errorCode", 0}, {"accessCode", "alloc-code"}};
const reference::Json kLoggedIn = {
    {"messageId", 786434}, {"winSessionId", 1}, {"errorCode", 0}, {"status", 1}};

// One call made under allocation failure, with what it gives when memory
// does not run out.
struct Case {
    const char* name;
    bool initialised;                  // Init first
    // Queued in the kit before the call, one for each request the call makes when nothing fails.
    std::vector<std::string> answers;  // answer bodies, in order
    bool pendingSignIn;                // a sign-in with kAppId, kScope, kExtendedParams is kept
    int signInType;                    // of the latest sign-in
    std::function<int()> call;         // an export, or a broadcast (which yields 0)
    // Compared only in the run where no allocation failed; in the other runs any documented code
    // passes, apart from the nothrow checks in RunOnce.
    int result;
    // Compared as a whole vector, so order and repetition count as well as the types.
    std::vector<int> notifications;
    bool signInExport = false;  // keeps the sign-in when it returns 6
};

int Deliver(const std::string& text) {
    if (const nx::frame::Context::Receiver& receiver = nx::frame::TheContext().ReceiverSlot())
        receiver->CallBack(text.c_str());
    return SDK_OK;
}

// Builds a case that starts initialised with nothing pending. An empty answer queues nothing, as
// for RegisterNotifyFunction, which makes no request.
Case ExportCase(const char* name, std::string answer, std::function<int()> call, int result,
                std::vector<int> notifications = {}) {
    std::vector<std::string> answers;
    if (!answer.empty()) answers.push_back(std::move(answer));
    return {name, true, answers, false, 0, std::move(call), result, std::move(notifications)};
}

// The flag makes RunOnce demand a kept sign-in when the call returns SDK_PENDING, and none when it
// returns anything else.
Case SignInCase(const char* name, std::string answer, std::function<int()> call, int result,
                std::vector<int> notifications = {}) {
    Case c = ExportCase(name, std::move(answer), std::move(call), result, std::move(notifications));
    c.signInExport = true;
    return c;
}

// The resumed answer serves the request that a login broadcast sets off when a sign-in is waiting.
// In LoginResumesSignIn, for example, Prepare keeps a sign-in, the broadcast reports status 1, the
// library asks again and receives kCodeAnswer, and NOTIFY_SIGNED_IN follows.
Case BroadcastCase(const char* name, const reference::Json& body, std::vector<int> notifications,
                   bool pendingSignIn = false, std::string resumedAnswer = "", int signInType = 0) {
    std::vector<std::string> answers;
    if (!resumedAnswer.empty()) answers.push_back(std::move(resumedAnswer));
    // The text is built here and captured, not composed inside the lambda, so the JSON work of the
    // test stays outside the counted allocations.
    const std::string text = Broadcast(body);
    return {name,       true,
            answers,    pendingSignIn,
            signInType, [text] { return Deliver(text); },
            SDK_OK,     std::move(notifications)};
}

// A static buffer keeps the test from allocating inside the call. Its 64 bytes are ample for the
// 18 characters of the queued domain.
char g_domain[64];

std::vector<Case> AllCases() {
    const std::string pwdBody = Answer({{"result", {{"vemiErrType", 0}}}});
    std::vector<Case> cases = {
        SignInCase("SignIn", Answer(kCodeAnswer), [] { return SignIn(kAppId, kScope, kExtendedParams); },
                   SDK_OK, {NOTIFY_SIGNED_IN}),
        SignInCase(
            "SignInPending", Answer({{"messageId", 6684673}, {"errorCode", 1}}),
            [] { return SignIn(kAppId, kScope, kExtendedParams); }, SDK_PENDING),
        SignInCase("AccountPickerSignIn",
                   Answer({{"messageId", 6684673},
                           {"errorCode", 0},
                           {"accessCode", "c"},
                           {"exMsg", R"({"nick":"n"})"}}),
                   [] { return AccountPickerSignIn(kAppId, kScope, nullptr); }, SDK_OK, {NOTIFY_SIGNED_IN}),
        SignInCase("SilentSignIn", Answer({{"messageId", 6684673}, {"errorCode", 9}}),
                   [] { return SilentSignIn(kAppId, kScope, kExtendedParams); }, SDK_ACCT_STATE_UNKNOWN,
                   {NOTIFY_SIGN_IN_ERROR}),
        {"SignInInitialisingOnDemand",
         false,
         {Answer(kCodeAnswer)},
         false,
         0,
         [] { return SignIn(kAppId, kScope, kExtendedParams); },
         SDK_OK,
         {NOTIFY_SIGNED_IN},
         true},
        ExportCase(
            "IsAccountLoggedIn", Answer({{"checkResult", "00"}}), [] { return IsAccountLoggedIn(); }, SDK_OK),
        ExportCase(
            "HasAccountChanged", Answer({{"checkResult", "01"}}), [] { return HasAccountChanged("user42"); },
            SDK_OK),
        ExportCase(
            "GetOAuthDomain", Answer({{"oauthDomain", "oauth.example.test"}}),
            [] { return GetOAuthDomain(g_domain, sizeof g_domain); }, SDK_OK),
        ExportCase(
            "IsSupportAccount", Answer({{"isSupport", "N"}}), [] { return IsSupportAccount("CN"); },
            SDK_NOT_SUPPORTED),
        ExportCase(
            "OpenAccountCenter", Answer({{"status", 1}}), [] { return OpenAccountCenter(); }, SDK_OK),
        ExportCase(
            "OpenAccountCenterEx", Answer({{"status", 0}}),
            [] { return OpenAccountCenterEx(R"({"page":"safety"})"); }, SDK_PENDING),
        ExportCase("OpenRealNameInfo", Answer({{"status", 2}}),
                   [] { return OpenRealNameInfo("app", "source"); }, SDK_OK, {NOTIFY_REAL_NAME_STATUS_2}),
        ExportCase("OpenOOBELogin", Answer({{"status", 1}}), [] { return OpenOOBELogin(); }, SDK_OK,
                   {NOTIFY_OOBE_LOGIN_STATUS_1}),
        ExportCase(
            "VerifyPassword", pwdBody, [] { return VerifyPassword(1); }, SDK_OK),
        ExportCase(
            "OpenChildGrowUp", pwdBody, [] { return OpenChildGrowUp(); }, SDK_OK),
        ExportCase(
            "SetLogoutEnable", Answer({{"regResult", "LOGOUT_REG_OK"}}),
            [] { return SetLogoutEnable(R"({"name":"n","description":"d"})"); }, SDK_OK),
        ExportCase(
            "RegisterNotifyFunction", "", [] { return RegisterNotifyFunction(Record); }, SDK_OK),
        {"Init", false, {}, false, 0, [] { return Init(); }, SDK_OK, {}},
        {"GetServiceStatus", false, {}, false, 0, [] { return GetServiceStatus(); }, SDK_OK, {}},
        {"Uninit", true, {}, false, 0, [] { return Uninit(); }, SDK_OK, {}},
        BroadcastCase("LoginResumesSignIn", kLoggedIn, {NOTIFY_SIGNED_IN}, true, Answer(kCodeAnswer)),
        BroadcastCase("LoginResumesSignInAgainPending", kLoggedIn, {}, true,
                      Answer({{"messageId", 6684673}, {"errorCode", 1}})),
        BroadcastCase("LoginResumesSignInState4", kLoggedIn, {NOTIFY_AUTH_CODE_STATE_4}, true,
                      Answer({{"messageId", 6684673}, {"errorCode", 4}})),
        BroadcastCase("LoginNothingPending", kLoggedIn, {NOTIFY_SIGNED_IN}),
        BroadcastCase("LoginStatus3",
                      {{"messageId", 786434}, {"winSessionId", 1}, {"errorCode", 0}, {"status", 3}},
                      {NOTIFY_LOGIN_STATUS_3}),
        BroadcastCase("AccessCode",
                      {{"messageId", 6684673},
                       {"accountLoginType", 2},
                       {"sdkProcessId", fake_platform::kProcessId},
                       {"errorCode", 0},
                       {"accessCode", "alloc-code"},
                       {"exMsg", R"({"nick":"n"})"}},
                      {NOTIFY_SIGNED_IN}, false, "", 1),
        BroadcastCase("AccessCodeError7",
                      {{"messageId", 6684673},
                       {"accountLoginType", 0},
                       {"sdkProcessId", fake_platform::kProcessId},
                       {"errorCode", 7},
                       {"accessCode", ""}},
                      {NOTIFY_AUTH_CODE_ERROR_7}),
        BroadcastCase("SignInPageClosed", {{"messageId", 6684675}}, {NOTIFY_SIGN_IN_CLOSED}, true),
        BroadcastCase("SystemAccountLogin",
                      {{"messageId", 6684683},
                       {"sdkProcessId", fake_platform::kProcessId},
                       {"winSessionId", 1},
                       {"errorCode", 0},
                       {"status", 1}},
                      {NOTIFY_SIGNED_IN}, true, Answer(kCodeAnswer)),
        BroadcastCase(
            "RealNameClosed",
            {{"messageId", 6684685}, {"sdkProcessId", fake_platform::kProcessId}, {"authStatus", 1}},
            {NOTIFY_REAL_NAME_AUTH}),
        BroadcastCase(
            "RealNameClosedUnverified",
            {{"messageId", 6684686}, {"sdkProcessId", fake_platform::kProcessId}, {"authStatus", 0}},
            {NOTIFY_REAL_NAME_CLOSED}),
        BroadcastCase("RealNameVerifying",
                      {{"messageId", 6684687}, {"sdkProcessId", fake_platform::kProcessId}},
                      {NOTIFY_REAL_NAME_AUTH}),
        BroadcastCase("PasswordResult",
                      {{"messageId", 6684690},
                       {"sdkProcessId", fake_platform::kProcessId},
                       {"message", {{"verified", true}, {"detail", "ok"}}}},
                      {NOTIFY_PWD_VERIFY_RESULT}),
        BroadcastCase("AccountCenterClosed",
                      {{"messageId", 6684691}, {"sdkProcessId", fake_platform::kProcessId}},
                      {NOTIFY_ACCOUNT_CENTER_CLOSED}),
        BroadcastCase(
            "GrowUpResult",
            {{"messageId", 6684692}, {"sdkProcessId", fake_platform::kProcessId}, {"message", "done"}},
            {NOTIFY_GROW_UP_RESULT}),
        BroadcastCase("IgnoredMessageId", {{"messageId", 1}}, {}),
    };
    // A body given as text, and a message that is not ours.
    const std::string textBody = reference::Json{{"header", {{"action", "com.lumora.qvs.accountBroadcast"}}},
                                                 {"body", reference::Json{{"messageId", 6684691}}.dump()}}
                                     .dump();
    cases.push_back({"BodyAsText",
                     true,
                     {},
                     false,
                     0,
                     [textBody] { return Deliver(textBody); },
                     SDK_OK,
                     {NOTIFY_ACCOUNT_CENTER_CLOSED}});
    const std::string notOurs = R"({"header":{"action":"other"},"body":{"messageId":6684691}})";
    cases.push_back({"NotOurs", true, {}, false, 0, [notOurs] { return Deliver(notOurs); }, SDK_OK, {}});
    return cases;
}

// The table is built once, on first use by the suite's range, before a case runs, so its own
// allocations are never counted. Range, test names and test body share it, which keeps an index
// pointing at the same case.
const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = AllCases();
    return cases;
}

bool LogHas(const std::string& text) {
    for (const nxtestkit::LogLine& line : nxtestkit::Logs()) {
        if (line.text.find(text) != std::string::npos) return true;
    }
    return false;
}

void Prepare(const Case& c) {
    library_reset::ResetLibrary();
    nxtestkit::Reset();
    fake_platform::Reset();
    nx::frame::TheContext().SetNotifyCallback(Record);
    g_notified.clear();
    g_notifyFaults.clear();
    if (c.initialised) {
        ASSERT_EQ(SDK_OK, Init());
    }
    for (const std::string& answer : c.answers) nxtestkit::QueueResponse(nxtestkit::Response::Ok(answer));
    const auto kind = static_cast<nx::operations::SignInKind>(c.signInType);
    if (c.pendingSignIn)
        nx::operations::TheSignInSession().Keep({kind, {kAppId, kScope, kExtendedParams, true}});
    nx::operations::TheSignInSession().RecordExportKind(kind);
    nxtestkit::ClearLogs();
}

// A kept sign-in holds the parameters of the one sign-in there is.
bool SignInStateConsistent() {
    const std::optional<nx::operations::PendingSignIn> pending = sign_in_test::PendingSignIn();
    if (!pending) return true;
    const nx::operations::SignInParams& params = pending->params;
    return params.appId == kAppId && params.scope == kScope &&
           (params.extendedParams == kExtendedParams || !params.hasExtendedParams);
}

class AllocationFailure : public ::testing::TestWithParam<std::size_t> {
protected:
    // Also covers the early exits of the test body, which skip its own Uninit and Reset.
    void TearDown() override {
        Uninit();
        nxtestkit::Reset();
    }

    // Runs the case with the failAt-th allocation failing; false when the
    // call needed fewer allocations, so that none failed.
    bool RunOnce(const Case& c, long failAt, alloc::Mode mode) {
        Prepare(c);
        int result = 0;
        alloc::Tally tally;
        bool escaped = false;
        {
            alloc::Armed armed(failAt, mode);
            try {
                result = c.call();
            } catch (...) {
                escaped = true;
            }
            tally = armed.Result();
        }
        ++runs_;
        const std::string where = std::string(c.name) + ", allocation " + std::to_string(failAt) +
                                  (mode == alloc::Mode::Once ? " failing" : " and all after it failing");
        EXPECT_FALSE(escaped) << where << ": an exception left the library";
        EXPECT_TRUE(documented::IsResultCode(result)) << where << ": result " << result;
        EXPECT_TRUE(g_notifyFaults.empty()) << where << ": " << g_notifyFaults.front();
        EXPECT_TRUE(SignInStateConsistent()) << where << ": a kept sign-in with other parameters";
        if (!c.pendingSignIn && !(c.signInExport && result == SDK_PENDING)) {
            EXPECT_FALSE(sign_in_test::IsPending()) << where << ": a sign-in pending without result 6";
        }
        if (c.signInExport && result == SDK_PENDING) {
            EXPECT_TRUE(sign_in_test::IsPending()) << where << ": result 6 and no sign-in kept";
        }
        EXPECT_EQ(nx::frame::TheContext().IsRunning(), nx::frame::TheContext().ReceiverSlot() != nullptr)
            << where << ": initialised and receiver disagree";
        if (tally.failures == 0) {
            EXPECT_EQ(c.result, result) << c.name << " without allocation failure";
            EXPECT_EQ(c.notifications, g_notified) << c.name << " without allocation failure";
            allocations_ = tally.allocations;
            return false;
        }
        if (mode == alloc::Mode::Once && tally.nothrowFailed) {
            // Only request objects and the receiver are created with nothrow new.
            const bool request = LogHas("alloc memory failed");
            const bool receiver = LogHas("broad cast callback is null");
            EXPECT_TRUE(request || receiver) << where << ": a nothrow allocation failed unreported";
            if (request && !c.pendingSignIn) {
                EXPECT_EQ(SDK_ERR_INTERNAL, result) << where;
            }
            if (request && c.pendingSignIn) {
                EXPECT_TRUE(LogHas("get auth code result:1")) << where;
            }
            if (receiver) {
                EXPECT_EQ(SDK_ERR_INIT, result) << where;
            }
        }
        return true;
    }

    // Taken from the run without failures, and overwritten by the second mode; used only in the
    // printed summary.
    long allocations_ = 0;
    // Counts the calls of both modes, including the final one of each in which nothing failed.
    long runs_ = 0;
};

TEST_P(AllocationFailure, EveryAllocationOfTheLibraryMayFail) {
    const Case& c = Cases()[GetParam()];
    for (alloc::Mode mode : {alloc::Mode::Once, alloc::Mode::FromThen}) {
        // Starts again at 1 for each mode and rises until RunOnce returns false. If that does not
        // happen before kMaxAllocations, the loop stops there and the assertion below fails
        // instead of running on.
        long failAt = 1;
        while (RunOnce(c, failAt, mode) && failAt < kMaxAllocations) ++failAt;
        ASSERT_LT(failAt, kMaxAllocations) << c.name;
        // The expectations in RunOnce do not stop the loop, so a failure is acted on here: the
        // second mode, the leak check and the summary are skipped.
        if (HasFailure()) return;
    }
    // Shuts the library down and empties the kit first, so that the leak check looks at the state
    // after the end of use.
    Uninit();
    nxtestkit::Reset();
#if defined(__SANITIZE_ADDRESS__)
    // The recoverable check returns nonzero on a leak instead of ending the process, so the
    // remaining cases still run and the leak is tied to this one.
    EXPECT_EQ(0, __lsan_do_recoverable_leak_check()) << c.name << " leaked (report above)";
#endif
    std::printf("%s: %ld allocations of the library, %ld calls\n", c.name, allocations_, runs_);
}

// One test for each index; the end of Range is exclusive, so the last index is size minus 1.
INSTANTIATE_TEST_SUITE_P(EveryExportAndBroadcast, AllocationFailure,
                         ::testing::Range<std::size_t>(0, Cases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             // GoogleTest requires these names to be unique and made of letters,
                             // digits and underscores, which therefore binds the name of every
                             // entry added to AllCases.
                             return std::string(Cases()[info.param].name);
                         });

}  // namespace
