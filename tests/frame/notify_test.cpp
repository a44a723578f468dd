#include "frame/notify.h"

#include "NxAccountSdk.h"
#include "support/sdk_fixture.h"

namespace {

// Globals, because the callback is a plain function pointer and cannot carry state.
int g_firstCalls = 0;
int g_secondCalls = 0;
void First(int, const char*, const char*) { ++g_firstCalls; }
void Second(int, const char*, const char*) { ++g_secondCalls; }

class NotifyTest : public SdkTest {
protected:
    void SetUp() override {
        SdkTest::SetUp();
        // The counters outlive a test, so each test has to start them from zero.
        g_firstCalls = g_secondCalls = 0;
    }
};

}  // namespace

TEST_F(NotifyTest, RegisteringNullIsRefusedAndKeepsTheEarlierCallback) {
    ASSERT_EQ(SDK_OK, RegisterNotifyFunction(First));
    ClearLogs();
    EXPECT_EQ(SDK_ERR_INVALID_PARAM, RegisterNotifyFunction(nullptr));
    EXPECT_EQ((std::vector<Line>{{'I', "enter", "RegisterNotifyFunction"},
                                 {'W', "invalid parameter", "RegisterNotifyFunction"}}),
              Logs());
    nx::frame::NotifyApplication(11, nullptr, nullptr);
    EXPECT_EQ(1, g_firstCalls);
}

TEST_F(NotifyTest, OnlyTheLatestCallbackIsCalled) {
    ASSERT_EQ(SDK_OK, RegisterNotifyFunction(First));
    ASSERT_EQ(SDK_OK, RegisterNotifyFunction(Second));
    nx::frame::NotifyApplication(1, "code", "null");
    EXPECT_EQ(0, g_firstCalls);
    EXPECT_EQ(1, g_secondCalls);
}

TEST_F(NotifyTest, PassesTypeAndTextsExactlyAndLogsTheType) {
    RegisterRecorder();
    ClearLogs();
    nx::frame::NotifyApplication(-1, nullptr, "");
    nx::frame::NotifyApplication(1, "abc", nullptr);
    const std::vector<Notification> calls = Notifications();
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ(-1, calls[0].type);
    EXPECT_FALSE(calls[0].data);
    EXPECT_EQ("", calls[0].data2.value_or("<null>"));
    EXPECT_EQ("abc", calls[1].data.value_or("<null>"));
    EXPECT_FALSE(calls[1].data2);
    EXPECT_EQ(std::this_thread::get_id(), calls[0].thread);
    const std::vector<Line> expected = {{'I', "enter", "VemiSdkHelper::NotifyCaller"},
                                        {'I', "type is -1", "VemiSdkHelper::NotifyCaller"},
                                        {'I', "exit", "VemiSdkHelper::NotifyCaller"}};
    const std::vector<Line> logs = Logs();
    ASSERT_EQ(6u, logs.size());
    EXPECT_EQ(expected, std::vector<Line>(logs.begin(), logs.begin() + 3));
}

TEST_F(NotifyTest, WithoutCallbackOnlyWarns) {
    nx::frame::NotifyApplication(2, nullptr, nullptr);
    EXPECT_EQ((std::vector<Line>{{'I', "enter", "VemiSdkHelper::NotifyCaller"},
                                 {'W', "notify callback is nul", "VemiSdkHelper::NotifyCaller"}}),
              Logs());
}

TEST_F(NotifyTest, RegistrationNeedsNoInitAndSurvivesUninit) {
    EXPECT_EQ(SDK_OK, RegisterNotifyFunction(First));
    EXPECT_EQ(0, nxtestkit::InitCount());
    InitLibrary();
    ASSERT_EQ(SDK_OK, Uninit());
    nx::frame::NotifyApplication(3, nullptr, nullptr);
    EXPECT_EQ(1, g_firstCalls);
    EXPECT_EQ(SDK_OK, RegisterNotifyFunction(Second));
    nx::frame::NotifyApplication(3, nullptr, nullptr);
    EXPECT_EQ(1, g_secondCalls);
}
