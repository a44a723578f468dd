#include "api/lifecycle.h"

#include <chrono>
#include <future>

#include "NxAccountSdk.h"
#include "broadcast/receiver.h"
#include "frame/context.h"
#include "support/fake_platform.h"
#include "support/sdk_fixture.h"

namespace {

using LifecycleTest = SdkTest;

const BaseSDKBroadcastCallBack* Receiver() { return nx::frame::TheContext().ReceiverSlot().get(); }

// What a first start logs, without the line of the export that caused it: Init writes its own
// "enter" before these, GetServiceStatus writes none. The ids 4242 and 1 come from the fake
// platform.
const std::vector<Line> kInitLines = {
    {'I', "enter", "InitSdk"},
    {'I', "enter", "InitBaseSdk"},
    {'I', "cur pid is 4242, win sid is 1", "CallBack4Broadcast::CallBack4Broadcast"},
    {'I', "call base sdk init and regist callback", "InitBaseSdk"},
    {'I', "exit", "InitBaseSdk"},
    {'I', "exit", "InitSdk"},
};

}  // namespace

TEST_F(LifecycleTest, InitRecordsTheProcessAndRegistersTheReceiver) {
    const int logInits = nxtestkit::LogInitCount();
    EXPECT_EQ(SDK_OK, Init());

    std::vector<Line> expected = {{'I', "enter", "Init"}};
    expected.insert(expected.end(), kInitLines.begin(), kInitLines.end());
    EXPECT_EQ(expected, Logs());
    EXPECT_EQ(fake_platform::kProcessId, nx::frame::TheContext().ProcessId());
    EXPECT_EQ(fake_platform::kSessionId, nx::frame::TheContext().SessionId());
    EXPECT_TRUE(nx::frame::TheContext().IsRunning());
    EXPECT_NE(nullptr, Receiver());
    EXPECT_EQ(1, nxtestkit::InitCount());
    EXPECT_EQ(1, nxtestkit::RegisterCount());
    EXPECT_EQ(logInits + 1, nxtestkit::LogInitCount());
    EXPECT_TRUE(nxtestkit::HasReceiver());
}

// The expected log holds the second call alone, so it relies on InitLibrary leaving the log empty.
TEST_F(LifecycleTest, SecondInitOnlyLogsEnter) {
    InitLibrary();
    EXPECT_EQ(SDK_OK, Init());
    EXPECT_EQ((std::vector<Line>{{'I', "enter", "Init"}}), Logs());
    EXPECT_EQ(1, nxtestkit::InitCount());
}

TEST_F(LifecycleTest, GetServiceStatusInitialisesOnceAndThenLogsNothing) {
    EXPECT_EQ(SDK_OK, GetServiceStatus());
    EXPECT_EQ(kInitLines, Logs());
    ClearLogs();
    EXPECT_EQ(SDK_OK, GetServiceStatus());
    EXPECT_TRUE(Logs().empty());
    EXPECT_EQ(1, nxtestkit::InitCount());
}

TEST_F(LifecycleTest, UninitTwiceReleasesOnceAndWarnsTheSecondTime) {
    InitLibrary();
    EXPECT_EQ(SDK_OK, Uninit());
    EXPECT_EQ((std::vector<Line>{{'I', "enter", "Uninit"}, {'I', "exit", "Uninit"}}), Logs());
    EXPECT_FALSE(nx::frame::TheContext().IsRunning());
    EXPECT_EQ(nullptr, Receiver());
    EXPECT_FALSE(nxtestkit::HasReceiver());
    ClearLogs();
    EXPECT_EQ(SDK_OK, Uninit());
    EXPECT_EQ((std::vector<Line>{{'I', "enter", "Uninit"}, {'W', "already uninit", "Uninit"}}), Logs());
    EXPECT_EQ(1, nxtestkit::UninitCount());
}

// The counters run on across the stop, so 2 means one initialisation and one registration for each
// start.
TEST_F(LifecycleTest, InitAgainAfterUninitMakesANewReceiver) {
    InitLibrary();
    ASSERT_EQ(SDK_OK, Uninit());
    EXPECT_EQ(SDK_OK, Init());
    EXPECT_EQ(2, nxtestkit::InitCount());
    EXPECT_EQ(2, nxtestkit::RegisterCount());
    EXPECT_TRUE(nxtestkit::HasReceiver());
}

TEST_F(LifecycleTest, RefusedBaseInitMapsItsStatusAndCleansUp) {
    const std::pair<int, int> rows[] = {{8, SDK_ERR_BASE_INIT}, {5, SDK_ERR_FAILED}, {-1, SDK_ERR_FAILED}};
    for (const auto& [status, result] : rows) {
        nxtestkit::Reset();
        nxtestkit::SetInitStatus(status);
        EXPECT_EQ(result, Init()) << "status " << status;
        const std::string code = std::to_string(result);
        const std::vector<Line> tail = {
            {'E', "Initialize BaseSDK failed, BaseSDK's error is " + std::to_string(status), "InitBaseSdk"},
            {'E', "init base sdk ret is " + code, "InitSdk"},
            {'I', "enter", "Uninit"},
            {'W', "already uninit", "Uninit"},
        };
        const std::vector<Line> logs = Logs();
        ASSERT_GE(logs.size(), tail.size());
        EXPECT_EQ(tail, std::vector<Line>(logs.end() - tail.size(), logs.end())) << "status " << status;
        EXPECT_FALSE(nx::frame::TheContext().IsRunning());
        EXPECT_EQ(nullptr, Receiver());
        EXPECT_EQ(0, nxtestkit::RegisterCount());
        EXPECT_EQ(0, nxtestkit::UninitCount());
    }
    nxtestkit::SetInitStatus(0);
    EXPECT_EQ(SDK_OK, Init());
    EXPECT_EQ(1, nxtestkit::RegisterCount());
}

TEST_F(LifecycleTest, ProcessIdZeroFailsBeforeAnythingIsCreated) {
    fake_platform::SetProcessId(0);
    EXPECT_EQ(SDK_ERR_INIT, Init());
    EXPECT_EQ((std::vector<Line>{
                  {'I', "enter", "Init"}, {'I', "enter", "InitSdk"}, {'E', "cur pid is 0", "InitSdk"}}),
              Logs());
    EXPECT_EQ(nullptr, Receiver());
    EXPECT_EQ(0, nxtestkit::InitCount());
}

TEST_F(LifecycleTest, MissingSessionIdFails) {
    InitLibrary();  // records session id 1
    ASSERT_EQ(SDK_OK, Uninit());
    ClearLogs();
    fake_platform::SetSessionId(std::nullopt);
    // The error line says "win sid is 1" although no session id can be read now: 1 is the id
    // recorded by the first start.
    EXPECT_EQ(SDK_ERR_INIT, GetServiceStatus());
    EXPECT_EQ((std::vector<Line>{{'I', "enter", "InitSdk"}, {'E', "win sid is 1", "InitSdk"}}), Logs());
    EXPECT_EQ(nullptr, Receiver());
    EXPECT_EQ(1, nxtestkit::InitCount());
}

TEST_F(LifecycleTest, ReceiverAlreadyThereIsReusedWithoutInitialisingAgain) {
    nx::frame::TheContext().ReceiverSlot() = nx::frame::Context::Receiver(
        new nx::broadcast::BroadcastReceiver(1, 1),
        [](BaseSDKBroadcastCallBack* r) { delete static_cast<nx::broadcast::BroadcastReceiver*>(r); });
    EXPECT_EQ(SDK_OK, nx::api::InitBaseSdk());
    EXPECT_EQ((std::vector<Line>{{'I', "enter", "InitBaseSdk"},
                                 {'W', "broad cast callback is already exist", "InitBaseSdk"}}),
              LogsOf("InitBaseSdk"));
    EXPECT_EQ(0, nxtestkit::InitCount());
    nx::frame::TheContext().ReceiverSlot().reset();
}

TEST_F(LifecycleTest, ConcurrentInitAndUninitLeaveAConsistentState) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i) (t % 2 == 0) ? Init() : Uninit();
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(nx::frame::TheContext().IsRunning(), Receiver() != nullptr);
    EXPECT_EQ(nx::frame::TheContext().IsRunning(), nxtestkit::HasReceiver());
    EXPECT_EQ(nxtestkit::InitCount() - nxtestkit::UninitCount(), nx::frame::TheContext().IsRunning() ? 1 : 0);
}

namespace {

// A notify callback that holds the broadcast thread until released, then
// calls an export that needs the library initialised.
struct HeldBroadcast {
    // Used in this order: the callback reports that it has entered, the test lets it go on, the
    // callback hands back what the export returned.
    std::promise<void> entered;
    std::promise<void> release;
    std::promise<int> resultInside;
};
// The notify function takes no user pointer, so it finds its state here. It must be set before the
// broadcast and may be cleared only after the callback has ended.
HeldBroadcast* g_held = nullptr;

void HoldOnAccountCenterClosed(int type, const char*, const char*) {
    // Other notifications must pass by, because setting a promise a second time throws.
    if (type != NOTIFY_ACCOUNT_CENTER_CLOSED || g_held == nullptr) return;
    g_held->entered.set_value();
    // Bounded, so that a test that stops early does not hold the broadcast thread for good.
    g_held->release.get_future().wait_for(std::chrono::seconds(10));
    // The library is being stopped: this must neither wait for Uninit nor
    // start the library again.
    g_held->resultInside.set_value(IsAccountLoggedIn());
}

template <typename T>
bool ReadyWithin(std::future<T>& future, int seconds) {
    // A deferred task would never count as ready here, which is why the callers ask for
    // std::launch::async.
    return future.wait_for(std::chrono::seconds(seconds)) == std::future_status::ready;
}

}  // namespace

TEST_F(LifecycleTest, UninitWaitsForTheBroadcastInFlightBeforeDestroyingTheReceiver) {
    InitLibrary();
    HeldBroadcast held;
    g_held = &held;
    ASSERT_EQ(SDK_OK, RegisterNotifyFunction(HoldOnAccountCenterClosed));
    nxtestkit::PostBroadcast(
        Broadcast({{"messageId", 6684691}, {"sdkProcessId", fake_platform::kProcessId}}));
    std::future<void> entered = held.entered.get_future();
    ASSERT_TRUE(ReadyWithin(entered, 10));

    std::future<int> uninit = std::async(std::launch::async, [] { return Uninit(); });
    for (int i = 0; i < 1000 && nxtestkit::UninitCount() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(1, nxtestkit::UninitCount());
    EXPECT_NE(nullptr, Receiver()) << "receiver destroyed while a broadcast was in flight";
    held.release.set_value();

    std::future<int> inside = held.resultInside.get_future();
    ASSERT_TRUE(ReadyWithin(inside, 10)) << "export inside the broadcast deadlocked against Uninit";
    EXPECT_EQ(SDK_ERR_FAILED, inside.get());
    ASSERT_TRUE(ReadyWithin(uninit, 10)) << "Uninit deadlocked";
    EXPECT_EQ(SDK_OK, uninit.get());
    nxtestkit::WaitForBroadcasts();
    g_held = nullptr;
    EXPECT_EQ(nullptr, Receiver());
    EXPECT_EQ(1, nxtestkit::InitCount());
}

TEST_F(LifecycleTest, UninitFromInsideABroadcastStopsTheLibrary) {
    InitLibrary();
    ASSERT_EQ(SDK_OK, RegisterNotifyFunction([](int type, const char*, const char*) {
                  if (type == NOTIFY_ACCOUNT_CENTER_CLOSED) Uninit();
              }));
    std::future<bool> delivered = std::async(std::launch::async, [] {
        return nxtestkit::DeliverBroadcast(
            Broadcast({{"messageId", 6684691}, {"sdkProcessId", fake_platform::kProcessId}}));
    });
    ASSERT_TRUE(ReadyWithin(delivered, 10)) << "Uninit inside a broadcast deadlocked";
    EXPECT_TRUE(delivered.get());
    EXPECT_FALSE(nx::frame::TheContext().IsRunning());
    EXPECT_EQ(nullptr, Receiver());
    EXPECT_FALSE(nxtestkit::HasReceiver());
}
