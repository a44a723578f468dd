// Every export on several application threads at once, while the base
// library floods the receiver with broadcasts of every kind on threads of its
// own and another thread starts and stops the library over and over. The
// notify callback calls exports back from both kinds of thread. Nothing may
// crash, hang, race (the tsan preset runs this binary under
// ThreadSanitizer), come back undocumented or send a sign-in request of
// another kind than its export's. The run is bounded in time and
// in count and stops by itself; a watchdog stops the binary when it hangs.
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "NxAccountSdk.h"
#include "support/documented_values.h"
#include "support/fake_platform.h"
#include "support/reference_json.h"
#include "support/sdk_fixture.h"
#include "support/sign_in_helpers.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kTestName = "Stress.ExportsBroadcastsAndLifecycleAtOnce";
constexpr int kAppThreads = 4;
constexpr auto kRunTime = std::chrono::seconds(2);
constexpr int kMaxRounds = 50000;  // per application thread, one export a round
constexpr int kMaxBatches = 10000;
constexpr int kBatchSize = 8;  // broadcasts posted at once, each on a thread of the kit
constexpr int kMaxLifecycleCycles = 10000;
// How long the lifecycle thread leaves the library initialised each cycle, so
// that broadcasts reach it between the stops.
constexpr auto kInitialisedTime = std::chrono::microseconds(500);
// Far beyond the run time, also under ThreadSanitizer on a loaded machine.
constexpr auto kHangBound = std::chrono::seconds(120);

constexpr const char* kAccessCode = "stress-access-code";
constexpr const char* kDomain = "oauth.example.test";
constexpr int kServiceErrType = 31;  // passed through by VerifyPassword and OpenChildGrowUp
constexpr std::uint32_t kOtherProcess = 777;

std::mt19937& Random() {
    static std::atomic<unsigned> seeds{1};
    thread_local std::mt19937 random(seeds++);
    return random;
}

bool OneIn(int n) { return std::uniform_int_distribution<int>(1, n)(Random()) == 1; }

template <typename T, std::size_t N>
const T& Pick(const T (&values)[N]) {
    return values[std::uniform_int_distribution<std::size_t>(0, N - 1)(Random())];
}

// Faults seen on any thread, reported by the test's main thread at the end.
class Faults {
public:
    void Add(const std::string& fault) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (faults_.size() < 20) faults_.push_back(fault);
        ++count_;
    }
    std::vector<std::string> Take(int& count) {
        std::lock_guard<std::mutex> lock(mutex_);
        count = count_;
        return faults_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> faults_;
    int count_ = 0;
};

Faults g_faults;
std::atomic<long> g_exportCalls{0};
std::atomic<long> g_callbackCalls{0};  // exports called from inside the notify callback
std::atomic<long> g_notifications{0};
std::atomic<long> g_broadcasts{0};
std::atomic<long> g_lifecycleCycles{0};
std::array<std::atomic<long>, 15> g_notificationsByType{};  // index: type + 1

// Cleared for the final check, which must see the callback's own work only.
std::atomic<bool> g_callBackIntoLibrary{true};
thread_local bool t_applicationThread = false;
thread_local bool t_inCallback = false;
// The sign-in export running on this thread, if the innermost export is one:
// its own request must carry its API name and sign-in type.
thread_local const sign_in_test::Kind* t_signIn = nullptr;

void CheckResult(const char* name, int result, bool passesServiceErrType = false) {
    if (documented::IsResultCode(result)) return;
    if (passesServiceErrType && result == kServiceErrType) return;
    g_faults.Add(std::string(name) + " returned undocumented " + std::to_string(result));
}

// The account service's answer to any request: the members every operation
// reads, with values that take each operation down one of its roads, and
// now and then a failure of the base library or a body that is no JSON.
nxtestkit::Response Answer(const nxtestkit::Request& request) {
    if (t_signIn != nullptr && !sign_in_test::IsOfSignInType(request, *t_signIn)) {
        g_faults.Add(std::string(t_signIn->name) + " sent a request of another kind: " + request.header);
    }
    if (OneIn(12)) {
        const int errors[] = {907135017, 907135006, 5};
        return nxtestkit::Response::Error(Pick(errors));
    }
    if (OneIn(20)) return nxtestkit::Response::NoCallBack();
    if (OneIn(20)) return nxtestkit::Response::Ok("{not json");
    const int accountStates[] = {0, 0, 1, 3, 2, 4, 5, 6, 9};
    const char* const checkResults[] = {"01", "00", "1", "011", "001"};
    const char* const exMsgs[] = {"", R"({"nick":"n"})", "[1]"};
    const int statuses[] = {0, 1, 2};
    const int errTypes[] = {0, 0, kServiceErrType};
    const char* const regResults[] = {"LOGOUT_REG_OK", "LOGOUT_REG_NOTLOGIN", "other"};
    reference::Json body = {{"messageId", 6684673},         {"errorCode", Pick(accountStates)},
                            {"accessCode", kAccessCode},    {"checkResult", Pick(checkResults)},
                            {"oauthDomain", kDomain},       {"isSupport", OneIn(2) ? "Y" : "N"},
                            {"status", Pick(statuses)},     {"result", {{"vemiErrType", Pick(errTypes)}}},
                            {"regResult", Pick(regResults)}};
    const std::string exMsg = Pick(exMsgs);
    if (!exMsg.empty()) body["exMsg"] = exMsg;
    return nxtestkit::Response::Ok(body.dump());
}

std::uint32_t SomeProcess() { return OneIn(4) ? kOtherProcess : fake_platform::kProcessId; }

// A broadcast of the kind: one of the ten message ids the library routes,
// one it ignores, or one it refuses before routing.
std::string MakeBroadcast(int kind) {
    constexpr int kMessageIds[] = {786434,  6684673, 6684675, 6684683, 6684685,
                                   6684686, 6684687, 6684690, 6684691, 6684692};
    constexpr int kRouted = sizeof(kMessageIds) / sizeof(kMessageIds[0]);
    if (kind == kRouted + 1) return OneIn(2) ? "{\"header\":" : R"({"header":{"action":"other"},"body":{}})";
    reference::Json body = {{"messageId", kind < kRouted ? kMessageIds[kind] : 1}};
    const int loginTypes[] = {0, 1, 2};
    const int statuses[] = {1, 1, 3, 0, 2};
    const int errorCodes[] = {0, 0, 0, 7, 8, 5};
    body["sdkProcessId"] = SomeProcess();
    body["accountLoginType"] = Pick(loginTypes);
    body["winSessionId"] = OneIn(5) ? 2u : fake_platform::kSessionId;
    body["errorCode"] = Pick(errorCodes);
    body["status"] = Pick(statuses);
    body["authStatus"] = Pick(statuses);
    body["accessCode"] = kAccessCode;
    if (OneIn(2)) body["exMsg"] = R"({"nick":"n"})";
    if (OneIn(2)) body["message"] = {{"verified", OneIn(2)}};
    if (OneIn(8)) body.erase("sdkProcessId");
    reference::Json message = {{"header", {{"action", "com.lumora.qvs.accountBroadcast"}}}, {"body", body}};
    if (OneIn(2)) message["body"] = body.dump();
    return message.dump();
}
constexpr int kBroadcastKinds = 12;

int SignInWithSomeArguments(int (*signIn)(const char*, const char*, const char*)) {
    static const std::string tooLong(50, 'a');
    const char* const appIds[] = {"stress-app", "", tooLong.c_str()};
    const char* const extendedParams[] = {nullptr, "", R"({"x":1})", "[1]", "not json"};
    return signIn(Pick(appIds), OneIn(10) ? nullptr : "scope", Pick(extendedParams));
}

int GetOAuthDomainIntoABuffer() {
    char buffer[32];
    std::memset(buffer, 'x', sizeof buffer);
    const int lengths[] = {32, 32, 4, 0};
    const int result = GetOAuthDomain(buffer, Pick(lengths));
    if (result == SDK_OK && std::strcmp(buffer, kDomain) != 0) {
        g_faults.Add("GetOAuthDomain returned 0 without the domain in the buffer");
    }
    return result;
}

void OnNotification(int type, const char* data, const char* data2);

struct Export {
    const char* name;
    int (*call)();
    bool passesServiceErrType;
    const sign_in_test::Kind* signIn = nullptr;
};

// Every export, with arguments chosen anew on each call.
const Export kExports[] = {
    {"Init", [] { return Init(); }, false},
    {"Uninit", [] { return Uninit(); }, false},
    {"GetServiceStatus", [] { return GetServiceStatus(); }, false},
    {"RegisterNotifyFunction", [] { return RegisterNotifyFunction(OneIn(8) ? nullptr : OnNotification); },
     false},
    {"SignIn", [] { return SignInWithSomeArguments(SignIn); }, false, &sign_in_test::kSignIn},
    {"AccountPickerSignIn", [] { return SignInWithSomeArguments(AccountPickerSignIn); }, false,
     &sign_in_test::kAccountPicker},
    {"SilentSignIn", [] { return SignInWithSomeArguments(SilentSignIn); }, false, &sign_in_test::kSilent},
    {"IsAccountLoggedIn", [] { return IsAccountLoggedIn(); }, false},
    {"HasAccountChanged",
     [] {
         const char* const userIds[] = {"user42", "bad-id", "", nullptr};
         return HasAccountChanged(Pick(userIds));
     },
     false},
    {"GetOAuthDomain", GetOAuthDomainIntoABuffer, false},
    {"IsSupportAccount",
     [] {
         const char* const codes[] = {"CN", "usa", "x", nullptr};
         return IsSupportAccount(Pick(codes));
     },
     false},
    {"OpenAccountCenter", [] { return OpenAccountCenter(); }, false},
    {"OpenAccountCenterEx",
     [] {
         const char* const params[] = {nullptr, "", R"({"page":"safety"})", "not json"};
         return OpenAccountCenterEx(Pick(params));
     },
     false},
    {"OpenRealNameInfo", [] { return OpenRealNameInfo("stress-app", OneIn(8) ? nullptr : "source"); }, false},
    {"OpenOOBELogin", [] { return OpenOOBELogin(); }, false},
    {"VerifyPassword",
     [] {
         const int types[] = {0, 1, 2};
         return VerifyPassword(Pick(types));
     },
     true},
    {"OpenChildGrowUp", [] { return OpenChildGrowUp(); }, true},
    {"SetLogoutEnable",
     [] {
         const char* const params[] = {R"({"name":"n","description":"d"})", "null", "[1]", nullptr};
         return SetLogoutEnable(Pick(params));
     },
     false},
};
constexpr int kExportCount = sizeof(kExports) / sizeof(kExports[0]);
std::array<std::atomic<long>, kExportCount> g_callsByExport{};

void CallExport(int index) {
    const Export& entry = kExports[index];
    const sign_in_test::Kind* const outer = std::exchange(t_signIn, entry.signIn);
    const int result = entry.call();
    t_signIn = outer;
    CheckResult(entry.name, result, entry.passesServiceErrType);
    ++g_callsByExport[index];
    ++g_exportCalls;
}

// Any export, Uninit included, also from a notification of a resumed sign-in
// while other broadcasts wait for it to end.
void CallBackIntoTheLibrary() {
    const int index = std::uniform_int_distribution<int>(0, kExportCount - 1)(Random());
    t_inCallback = true;
    CallExport(index);
    t_inCallback = false;
    ++g_callbackCalls;
}

void OnNotification(int type, const char* data, const char* data2) {
    ++g_notifications;
    if (!documented::IsNotificationType(type)) {
        g_faults.Add("undocumented notification type " + std::to_string(type));
        return;
    }
    ++g_notificationsByType[type + 1];
    if (const char* fault = documented::PayloadFault(type, data, data2)) {
        g_faults.Add("notification " + std::to_string(type) + ": " + fault);
    }
    if (data != nullptr && std::strcmp(data, kAccessCode) != 0) {
        g_faults.Add(std::string("notification 1 with the access code ") + data);
    }
    if (g_callBackIntoLibrary && !t_inCallback && OneIn(t_applicationThread ? 16 : 4)) {
        CallBackIntoTheLibrary();
    }
}

// Stops the binary when the run has not ended long after it should have: a
// hang here is a deadlock, and the test cannot be failed any other way.
class Watchdog {
public:
    Watchdog() : thread_([this] { Watch(); }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        ended_.notify_all();
        thread_.join();
    }

private:
    void Watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (ended_.wait_for(lock, kHangBound, [this] { return done_; })) return;
        std::fprintf(stderr,
                     "%s: not finished after %lld s, a deadlock (export calls %ld, broadcasts %ld, "
                     "lifecycle cycles %ld)\n",
                     kTestName, static_cast<long long>(kHangBound.count()), g_exportCalls.load(),
                     g_broadcasts.load(), g_lifecycleCycles.load());
        std::fflush(stderr);
        std::abort();
    }

    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::thread thread_;
};

class Stress : public SdkTest {
protected:
    void SetUp() override {
        SdkTest::SetUp();
        nxtestkit::SetKeepLogs(false);
        nxtestkit::SetResponder(Answer);
        ASSERT_EQ(SDK_OK, RegisterNotifyFunction(OnNotification));
    }
};

bool TimeLeft(Clock::time_point end) { return Clock::now() < end; }

void RunApplicationThread(int thread, Clock::time_point end) {
    t_applicationThread = true;
    for (int round = 0; round < kMaxRounds && TimeLeft(end); ++round) {
        // Each thread starts elsewhere in the table and walks all of it.
        CallExport((round + thread * 5) % kExportCount);
    }
}

void FloodBroadcasts(Clock::time_point end) {
    for (int batch = 0; batch < kMaxBatches && TimeLeft(end); ++batch) {
        for (int i = 0; i < kBatchSize; ++i) {
            nxtestkit::PostBroadcast(MakeBroadcast((batch * kBatchSize + i) % kBroadcastKinds));
        }
        g_broadcasts += kBatchSize;
        nxtestkit::WaitForBroadcasts();
    }
}

void CycleLifecycle(Clock::time_point end) {
    for (int cycle = 0; cycle < kMaxLifecycleCycles && TimeLeft(end); ++cycle) {
        CheckResult("Init", Init());
        std::this_thread::sleep_for(kInitialisedTime);
        CheckResult("Uninit", Uninit());
        ++g_lifecycleCycles;
    }
}

}  // namespace

TEST_F(Stress, ExportsBroadcastsAndLifecycleAtOnce) {
    const Clock::time_point start = Clock::now();
    const Clock::time_point end = start + kRunTime;
    {
        Watchdog watchdog;
        std::vector<std::thread> threads;
        for (int thread = 0; thread < kAppThreads; ++thread)
            threads.emplace_back(RunApplicationThread, thread, end);
        threads.emplace_back(FloodBroadcasts, end);
        threads.emplace_back(CycleLifecycle, end);
        for (std::thread& thread : threads) thread.join();
        nxtestkit::WaitForBroadcasts();
        Uninit();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    int faultCount = 0;
    for (const std::string& fault : g_faults.Take(faultCount)) ADD_FAILURE() << fault;
    EXPECT_EQ(0, faultCount);
    for (int index = 0; index < kExportCount; ++index) {
        EXPECT_GT(g_callsByExport[index].load(), 0) << kExports[index].name << " was never called";
    }
    EXPECT_GT(g_lifecycleCycles.load(), 0);
    EXPECT_GT(g_callbackCalls.load(), 0) << "no export was called from inside the callback";
    EXPECT_GT(g_notificationsByType[NOTIFY_SIGNED_IN + 1].load(), 0);
    EXPECT_GT(g_notificationsByType[NOTIFY_PWD_VERIFY_RESULT + 1].load(), 0);
    std::printf(
        "stress: %d application threads, 1 broadcast thread (%d at a time), 1 lifecycle thread; "
        "%ld export calls (%ld from the callback), %ld broadcasts, %ld notifications, "
        "%ld Init/Uninit cycles in %.1f s\n",
        kAppThreads, kBatchSize, g_exportCalls.load(), g_callbackCalls.load(), g_broadcasts.load(),
        g_notifications.load(), g_lifecycleCycles.load(), seconds);

    // The library is as good as new afterwards.
    g_callBackIntoLibrary = false;
    nxtestkit::SetResponder({});
    nxtestkit::QueueResponse(nxtestkit::Response::Ok(
        reference::Json{{"messageId", 6684673}, {"errorCode", 0}, {"accessCode", kAccessCode}}.dump()));
    const long before = g_notificationsByType[NOTIFY_SIGNED_IN + 1].load();
    ASSERT_EQ(SDK_OK, RegisterNotifyFunction(OnNotification));
    EXPECT_EQ(SDK_OK, SignIn("stress-app", "scope", nullptr));
    EXPECT_EQ(before + 1, g_notificationsByType[NOTIFY_SIGNED_IN + 1].load());
}
