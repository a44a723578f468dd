// The shipped library seen from an application: exports, entry point and the
// real process services, with the test kit as the base library.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "NxAccountSdk.h"
#include "nx_testkit.h"

#if defined(_WIN32)
#include <windows.h>
static std::uint32_t ThisProcessId() { return GetCurrentProcessId(); }
#else
#include <unistd.h>
static std::uint32_t ThisProcessId() { return static_cast<std::uint32_t>(getpid()); }
#endif

namespace {

// Loading runs the library's entry point before this program's own static
// initialisers.
const int g_logInitsAtLoad = nxtestkit::LogInitCount();

class AbiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Uninit comes before Reset so that whatever it adds to the kit's counts and logs is
        // wiped; LifecycleWithTheRealProcessServices expects counts of exactly 1.
        Uninit();
        nxtestkit::Reset();
    }
    void TearDown() override { Uninit(); }

    // Matches only at the start of a line: rfind with position 0 can succeed nowhere else. With no
    // lines logged the answer is false.
    static bool Logged(const std::string& prefix) {
        for (const nxtestkit::LogLine& line : nxtestkit::Logs()) {
            if (line.text.rfind(prefix, 0) == 0) return true;
        }
        return false;
    }
};

}  // namespace

// Compares the value captured at load, because SetUp has already reset the kit by the time this
// body runs.
TEST_F(AbiTest, EntryPointStartedTheBaseLog) { EXPECT_EQ(1, g_logInitsAtLoad); }

TEST_F(AbiTest, LifecycleWithTheRealProcessServices) {
    EXPECT_EQ(SDK_OK, Init());
    EXPECT_TRUE(nxtestkit::HasReceiver());
    // The prefix stops before the sid value, so only the process id from the operating system is
    // compared.
    EXPECT_TRUE(Logged("cur pid is " + std::to_string(ThisProcessId()) + ", win sid is "));
    EXPECT_EQ(SDK_OK, GetServiceStatus());
    EXPECT_EQ(SDK_OK, Uninit());
    EXPECT_FALSE(nxtestkit::HasReceiver());
    EXPECT_EQ(1, nxtestkit::InitCount());
    EXPECT_EQ(1, nxtestkit::UninitCount());
}

TEST_F(AbiTest, RefusedBaseInitReachesTheApplication) {
    nxtestkit::SetInitStatus(8);
    EXPECT_EQ(SDK_ERR_BASE_INIT, Init());
    nxtestkit::SetInitStatus(0);
    // Init is not called again: after the refused attempt, GetServiceStatus has to succeed by
    // itself once the base accepts.
    EXPECT_EQ(SDK_OK, GetServiceStatus());
}

TEST_F(AbiTest, BroadcastsReachTheRegisteredReceiver) {
    ASSERT_EQ(SDK_OK, Init());
    // Drops the lines from Init, so the matches below can come only from the broadcasts.
    nxtestkit::ClearLogs();
    ASSERT_TRUE(nxtestkit::DeliverBroadcast(
        R"({"header":{"action":"com.lumora.qvs.accountBroadcast"},"body":{"messageId":1}})"));
    EXPECT_TRUE(Logged("ignored msg id is 1(CallBack4Broadcast::CallBack:"));
    ASSERT_TRUE(nxtestkit::DeliverBroadcast(nullptr));
    EXPECT_TRUE(Logged("Error: broadcastMsg is not json!(CallBack4Broadcast::ParseMsg:"));
}

TEST_F(AbiTest, NotifyRegistrationAcrossTheBoundary) {
    EXPECT_EQ(SDK_ERR_INVALID_PARAM, RegisterNotifyFunction(nullptr));
    EXPECT_EQ(SDK_OK, RegisterNotifyFunction([](int, const char*, const char*) {}));
}
