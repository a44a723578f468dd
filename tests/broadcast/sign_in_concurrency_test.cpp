// Sign-ins on several threads at once, and notify callbacks that wait for
// the application: every request carries its own sign-in's kind, a pending
// sign-in keeps its kind, and no application thread waits for a callback.
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "NxAccountSdk.h"
#include "support/sign_in_fixture.h"

using namespace sign_in_test;

namespace {

using SignInConcurrencyTest = SignInSdkTest;

// The thread's own sign-in kind, and what went wrong on any thread.
thread_local const Kind* t_kind = nullptr;
std::atomic<long> g_wrongRequests{0};
std::atomic<long> g_wrongAccountInfo{0};
std::atomic<long> g_codes{0};

void CheckAccountInfo(int type, const char* data, const char* data2) {
    if (type != NOTIFY_SIGNED_IN || data == nullptr || t_kind == nullptr) return;
    ++g_codes;
    const bool picker = t_kind->signInType == kAccountPicker.signInType;
    const bool hasAttr = data2 != nullptr && std::string(data2).find("\"accountAttr\"") != std::string::npos;
    if (picker != hasAttr) ++g_wrongAccountInfo;
}

}  // namespace

TEST_F(SignInConcurrencyTest, EveryRequestIsOfItsOwnThreadsKind) {
    constexpr int kSignInsPerThread = 20000;
    nxtestkit::SetKeepLogs(false);
    nxtestkit::SetRecordRequests(false);
    nxtestkit::SetResponder([](const nxtestkit::Request& request) {
        if (!IsOfKind(request, *t_kind)) ++g_wrongRequests;
        return CodeAnswer("AC", R"({"n":1})");
    });
    ASSERT_EQ(SDK_OK, RegisterNotifyFunction(CheckAccountInfo));
    const std::pair<const Kind*, const Kind*> pairs[] = {
        {&kSignIn, &kAccountPicker}, {&kSignIn, &kSilent}, {&kAccountPicker, &kSilent}};
    for (const auto& [first, second] : pairs) {
        g_wrongRequests = 0;
        g_wrongAccountInfo = 0;
        g_codes = 0;
        const auto run = [](const Kind* kind) {
            t_kind = kind;
            for (int i = 0; i < kSignInsPerThread; ++i) kind->signIn("app", "scope", "{\"k\":1}");
            t_kind = nullptr;
        };
        std::thread a(run, first);
        std::thread b(run, second);
        a.join();
        b.join();
        const std::string pair = std::string(first->name) + " and " + second->name;
        EXPECT_EQ(0, g_wrongRequests.load()) << pair;
        EXPECT_EQ(0, g_wrongAccountInfo.load()) << pair;
        EXPECT_EQ(2 * kSignInsPerThread, g_codes.load()) << pair;
    }
}

TEST_F(SignInConcurrencyTest, PendingSignInKeepsItsKindWhileAnotherSignInRuns) {
    StartPendingSignIn(kAccountPicker, nullptr);
    // An immediate sign-in of another kind on another thread.
    std::thread([] {
        nxtestkit::QueueResponse(CodeAnswer("AC-1"));
        EXPECT_EQ(SDK_OK, SignIn("app-8", "scope-8", nullptr));
    }).join();

    // The access code of the pending sign-in, by broadcast, then its resumption.
    Deliver(AccessCodeBroadcast("AC-2"));
    nxtestkit::QueueResponse(CodeAnswer("AC-3"));
    Deliver(LoginStatus(1));

    const std::vector<nxtestkit::Request> sent = nxtestkit::SentRequests();
    ASSERT_EQ(3u, sent.size());
    EXPECT_TRUE(IsOfKind(sent[2], Kind{"AccountPickerSignIn", nullptr, 1, 1}))
        << sent[2].header << sent[2].body;
    const std::vector<Notification> calls = Notifications();
    ASSERT_EQ(3u, calls.size());
    EXPECT_EQ("null", calls[0].data2.value_or("<null>"));
    EXPECT_EQ(R"({"accountAttr":"0"})", calls[1].data2.value_or("<null>"));
    EXPECT_EQ(R"({"accountAttr":"0"})", calls[2].data2.value_or("<null>"));
}

TEST_F(SignInConcurrencyTest, ResumedSignInDoesNotReplaceANewerOne) {
    StartPendingSignIn(kSignIn, nullptr);
    // While the resumed request is answered, the application starts another
    // sign-in that waits for a login as well; then the resumed one waits again.
    std::atomic<int> answered{0};
    nxtestkit::SetResponder([&answered](const nxtestkit::Request&) {
        if (answered++ == 0) {
            nxtestkit::QueueResponse(StateAnswer(1));
            std::thread([] { EXPECT_EQ(SDK_PENDING, SilentSignIn("app-new", "scope-new", nullptr)); }).join();
        }
        return StateAnswer(1);
    });
    Deliver(LoginStatus(1));
    const std::optional<nx::operations::PendingSignIn> pending = PendingSignIn();
    ASSERT_TRUE(pending);
    EXPECT_EQ(nx::operations::SignInKind::Silent, pending->kind);
    EXPECT_EQ("app-new", pending->params.appId);
}

TEST_F(SignInConcurrencyTest, PageClosedDuringAResumedRequestClosesItOnceItEnds) {
    StartPendingSignIn(kSignIn, nullptr);
    nxtestkit::SetResponder([](const nxtestkit::Request&) {
        nxtestkit::PostBroadcast(Broadcast({{"messageId", kCloseLoginId}}));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return StateAnswer(1);  // the user must log in again
    });
    Deliver(LoginStatus(1));
    nxtestkit::WaitForBroadcasts();
    const std::vector<Notification> calls = Notifications();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(NOTIFY_SIGN_IN_CLOSED, calls[0].type);
    EXPECT_FALSE(IsPending());
}

namespace {

// A callback that, on one notification, hands over to the application's
// thread and waits (at most five seconds) until that thread has come back
// from a sign-in export, as a callback does that passes its texts to a UI
// thread and waits for it.
struct Handover {
    int type = 0;
    bool withCode = false;  // only the notification that carries an access code
    std::promise<void> go;
    std::promise<void> returned;
    std::atomic<bool> sawReturn{false};
    std::atomic<bool> done{false};
};
Handover* g_handover = nullptr;

void WaitForTheApplication(int type, const char* data, const char*) {
    Handover& handover = *g_handover;
    if (type != handover.type || (handover.withCode && data == nullptr) || handover.done.exchange(true))
        return;
    handover.go.set_value();
    const std::future_status status = handover.returned.get_future().wait_for(std::chrono::seconds(5));
    handover.sawReturn = status == std::future_status::ready;
}

}  // namespace

TEST_F(SignInConcurrencyTest, ApplicationThreadNeverWaitsForACallbackOnABroadcastThread) {
    struct Trigger {
        const char* name;
        int type;
        bool withCode;
        reference::Json body;
        bool pending;
        std::optional<nxtestkit::Response> resumedAnswer;
    };
    const Trigger triggers[] = {
        {"resumed sign-in", NOTIFY_SIGNED_IN, true, LoginStatus(1), true, CodeAnswer("AC-R")},
        {"sign-in page closed", NOTIFY_SIGN_IN_CLOSED, false, {{"messageId", kCloseLoginId}}, true, {}},
        {"access-code broadcast", NOTIFY_SIGNED_IN, true, AccessCodeBroadcast("AC-B"), true, {}},
        {"login with nothing pending", NOTIFY_SIGNED_IN, false, LoginStatus(1), false, {}},
    };
    for (const Trigger& trigger : triggers) {
        for (const Kind& kind : kKinds) {
            const std::string label = std::string(trigger.name) + ", " + kind.name;
            nxtestkit::Reset();
            DropPendingSignIn();
            if (trigger.pending) StartPendingSignIn(kSignIn, nullptr);
            Handover handover;
            handover.type = trigger.type;
            handover.withCode = trigger.withCode;
            g_handover = &handover;
            ASSERT_EQ(SDK_OK, RegisterNotifyFunction(WaitForTheApplication));
            if (trigger.resumedAnswer) nxtestkit::QueueResponse(*trigger.resumedAnswer);
            nxtestkit::QueueResponse(StateAnswer(2));  // the application's own sign-in

            nxtestkit::PostBroadcast(Broadcast(trigger.body));
            ASSERT_EQ(std::future_status::ready, handover.go.get_future().wait_for(std::chrono::seconds(10)))
                << label;
            EXPECT_EQ(SDK_ACCT_STATE_2, kind.signIn("app", "scope", nullptr)) << label;
            handover.returned.set_value();
            nxtestkit::WaitForBroadcasts();
            EXPECT_TRUE(handover.sawReturn) << label << ": the export waited for the callback";
            g_handover = nullptr;
        }
    }
}
