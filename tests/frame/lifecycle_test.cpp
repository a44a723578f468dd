/*
 * Drives initialisation and release and checks the state they share: the recorded process and
 * session ids, the initialised flag, the broadcast receiver, and the test kit's counts of base
 * library calls. The log serves as the trace of control flow, so tests compare whole sequences of
 * lines and thereby fix the order of steps as well as the results. Failures are injected through
 * the fake platform (ids) or the kit (base init status). The last test runs both operations from
 * several threads and checks only how the pieces of state relate.
 */
#include "NxAccountSdk.h"
#include "broadcast/callback4broadcast.h"
#include "frame/sdk_state.h"
#include "support/fake_platform.h"
#include "support/sdk_fixture.h"

namespace {

using LifecycleTest = SdkTest;

// The lines of one successful initialisation, without the "enter" of Init itself, because
// GetServiceStatus produces exactly these and no line of its own. Their order shows that the
// receiver is constructed before the base library is called. The ids in the third line must agree
// with the constants in fake_platform.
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
    // Read beforehand and compared as a difference, so the check does not depend on what the
    // counter held before this test.
    const int logInits = nxtestkit::LogInitCount();
    EXPECT_EQ(SDK_OK, Init());

    std::vector<Line> expected = {{'I', "enter", "Init"}};
    expected.insert(expected.end(), kInitLines.begin(), kInitLines.end());
    EXPECT_EQ(expected, Logs());
    EXPECT_EQ(fake_platform::kProcessId, g_curProcessId);
    EXPECT_EQ(fake_platform::kSessionId, g_winSessionId);
    EXPECT_TRUE(g_initialized);
    ASSERT_NE(nullptr, g_broadcastReceiver);
    EXPECT_EQ(fake_platform::kProcessId, g_broadcastReceiver->ProcessId());
    EXPECT_EQ(1, nxtestkit::InitCount());
    EXPECT_EQ(1, nxtestkit::RegisterCount());
    EXPECT_EQ(logInits + 1, nxtestkit::LogInitCount());
    EXPECT_TRUE(nxtestkit::HasReceiver());
}

TEST_F(LifecycleTest, SecondInitOnlyLogsEnter) {
    InitLibrary();
    // The log comparison relies on InitLibrary leaving the log empty; the single counted base init
    // is the one InitLibrary made.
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

// A second Uninit still returns SDK_OK: it finds nothing initialised, warns, and leaves the base
// library's release count at 1.
TEST_F(LifecycleTest, UninitTwiceReleasesOnceAndWarnsTheSecondTime) {
    InitLibrary();
    EXPECT_EQ(SDK_OK, Uninit());
    EXPECT_EQ((std::vector<Line>{{'I', "enter", "Uninit"}, {'I', "exit", "Uninit"}}), Logs());
    EXPECT_FALSE(g_initialized);
    EXPECT_EQ(nullptr, g_broadcastReceiver);
    EXPECT_FALSE(nxtestkit::HasReceiver());
    ClearLogs();
    EXPECT_EQ(SDK_OK, Uninit());
    EXPECT_EQ((std::vector<Line>{{'I', "enter", "Uninit"}, {'W', "already uninit", "Uninit"}}), Logs());
    EXPECT_EQ(1, nxtestkit::UninitCount());
}

TEST_F(LifecycleTest, InitAgainAfterUninitMakesANewReceiver) {
    InitLibrary();
    ASSERT_EQ(SDK_OK, Uninit());
    EXPECT_EQ(SDK_OK, Init());
    // The counters run on across Uninit: one init and one registration from InitLibrary, one of
    // each from the Init above.
    EXPECT_EQ(2, nxtestkit::InitCount());
    EXPECT_EQ(2, nxtestkit::RegisterCount());
    EXPECT_TRUE(nxtestkit::HasReceiver());
}

TEST_F(LifecycleTest, RefusedBaseInitMapsItsStatusAndCleansUp) {
    // Status 8 has a result of its own, while 5 and -1 both end as the general failure.
    const std::pair<int, int> rows[] = {{8, SDK_ERR_BASE_INIT}, {5, SDK_ERR_FAILED}, {-1, SDK_ERR_FAILED}};
    for (const auto& [status, result] : rows) {
        nxtestkit::Reset();
        nxtestkit::SetInitStatus(status);
        EXPECT_EQ(result, Init()) << "status " << status;
        const std::string code = std::to_string(result);
        // InitSdk cleans up through Uninit. As the initialised flag was never set, Uninit only
        // warns, which is why the release count below stays 0.
        const std::vector<Line> tail = {
            {'E', "Initialize BaseSDK failed, BaseSDK's error is " + std::to_string(status), "InitBaseSdk"},
            {'E', "init base sdk ret is " + code, "InitSdk"},
            {'I', "enter", "Uninit"},
            {'W', "already uninit", "Uninit"},
        };
        const std::vector<Line> logs = Logs();
        // Must stop the test when it fails: with fewer lines, the subtraction below would go
        // before the start of the vector.
        ASSERT_GE(logs.size(), tail.size());
        EXPECT_EQ(tail, std::vector<Line>(logs.end() - tail.size(), logs.end())) << "status " << status;
        EXPECT_FALSE(g_initialized);
        EXPECT_EQ(nullptr, g_broadcastReceiver);
        EXPECT_EQ(0, nxtestkit::RegisterCount());
        EXPECT_EQ(0, nxtestkit::UninitCount());
    }
    // A refusal leaves nothing behind that blocks a later attempt. The one registration counted is
    // from this Init, since the last row began with a reset and registered nothing.
    nxtestkit::SetInitStatus(0);
    EXPECT_EQ(SDK_OK, Init());
    EXPECT_EQ(1, nxtestkit::RegisterCount());
}

// Process id 0 counts as a failure and is checked before the receiver is built, so neither a
// receiver nor a base init follows.
TEST_F(LifecycleTest, ProcessIdZeroFailsBeforeAnythingIsCreated) {
    fake_platform::SetProcessId(0);
    EXPECT_EQ(SDK_ERR_INIT, Init());
    EXPECT_EQ((std::vector<Line>{{'I', "enter", "Init"}, {'I', "enter", "InitSdk"}, {'E', "cur pid is 0", "InitSdk"}}),
              Logs());
    EXPECT_EQ(nullptr, g_broadcastReceiver);
    EXPECT_EQ(0, nxtestkit::InitCount());
}

TEST_F(LifecycleTest, MissingSessionIdFails) {
    InitLibrary();  // records session id 1
    ASSERT_EQ(SDK_OK, Uninit());
    ClearLogs();
    fake_platform::SetSessionId(std::nullopt);
    EXPECT_EQ(SDK_ERR_INIT, GetServiceStatus());
    // The failed lookup leaves the recorded session id alone, so the error line shows the 1 from
    // the earlier initialisation. Without that first InitLibrary the number would not be known
    // here.
    EXPECT_EQ((std::vector<Line>{{'I', "enter", "InitSdk"}, {'E', "win sid is 1", "InitSdk"}}), Logs());
    EXPECT_EQ(nullptr, g_broadcastReceiver);
    EXPECT_EQ(1, nxtestkit::InitCount());
}

TEST_F(LifecycleTest, ReceiverAlreadyThereIsReusedWithoutInitialisingAgain) {
    g_broadcastReceiver.reset(new CallBack4Broadcast(1, 1));
    EXPECT_EQ(SDK_OK, InitBaseSdk());
    // Filtered by function, because the constructor call above writes a line of its own. There is
    // no "exit" line: InitBaseSdk returns right after the warning.
    EXPECT_EQ((std::vector<Line>{{'I', "enter", "InitBaseSdk"},
                                 {'W', "broad cast callback is already exist", "InitBaseSdk"}}),
              LogsOf("InitBaseSdk"));
    EXPECT_EQ(0, nxtestkit::InitCount());
    g_broadcastReceiver.reset();
}

TEST_F(LifecycleTest, ConcurrentInitAndUninitLeaveAConsistentState) {
    std::vector<std::thread> threads;
    // Threads 0 and 2 call Init, 1 and 3 call Uninit. Which call comes last is open, so the checks
    // below hold for either final state: each base init has been matched by a release, except one
    // if the library ends up initialised.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i) (t % 2 == 0) ? Init() : Uninit();
        });
    }
    // All threads must have ended before the receiver pointer is read below.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(g_initialized.load(), g_broadcastReceiver != nullptr);
    EXPECT_EQ(g_initialized.load(), nxtestkit::HasReceiver());
    EXPECT_EQ(nxtestkit::InitCount() - nxtestkit::UninitCount(), g_initialized ? 1 : 0);
}
