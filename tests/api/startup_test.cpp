// Broadcasts that the base library lets in while the library is starting,
// and Uninit called while a start is in progress.
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "NxAccountSdk.h"
#include "frame/context.h"
#include "support/fake_platform.h"
#include "support/sdk_fixture.h"
#include "support/sign_in_helpers.h"

using namespace sign_in_test;

namespace {

// Registers the recorder but does not start the library, so notifications raised during a test's
// own Init are caught too.
class StartupTest : public SdkTest {
protected:
    void SetUp() override {
        SdkTest::SetUp();
        RegisterRecorder();
    }

    // Delivers the broadcast from inside the kit's start step, on the
    // starting thread (the kit delivers on a thread of its own and waits).
    static void DeliverAt(nxtestkit::StartStep step, std::string text) {
        // Step and text are captured by copy because the hook outlives this call. It is run at
        // other start steps as well and ignores them.
        nxtestkit::SetStartHook([step, text](nxtestkit::StartStep now) {
            if (now == step) {
                EXPECT_TRUE(nxtestkit::DeliverBroadcast(text));
            }
        });
    }

    // The account center closed, for this process.
    static std::string CenterClosed() {
        return Broadcast({{"messageId", 6684691}, {"sdkProcessId", fake_platform::kProcessId}});
    }

    // The notification types in the order they were raised, for tests that do not look at the
    // texts.
    static std::vector<int> Types() {
        std::vector<int> types;
        for (const Notification& n : Notifications()) types.push_back(n.type);
        return types;
    }
};

}  // namespace

TEST_F(StartupTest, LoginLetInByTheRegistrationResumesThePendingSignIn) {
    // A sign-in kept from before the library was stopped.
    InitLibrary();
    nxtestkit::QueueResponse(StateAnswer(1));
    ASSERT_EQ(SDK_PENDING, AccountPickerSignIn("app-s", "scope-s", nullptr));
    ASSERT_EQ(SDK_OK, Uninit());

    DeliverAt(nxtestkit::StartStep::Registered, Broadcast(LoginStatus(1)));
    nxtestkit::QueueResponse(CodeAnswer("AC-S"));
    EXPECT_EQ(SDK_OK, Init());

    const std::vector<Notification> calls = Notifications();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(NOTIFY_SIGNED_IN, calls[0].type);
    EXPECT_EQ("AC-S", calls[0].data.value_or("<null>"));
    EXPECT_EQ(R"({"accountAttr":"0"})", calls[0].data2.value_or("<null>"));
    EXPECT_EQ(2u, nxtestkit::SentRequests().size());
    EXPECT_FALSE(IsPending());
    EXPECT_EQ((std::vector<Line>{{'I', "enter", "DealLoginMsg"}, {'I', "exit", "DealLoginMsg"}}),
              LogsOf("DealLoginMsg"));
    EXPECT_TRUE(nx::frame::TheContext().IsRunning());
}

TEST_F(StartupTest, BroadcastSentDuringTheBaseInitialisationIsHandledWhenItArrives) {
    // Sent while the base library initialises; it reaches the receiver as
    // soon as there is one.
    std::thread sender;
    const std::string centerClosed = CenterClosed();
    // Delivery is left to a thread because the hook runs on the starting thread: retrying right
    // here would hold up the registration it waits for. The retries go on every millisecond until
    // a receiver accepts the broadcast, for 10 seconds at most.
    nxtestkit::SetStartHook([&sender, &centerClosed](nxtestkit::StartStep step) {
        if (step != nxtestkit::StartStep::Init) return;
        sender = std::thread([&centerClosed] {
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!nxtestkit::DeliverBroadcast(centerClosed) && std::chrono::steady_clock::now() < giveUp) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    });
    EXPECT_EQ(SDK_OK, Init());
    // Joined before the checks, so the delivery has ended and its notification can be read.
    sender.join();
    EXPECT_EQ(std::vector<int>{NOTIFY_ACCOUNT_CENTER_CLOSED}, Types());
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(StartupTest, UninitFromACallbackDuringTheStartCancelsIt) {
    ASSERT_EQ(SDK_OK, RegisterNotifyFunction([](int type, const char*, const char*) {
                  if (type == NOTIFY_ACCOUNT_CENTER_CLOSED) {
                      EXPECT_EQ(SDK_OK, Uninit());
                  }
              }));
    DeliverAt(nxtestkit::StartStep::Registered, CenterClosed());
    EXPECT_EQ(SDK_ERR_FAILED, Init());
    EXPECT_FALSE(nx::frame::TheContext().IsRunning());
    EXPECT_FALSE(nxtestkit::HasReceiver());
    EXPECT_EQ(1, nxtestkit::UninitCount());
    const std::vector<Line> uninit = LogsOf("Uninit");
    EXPECT_EQ((std::vector<Line>{{'I', "enter", "Uninit"}, {'I', "exit", "Uninit"}}), uninit);
    const std::vector<Line> initSdk = LogsOf("InitSdk");
    ASSERT_FALSE(initSdk.empty());
    EXPECT_EQ((Line{'I', "enter", "InitSdk"}), initSdk.back());

    // Nothing is left half started.
    nxtestkit::SetStartHook(nullptr);
    ClearLogs();
    EXPECT_EQ(SDK_OK, Init());
    EXPECT_TRUE(nxtestkit::HasReceiver());
    EXPECT_EQ(2, nxtestkit::InitCount());
}

TEST_F(StartupTest, ExportCalledFromACallbackDuringTheStartRunsWithoutWaiting) {
    std::atomic<int> inside{-100};
    // The notify function is a plain function pointer, so the lambda may capture nothing and
    // reaches the local through this static.
    static std::atomic<int>* result;
    result = &inside;
    ASSERT_EQ(SDK_OK, RegisterNotifyFunction([](int type, const char*, const char*) {
                  if (type == NOTIFY_ACCOUNT_CENTER_CLOSED) *result = IsSupportAccount("DE");
              }));
    // Init waits inside the hook until the broadcast has been handled on the kit's thread. If the
    // export waited for the start to finish, neither could go on.
    DeliverAt(nxtestkit::StartStep::Registered, CenterClosed());
    nxtestkit::QueueResponse(nxtestkit::Response::Ok(R"({"isSupport":"Y"})"));
    EXPECT_EQ(SDK_OK, Init());
    EXPECT_EQ(SDK_OK, inside.load());
    // The one request is the export's own, which shows that it ran in full during the start.
    EXPECT_EQ(1u, nxtestkit::SentRequests().size());
}

TEST_F(StartupTest, UninitOnAnotherThreadDuringTheStartStopsTheLibraryAfterIt) {
    std::promise<void> initialising;
    nxtestkit::SetStartHook([&initialising](nxtestkit::StartStep step) {
        if (step != nxtestkit::StartStep::Init) return;
        initialising.set_value();
        // Time for the other thread to arrive in Uninit while this start is in progress.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    });
    std::future<int> init = std::async(std::launch::async, [] { return Init(); });
    initialising.get_future().wait();
    EXPECT_EQ(SDK_OK, Uninit());
    EXPECT_EQ(SDK_OK, init.get());
    EXPECT_FALSE(nx::frame::TheContext().IsRunning());
    EXPECT_FALSE(nxtestkit::HasReceiver());
    EXPECT_EQ(1, nxtestkit::UninitCount());
}
