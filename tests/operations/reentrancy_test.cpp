// The threading and re-entrancy table of the public header, checked: every
// export is called from inside the notify callback, on the application's
// thread (a notification raised inside an export) and on the broadcast thread
// (among them a resumed sign-in and a closed sign-in page), and from a
// broadcast that runs while another thread stops the library. Each call must
// come back with its documented result. Every wait is bounded: a call that
// does not come back is reported as a deadlock and stops the binary rather
// than hanging it.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>

#include "NxAccountSdk.h"
#include "frame/context.h"
#include "support/fake_platform.h"
#include "support/reference_json.h"
#include "support/sdk_fixture.h"

namespace {

constexpr std::chrono::seconds kTimeout{20};

constexpr const char* kAccessCodeAnswer = R"({"messageId":6684673,"errorCode":0,"accessCode":"code-0001"})";
constexpr const char* kPendingAnswer = R"({"messageId":6684673,"errorCode":1})";
constexpr const char* kDomain = "login.example.test";

// Runs work on a thread of its own and waits for it at most kTimeout. A call
// that does not come back is a deadlock: the binary stops at once, since the
// stuck threads would hang every later test. Yields the thread's id.
std::thread::id RunBounded(const std::string& what, std::function<void()> work) {
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread worker([&work, &done] {
        work();
        done.set_value();
    });
    const std::thread::id id = worker.get_id();
    if (finished.wait_for(kTimeout) != std::future_status::ready) {
        std::fprintf(stderr, "deadlock: %s did not return within %lld s\n", what.c_str(),
                     static_cast<long long>(kTimeout.count()));
        std::fflush(stderr);
        std::_Exit(3);
    }
    worker.join();
    return id;
}

// Waits, bounded as above, until condition holds.
void WaitUntil(const std::string& what, const std::function<bool()>& condition) {
    RunBounded(what, [&condition] {
        while (!condition()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
}

std::string ApiNameOf(const nxtestkit::Request& request) {
    const std::optional<reference::Json> header = reference::ParseJson(request.header);
    const reference::Json* name = header ? reference::FindMember(*header, "api_name") : nullptr;
    return name != nullptr && name->is_string() ? name->get<std::string>() : std::string();
}

// The account service as the nested calls need it: a successful answer for
// every kind of request, by the API name of its header.
nxtestkit::Response Answer(const nxtestkit::Request& request) {
    static const std::map<std::string, std::string> answers = {
        {"Account.SignIn", kAccessCodeAnswer},
        {"Account.AccountPickerSignIn", kAccessCodeAnswer},
        {"Account.SilentSignIn", kAccessCodeAnswer},
        {"Account.HasAccountChanged", R"({"checkResult":"01"})"},
        {"Account.GetOAuthDomain", std::string(R"({"oauthDomain":")") + kDomain + "\"}"},
        {"Account.IsSupportAccount", R"({"isSupport":"Y"})"},
        {"Account.AccountCenter", R"({"status":1})"},
        {"Account.OpenRealNameInfo", R"({"status":1})"},
        {"Account.OpenOOBELogin", R"({"status":1})"},
        {"Account.VerifyPassword", R"({"result":{"vemiErrType":0}})"},
        {"Account.OpenChildGrowUp", R"({"result":{"vemiErrType":0}})"},
        {"Account.SetLogoutEnable", R"({"regResult":"LOGOUT_REG_OK"})"},
    };
    const auto answer = answers.find(ApiNameOf(request));
    return nxtestkit::Response::Ok(answer == answers.end() ? "{}" : answer->second);
}

int RequestsTo(const std::string& apiName) {
    int count = 0;
    for (const nxtestkit::Request& request : nxtestkit::SentRequests())
        count += ApiNameOf(request) == apiName;
    return count;
}

// One export called with fixed, valid arguments.
struct ExportCall {
    const char* name;
    const char* apiName;      // the API name of its request; null when it sends none
    int resultWhileStopping;  // from a broadcast while another thread runs Uninit
    std::function<int(std::string& output)> call;
};

void ProbeCallback(int type, const char* data, const char* data2);

const ExportCall kExports[] = {
    {"Init", nullptr, SDK_ERR_FAILED, [](std::string&) { return Init(); }},
    {"GetServiceStatus", nullptr, SDK_ERR_FAILED, [](std::string&) { return GetServiceStatus(); }},
    {"Uninit", nullptr, SDK_OK, [](std::string&) { return Uninit(); }},
    {"RegisterNotifyFunction", nullptr, SDK_OK,
     [](std::string&) { return RegisterNotifyFunction(ProbeCallback); }},
    {"SignIn", "Account.SignIn", SDK_ERR_FAILED,
     [](std::string&) { return SignIn("app", "scope", nullptr); }},
    {"AccountPickerSignIn", "Account.AccountPickerSignIn", SDK_ERR_FAILED,
     [](std::string&) { return AccountPickerSignIn("app", "scope", "{}"); }},
    {"SilentSignIn", "Account.SilentSignIn", SDK_ERR_FAILED,
     [](std::string&) { return SilentSignIn("", "scope", nullptr); }},
    {"IsAccountLoggedIn", "Account.HasAccountChanged", SDK_ERR_FAILED,
     [](std::string&) { return IsAccountLoggedIn(); }},
    {"HasAccountChanged", "Account.HasAccountChanged", SDK_ERR_FAILED,
     [](std::string&) { return HasAccountChanged("user42"); }},
    {"GetOAuthDomain", "Account.GetOAuthDomain", SDK_ERR_FAILED,
     [](std::string& output) {
         char buffer[64] = "untouched";
         const int result = GetOAuthDomain(buffer, sizeof buffer);
         output = buffer;
         return result;
     }},
    {"IsSupportAccount", "Account.IsSupportAccount", SDK_ERR_FAILED,
     [](std::string&) { return IsSupportAccount("DE"); }},
    {"OpenAccountCenter", "Account.AccountCenter", SDK_ERR_FAILED,
     [](std::string&) { return OpenAccountCenter(); }},
    {"OpenAccountCenterEx", "Account.AccountCenter", SDK_ERR_FAILED,
     [](std::string&) { return OpenAccountCenterEx(R"({"page":1})"); }},
    {"OpenRealNameInfo", "Account.OpenRealNameInfo", SDK_ERR_FAILED,
     [](std::string&) { return OpenRealNameInfo("app", "source"); }},
    {"OpenOOBELogin", "Account.OpenOOBELogin", SDK_ERR_FAILED, [](std::string&) { return OpenOOBELogin(); }},
    {"VerifyPassword", "Account.VerifyPassword", SDK_ERR_FAILED,
     [](std::string&) { return VerifyPassword(1); }},
    {"OpenChildGrowUp", "Account.OpenChildGrowUp", SDK_ERR_FAILED,
     [](std::string&) { return OpenChildGrowUp(); }},
    {"SetLogoutEnable", "Account.SetLogoutEnable", SDK_ERR_FAILED,
     [](std::string&) { return SetLogoutEnable("{}"); }},
};
constexpr int kExportCount = sizeof kExports / sizeof kExports[0];

// What the callback saw when it re-entered the library, once.
struct Probe {
    int type = 0;
    const ExportCall* exportCall = nullptr;
    std::function<void()> beforeCall;
    std::atomic<bool> armed{false};
    std::atomic<bool> entered{false};
    std::atomic<int> runs{0};
    int result = 0;
    std::string output;
    std::thread::id thread;
    nx::frame::LifecycleState state = nx::frame::LifecycleState::Stopped;  // when the callback re-entered
};
Probe* g_probe = nullptr;

void ProbeCallback(int type, const char* /*data*/, const char* /*data2*/) {
    Probe& probe = *g_probe;
    if (type != probe.type || !probe.armed.exchange(false)) return;
    probe.entered = true;
    if (probe.beforeCall) probe.beforeCall();
    probe.thread = std::this_thread::get_id();
    probe.state = nx::frame::TheContext().State();
    probe.result = probe.exportCall->call(probe.output);
    ++probe.runs;
}

// A notification whose callback re-enters the library.
struct Trigger {
    const char* name;
    int type;
    bool onBroadcastThread;
    const char* ownApiName;         // the API name of the requests the trigger itself sends, or null
    std::function<void()> prepare;  // on the test's thread, before the callback is armed
    std::function<void()> fire;     // on a thread of its own; checks its own outcome
};

// A broadcast of the account service with this body.
std::string AccountBroadcast(const reference::Json& body) {
    return reference::Json{{"header", {{"action", "com.lumora.qvs.accountBroadcast"}}}, {"body", body}}
        .dump();
}

std::string LoginStatusBroadcast() {
    return AccountBroadcast({{"messageId", 786434},
                             {"winSessionId", fake_platform::kSessionId},
                             {"errorCode", 0},
                             {"status", 1}});
}

void StartPendingSignIn() {
    nxtestkit::QueueResponse(nxtestkit::Response::Ok(kPendingAnswer));
    ASSERT_EQ(SDK_PENDING, SignIn("app", "scope", nullptr));
}

const Trigger kTriggers[] = {
    {"SignInAnswer", NOTIFY_SIGNED_IN, false, "Account.SignIn", [] {},
     [] {
         nxtestkit::QueueResponse(nxtestkit::Response::Ok(kAccessCodeAnswer));
         EXPECT_EQ(SDK_OK, SignIn("app", "scope", nullptr));
     }},
    {"OOBELoginAnswer", NOTIFY_OOBE_LOGIN_STATUS_1, false, "Account.OpenOOBELogin", [] {},
     [] {
         nxtestkit::QueueResponse(nxtestkit::Response::Ok(R"({"status":1})"));
         EXPECT_EQ(SDK_OK, OpenOOBELogin());
     }},
    {"AccountCenterClosed", NOTIFY_ACCOUNT_CENTER_CLOSED, true, nullptr, [] {},
     [] {
         EXPECT_TRUE(nxtestkit::DeliverBroadcast(
             AccountBroadcast({{"messageId", 6684691}, {"sdkProcessId", fake_platform::kProcessId}})));
     }},
    {"ResumedSignIn", NOTIFY_SIGNED_IN, true, "Account.SignIn", StartPendingSignIn,
     [] {
         nxtestkit::QueueResponse(nxtestkit::Response::Ok(kAccessCodeAnswer));
         EXPECT_TRUE(nxtestkit::DeliverBroadcast(LoginStatusBroadcast()));
     }},
    {"SignInPageClosed", NOTIFY_SIGN_IN_CLOSED, true, nullptr, StartPendingSignIn,
     [] {
         EXPECT_TRUE(nxtestkit::DeliverBroadcast(AccountBroadcast({{"messageId", 6684675}})));
     }},
};
constexpr int kTriggerCount = sizeof kTriggers / sizeof kTriggers[0];

class ReentrancyTest : public SdkTest {
protected:
    void SetUp() override {
        SdkTest::SetUp();
        g_probe = &probe_;
        InitLibrary();
        nxtestkit::SetResponder(Answer);
        ASSERT_EQ(SDK_OK, RegisterNotifyFunction(ProbeCallback));
    }

    void TearDown() override {
        SdkTest::TearDown();
        g_probe = nullptr;
    }

    void Arm(int type, const ExportCall& exportCall) {
        probe_.type = type;
        probe_.exportCall = &exportCall;
        probe_.armed = true;
    }

    // The export's own request was sent once more than the trigger's.
    static void ExpectNestedRequest(const ExportCall& exportCall, int before) {
        if (exportCall.apiName == nullptr) return;
        EXPECT_EQ(before + 1, RequestsTo(exportCall.apiName))
            << exportCall.name << " sent no request of its own";
    }

    // Uninit from the callback has stopped the library; every other export
    // has left it running.
    static void ExpectLibraryState(const ExportCall& exportCall) {
        const bool stopped = std::string(exportCall.name) == "Uninit";
        EXPECT_EQ(!stopped, nx::frame::TheContext().IsRunning());
        EXPECT_EQ(stopped ? 1 : 0, nxtestkit::UninitCount());
    }

    Probe probe_;
};

class ReentryFromCallbackTest : public ReentrancyTest,
                                public ::testing::WithParamInterface<std::tuple<int, int>> {};

class ReentryWhileStoppingTest : public ReentrancyTest, public ::testing::WithParamInterface<int> {};

}  // namespace

TEST_P(ReentryFromCallbackTest, ReturnsItsDocumentedResultOnTheDocumentedThreadWithoutDeadlock) {
    const Trigger& trigger = kTriggers[std::get<0>(GetParam())];
    const ExportCall& exportCall = kExports[std::get<1>(GetParam())];
    trigger.prepare();
    const int before = exportCall.apiName ? RequestsTo(exportCall.apiName) : 0;
    const int triggerOwn =
        trigger.ownApiName && exportCall.apiName && std::string(trigger.ownApiName) == exportCall.apiName;
    Arm(trigger.type, exportCall);

    const std::thread::id caller =
        RunBounded(std::string(trigger.name) + " with " + exportCall.name, trigger.fire);

    ASSERT_EQ(1, probe_.runs.load()) << "the callback did not re-enter";
    EXPECT_EQ(SDK_OK, probe_.result);
    if (trigger.onBroadcastThread) {
        EXPECT_NE(caller, probe_.thread);
        EXPECT_NE(std::this_thread::get_id(), probe_.thread);
    } else {
        EXPECT_EQ(caller, probe_.thread);
    }
    EXPECT_EQ(nx::frame::LifecycleState::Running, probe_.state);
    if (std::string(exportCall.name) == "GetOAuthDomain") {
        EXPECT_EQ(kDomain, probe_.output);
    }
    ExpectNestedRequest(exportCall, before + triggerOwn);
    ExpectLibraryState(exportCall);
}

INSTANTIATE_TEST_SUITE_P(EveryExport, ReentryFromCallbackTest,
                         ::testing::Combine(::testing::Range(0, kTriggerCount),
                                            ::testing::Range(0, kExportCount)),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& paramInfo) {
                             return std::string(kTriggers[std::get<0>(paramInfo.param)].name) + "_" +
                                    kExports[std::get<1>(paramInfo.param)].name;
                         });

// A broadcast callback that re-enters while another thread runs Uninit, which
// waits for that very broadcast: the call must come back at once instead of
// waiting for the stop to end.
TEST_P(ReentryWhileStoppingTest, ComesBackAtOnceWithItsDocumentedResult) {
    const ExportCall& exportCall = kExports[GetParam()];
    const int before = exportCall.apiName ? RequestsTo(exportCall.apiName) : 0;
    probe_.beforeCall = [] {
        WaitUntil("Uninit beginning the stop", [] { return !nx::frame::TheContext().IsRunning(); });
    };
    Arm(NOTIFY_ACCOUNT_CENTER_CLOSED, exportCall);

    nxtestkit::PostBroadcast(
        Broadcast({{"messageId", 6684691}, {"sdkProcessId", fake_platform::kProcessId}}));
    WaitUntil("the callback to start", [this] { return probe_.entered.load(); });
    int uninitResult = -100;
    RunBounded(std::string("Uninit while the callback calls ") + exportCall.name,
               [&uninitResult] { uninitResult = Uninit(); });
    RunBounded("the posted broadcast", [] { nxtestkit::WaitForBroadcasts(); });

    EXPECT_EQ(SDK_OK, uninitResult);
    ASSERT_EQ(1, probe_.runs.load());
    EXPECT_EQ(exportCall.resultWhileStopping, probe_.result);
    EXPECT_EQ(nx::frame::LifecycleState::Stopping, probe_.state);
    if (exportCall.apiName) {
        EXPECT_EQ(before, RequestsTo(exportCall.apiName)) << "nothing may be sent";
    }
    EXPECT_FALSE(nx::frame::TheContext().IsRunning());
    EXPECT_EQ(1, nxtestkit::UninitCount());
}

INSTANTIATE_TEST_SUITE_P(EveryExport, ReentryWhileStoppingTest, ::testing::Range(0, kExportCount),
                         [](const ::testing::TestParamInfo<int>& paramInfo) {
                             return kExports[paramInfo.param].name;
                         });
