// The public header's naming helpers and version macros, and the C++ wrapper:
// RAII around Init and Uninit, the scoped enums and their names, and the
// process-wide notify handler behind its one trampoline.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "NxAccountSdk.hpp"
#include "frame/context.h"
#include "support/fake_platform.h"
#include "support/sdk_fixture.h"

namespace {

using nxaccount::NotifyType;
using nxaccount::Result;

// Ties the three spellings of one result together: the number the C functions return, the
// wrapper's enumerator and the printed name.
struct ResultName {
    int code;
    Result result;
    const char* name;
};

// The numbers have gaps, for example at 4, 14 and 15, and the naming test expects "unknown" there.
// A newly defined code needs a row here and must not stay among those unknown values.
const ResultName kResultNames[] = {
    {-1, Result::ErrResponse, "SDK_ERR_RESPONSE"},
    {0, Result::Ok, "SDK_OK"},
    {1, Result::ErrInternal, "SDK_ERR_INTERNAL"},
    {2, Result::NotSupported, "SDK_NOT_SUPPORTED"},
    {3, Result::ErrInit, "SDK_ERR_INIT"},
    {5, Result::ErrInvalidParam, "SDK_ERR_INVALID_PARAM"},
    {6, Result::Pending, "SDK_PENDING"},
    {7, Result::AcctState2, "SDK_ACCT_STATE_2"},
    {8, Result::AcctStateUnknown, "SDK_ACCT_STATE_UNKNOWN"},
    {9, Result::ErrFailed, "SDK_ERR_FAILED"},
    {10, Result::AcctState4, "SDK_ACCT_STATE_4"},
    {11, Result::AcctNotFit, "SDK_ACCT_NOT_FIT"},
    {12, Result::ErrBaseInit, "SDK_ERR_BASE_INIT"},
    {13, Result::ErrBase13, "SDK_ERR_BASE_13"},
    {16, Result::ErrBase16, "SDK_ERR_BASE_16"},
    {17, Result::ErrBase17, "SDK_ERR_BASE_17"},
    {1301, Result::AcctState6, "SDK_ACCT_STATE_6"},
    {2001, Result::AcctNotLogin, "SDK_ACCT_NOT_LOGIN"},
    {2009, Result::AcctLoggingInFit, "SDK_ACCT_LOGGING_IN_FIT"},
    {2010, Result::AcctLoggingInNotFit, "SDK_ACCT_LOGGING_IN_NOT_FIT"},
};

struct NotifyName {
    int type;
    NotifyType notifyType;
    const char* name;
};

// Unlike the result codes, these run without a gap from -1 to 13, so the next free number, 14, is
// tested as unknown.
const NotifyName kNotifyNames[] = {
    {-1, NotifyType::SignInError, "NOTIFY_SIGN_IN_ERROR"},
    {0, NotifyType::LoginStatus3, "NOTIFY_LOGIN_STATUS_3"},
    {1, NotifyType::SignedIn, "NOTIFY_SIGNED_IN"},
    {2, NotifyType::SignInClosed, "NOTIFY_SIGN_IN_CLOSED"},
    {3, NotifyType::LoginStatus0, "NOTIFY_LOGIN_STATUS_0"},
    {4, NotifyType::AuthCodeError7, "NOTIFY_AUTH_CODE_ERROR_7"},
    {5, NotifyType::AuthCodeError8, "NOTIFY_AUTH_CODE_ERROR_8"},
    {6, NotifyType::RealNameAuth, "NOTIFY_REAL_NAME_AUTH"},
    {7, NotifyType::RealNameClosed, "NOTIFY_REAL_NAME_CLOSED"},
    {8, NotifyType::RealNameStatus2, "NOTIFY_REAL_NAME_STATUS_2"},
    {9, NotifyType::OobeLoginStatus1, "NOTIFY_OOBE_LOGIN_STATUS_1"},
    {10, NotifyType::PwdVerifyResult, "NOTIFY_PWD_VERIFY_RESULT"},
    {11, NotifyType::AccountCenterClosed, "NOTIFY_ACCOUNT_CENTER_CLOSED"},
    {12, NotifyType::GrowUpResult, "NOTIFY_GROW_UP_RESULT"},
    {13, NotifyType::AuthCodeState4, "NOTIFY_AUTH_CODE_STATE_4"},
};

// One notification as a handler saw it.
struct Seen {
    // Holds copies of the texts, so they can be compared after the handler has returned.
    NotifyType type;
    std::string data;  // "<null>" for a null pointer
    std::string data2;
    std::thread::id thread;
};

// Building a std::string from a null pointer is undefined, so null gets a marker. The marker
// differs from the text "null", which the library can also deliver.
std::string TextOf(const char* text) { return text == nullptr ? "<null>" : text; }

std::string AccountCentreClosed() {
    return reference::Json{{"header", {{"action", "com.lumora.qvs.accountBroadcast"}}},
                           {"body", {{"messageId", 6684691}, {"sdkProcessId", fake_platform::kProcessId}}}}
        .dump();
}

// Makes the next OpenOOBELogin send notification 9 on the calling thread, a short way to find out
// whether a handler is in place.
void AnswerOobeLoginWithStatus1() { nxtestkit::QueueResponse(nxtestkit::Response::Ok(R"({"status":1})")); }

class CxxWrapperTest : public SdkTest {
protected:
    // How many log lines of the function carry the message.
    static int CountOf(const std::string& function, const std::string& message) {
        int count = 0;
        // A matching line adds true, which counts as 1. The whole message must be equal, not just
        // contain the text.
        for (const Line& line : LogsOf(function)) count += line.message == message;
        return count;
    }

    void SetUp() override {
        SdkTest::SetUp();
        // The handler belongs to the process and not to an object, so one left by an earlier test
        // would still be called.
        nxaccount::ClearNotifyHandler();
    }
    void TearDown() override {
        // Handlers here capture locals of the test body by reference, and those locals are gone by
        // now. The handler is removed before the base fixture shuts things down.
        nxaccount::ClearNotifyHandler();
        SdkTest::TearDown();
    }
};

}  // namespace

TEST(PublicHeaderTest, NamesEveryResultCodeAndNotificationTypeAndNothingElse) {
    for (const ResultName& row : kResultNames) {
        EXPECT_STREQ(row.name, NxAccountResultName(row.code));
        EXPECT_EQ(row.code, static_cast<int>(row.result)) << row.name;
        EXPECT_EQ(row.name, nxaccount::to_string(row.result));
    }
    for (const NotifyName& row : kNotifyNames) {
        EXPECT_STREQ(row.name, NxAccountNotifyName(row.type));
        EXPECT_EQ(row.type, static_cast<int>(row.notifyType)) << row.name;
        EXPECT_EQ(row.name, nxaccount::to_string(row.notifyType));
    }
    // Takes numbers next to the defined ones and in the gaps between them, plus a large base error
    // code. Casting them to the enum is well defined, because a scoped enum has a fixed underlying
    // type.
    for (int code : {-2, 4, 14, 15, 18, 1300, 2000, 2011, 907135017}) {
        EXPECT_STREQ("unknown", NxAccountResultName(code)) << code;
        EXPECT_EQ("unknown", nxaccount::to_string(static_cast<Result>(code))) << code;
    }
    for (int type : {-2, 14, 100}) {
        EXPECT_STREQ("unknown", NxAccountNotifyName(type)) << type;
        EXPECT_EQ("unknown", nxaccount::to_string(static_cast<NotifyType>(type))) << type;
    }
}

TEST(PublicHeaderTest, VersionStringSpellsTheVersionNumbers) {
    // Joins the three numbers with dots, so 1, 2 and 3 would have to read "1.2.3". Raising one
    // macro without the string fails here.
    EXPECT_EQ(std::to_string(NXACCOUNTSDK_VERSION_MAJOR) + "." + std::to_string(NXACCOUNTSDK_VERSION_MINOR) +
                  "." + std::to_string(NXACCOUNTSDK_VERSION_PATCH),
              NXACCOUNTSDK_VERSION_STRING);
}

TEST_F(CxxWrapperTest, ObjectRunsInitAndUninitAroundItsLifetime) {
    {
        nxaccount::Sdk sdk;
        EXPECT_EQ(Result::Ok, sdk.InitResult());
        EXPECT_TRUE(static_cast<bool>(sdk));
        EXPECT_TRUE(nx::frame::TheContext().IsRunning());
        EXPECT_EQ(1, nxtestkit::InitCount());
        EXPECT_EQ(0, nxtestkit::UninitCount());
    }
    EXPECT_FALSE(nx::frame::TheContext().IsRunning());
    EXPECT_EQ(1, nxtestkit::UninitCount());
    EXPECT_FALSE(nxtestkit::HasReceiver());
}

TEST_F(CxxWrapperTest, FailedInitIsKeptWithoutThrowing) {
    nxtestkit::SetInitStatus(8);
    nxaccount::Sdk sdk;
    EXPECT_EQ(Result::ErrBaseInit, sdk.InitResult());
    EXPECT_FALSE(static_cast<bool>(sdk));
    EXPECT_FALSE(nx::frame::TheContext().IsRunning());
}

TEST_F(CxxWrapperTest, ThrowingOnFailureIsOptInAndCarriesTheResult) {
    nxtestkit::SetInitStatus(3);
    try {
        nxaccount::Sdk sdk(nxaccount::throw_on_failure);
        // Reached only if the constructor did not throw.
        ADD_FAILURE() << "no exception";
    } catch (const nxaccount::Error& error) {
        EXPECT_EQ(Result::ErrFailed, error.result());
        EXPECT_NE(std::string(error.what()).find("SDK_ERR_FAILED"), std::string::npos) << error.what();
    }
    // The failed Init stopped the library itself; no destructor ran after it.
    EXPECT_EQ(1, CountOf("Uninit", "enter"));
    // With the platform answering normally again, the same constructor succeeds, so a failed
    // attempt does not block a later one.
    nxtestkit::SetInitStatus(0);
    nxaccount::Sdk sdk(nxaccount::throw_on_failure);
    EXPECT_EQ(Result::Ok, sdk.InitResult());
}

TEST(CxxWrapperPrintTest, ResultsAndTypesPrintWithTheirNamesAndNumbers) {
    std::ostringstream out;
    // Values without an enumerator print as "unknown" followed by their number, so 31 and 99 stay
    // readable in the output.
    out << Result::Pending << ", " << static_cast<Result>(31) << ", " << NotifyType::SignedIn << ", "
        << static_cast<NotifyType>(99);
    EXPECT_EQ("SDK_PENDING (6), unknown (31), NOTIFY_SIGNED_IN (1), unknown (99)", out.str());
    // What a failed EXPECT_EQ on two results shows.
    EXPECT_EQ("SDK_ERR_BASE_16 (16)", ::testing::PrintToString(Result::ErrBase16));
    EXPECT_EQ("NOTIFY_AUTH_CODE_STATE_4 (13)", ::testing::PrintToString(NotifyType::AuthCodeState4));
}

TEST_F(CxxWrapperTest, HandlerGivenToTheConstructorIsSetBeforeInit) {
    std::atomic<int> calls{0};
    {
        nxaccount::Sdk sdk([&calls](NotifyType, const char*, const char*) { ++calls; });
        EXPECT_EQ(Result::Ok, sdk.InitResult());
        std::vector<std::string> order;
        // Collects the functions in the order they were entered, which shows the handler being
        // registered before Init starts.
        for (const Line& line : Logs()) {
            if (line.message == "enter") order.push_back(line.function);
        }
        // Guards the two index accesses that follow.
        ASSERT_GE(order.size(), 2u);
        EXPECT_EQ("RegisterNotifyFunction", order[0]);
        EXPECT_EQ("Init", order[1]);

        AnswerOobeLoginWithStatus1();
        EXPECT_EQ(Result::Ok, sdk.OpenOOBELogin());
        EXPECT_EQ(1, calls.load());
    }
    AnswerOobeLoginWithStatus1();
    // The C function works without the object, as it initialises the library on demand. The
    // notification is raised again but finds no handler, so the count stays at 1.
    EXPECT_EQ(SDK_OK, OpenOOBELogin());
    EXPECT_EQ(1, calls.load()) << "the destructor clears the handler it set";
}

TEST_F(CxxWrapperTest, HandlerThatCannotBeSetLeavesInitUndone) {
    // An empty handler is refused, and that refusal becomes the object's InitResult. Init is not
    // attempted, as the count of 0 shows.
    nxaccount::Sdk quiet{nxaccount::NotifyHandler()};
    EXPECT_EQ(Result::ErrInvalidParam, quiet.InitResult());
    EXPECT_EQ(0, nxtestkit::InitCount());
    EXPECT_THROW(nxaccount::Sdk(nxaccount::NotifyHandler(), nxaccount::throw_on_failure), nxaccount::Error);
    EXPECT_EQ(0, nxtestkit::InitCount());
}

TEST_F(CxxWrapperTest, ThrowingConstructorWithAHandlerClearsItWhenInitFails) {
    int calls = 0;
    nxtestkit::SetInitStatus(8);
    try {
        // The handler is set before Init fails. A constructor that throws gets no destructor call,
        // so it must remove the handler itself.
        nxaccount::Sdk sdk([&calls](NotifyType, const char*, const char*) { ++calls; },
                           nxaccount::throw_on_failure);
        ADD_FAILURE() << "no exception";
    } catch (const nxaccount::Error& error) {
        EXPECT_EQ(Result::ErrBaseInit, error.result());
    }
    nxtestkit::SetInitStatus(0);
    // Constructed without a handler, so a call counted now could come only from the one given to
    // the failed object.
    nxaccount::Sdk sdk;
    AnswerOobeLoginWithStatus1();
    EXPECT_EQ(Result::Ok, sdk.OpenOOBELogin());
    EXPECT_EQ(0, calls) << "no handler of a failed object is left behind";
}

TEST_F(CxxWrapperTest, LambdaWithCapturesReceivesNotificationsOnBothThreads) {
    std::mutex mutex;
    std::vector<Seen> seen;
    const std::string prefix = "seen:";
    nxaccount::Sdk sdk;
    // The handler runs on this thread and on the broadcast's, so the shared vector is guarded by
    // the mutex. The prefix is captured by value to show that captured state reaches the call.
    ASSERT_EQ(Result::Ok, sdk.OnNotify([&mutex, &seen, prefix](NotifyType type, const char* data,
                                                               const char* data2) {
        std::lock_guard<std::mutex> lock(mutex);
        seen.push_back({type, prefix + TextOf(data), prefix + TextOf(data2), std::this_thread::get_id()});
    }));

    nxtestkit::QueueResponse(
        nxtestkit::Response::Ok(R"({"messageId":6684673,"errorCode":0,"accessCode":"code-9"})"));
    EXPECT_EQ(Result::Ok, sdk.SignIn(std::string("app"), "scope"));
    AnswerOobeLoginWithStatus1();
    EXPECT_EQ(Result::Ok, sdk.OpenOOBELogin());
    // The count is checked right afterwards without waiting, so this relies on the handler having
    // run by the time DeliverBroadcast returns.
    ASSERT_TRUE(nxtestkit::DeliverBroadcast(AccountCentreClosed()));

    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(3u, seen.size());
    EXPECT_EQ(NotifyType::SignedIn, seen[0].type);
    EXPECT_EQ("seen:code-9", seen[0].data);
    // Here the second argument is the four-letter text "null", whereas the out-of-box login passes
    // a null pointer, seen below as "<null>".
    EXPECT_EQ("seen:null", seen[0].data2);
    EXPECT_EQ(std::this_thread::get_id(), seen[0].thread);
    EXPECT_EQ(NotifyType::OobeLoginStatus1, seen[1].type);
    EXPECT_EQ("seen:<null>", seen[1].data);
    EXPECT_EQ(std::this_thread::get_id(), seen[1].thread);
    EXPECT_EQ(NotifyType::AccountCenterClosed, seen[2].type);
    // Notifications caused by a call arrive on the caller's thread; a broadcast arrives on a
    // different one.
    EXPECT_NE(std::this_thread::get_id(), seen[2].thread);
}

TEST_F(CxxWrapperTest, MembersPassArgumentsAndResultsThrough) {
    nxaccount::Sdk sdk;
    // A null pointer, an id with hyphens and the number 2 are refused by the library before any
    // request is sent, and the wrapper hands the refusals on.
    EXPECT_EQ(Result::ErrInvalidParam, sdk.SignIn(nullptr, "scope"));
    EXPECT_EQ(Result::ErrInvalidParam, sdk.HasAccountChanged("not-a-user-id"));
    EXPECT_EQ(Result::ErrInvalidParam, sdk.VerifyPassword(2));
    EXPECT_TRUE(nxtestkit::SentRequests().empty());

    // A checkResult of one character is too short to be read, which gives ErrFailed.
    nxtestkit::QueueResponse(nxtestkit::Response::Ok(R"({"checkResult":"1"})"));
    EXPECT_EQ(Result::ErrFailed, sdk.IsAccountLoggedIn());
    nxtestkit::QueueResponse(nxtestkit::Response::Ok(R"({"result":{"vemiErrType":31}})"));
    // 31 has no enumerator. The wrapper must still pass the number on unchanged instead of mapping
    // it to a general error.
    EXPECT_EQ(static_cast<Result>(31), sdk.OpenChildGrowUp());
    nxtestkit::QueueResponse(nxtestkit::Response::Ok(R"({"status":0})"));
    EXPECT_EQ(Result::Pending, sdk.OpenAccountCenterEx(std::string(R"({"a":1})")));
    const std::vector<nxtestkit::Request> sent = nxtestkit::SentRequests();
    ASSERT_EQ(3u, sent.size());
    EXPECT_NE(sent[2].body.find(R"("exParam":"{\"a\":1}")"), std::string::npos) << sent[2].body;
}

TEST_F(CxxWrapperTest, DomainArrivesAsTextOrLeavesItUnchanged) {
    nxaccount::Sdk sdk;
    std::string domain = "before";
    nxtestkit::QueueResponse(nxtestkit::Response::Ok(R"({"oauthDomain":"login.example.test"})"));
    // The domain has 18 characters and needs one more place for the terminating null, so a size of
    // 18 fails and 19 succeeds. On failure the caller's string keeps its old text.
    EXPECT_EQ(Result::ErrInit, sdk.GetOAuthDomain(domain, 18));
    EXPECT_EQ("before", domain);
    nxtestkit::QueueResponse(nxtestkit::Response::Ok(R"({"oauthDomain":"login.example.test"})"));
    EXPECT_EQ(Result::Ok, sdk.GetOAuthDomain(domain, 19));
    EXPECT_EQ("login.example.test", domain);
    EXPECT_EQ(Result::ErrInvalidParam, sdk.GetOAuthDomain(domain, 0));
    // The size 0 was refused without a request, so just the two earlier calls were sent.
    EXPECT_EQ(2u, nxtestkit::SentRequests().size());
}

TEST_F(CxxWrapperTest, HandlerReplacedWhileRunningLivesUntilItReturns) {
    auto sentinel = std::make_shared<int>(7);
    // Watches the captured object without keeping it alive, so it shows when the handler that owns
    // it is destroyed.
    const std::weak_ptr<int> watch = sentinel;
    int secondCalls = 0;
    bool aliveAfterReplacing = false;
    int valueAfterReplacing = 0;
    ASSERT_EQ(Result::Ok,
              nxaccount::SetNotifyHandler([sentinel, watch, &secondCalls, &aliveAfterReplacing,
                                           &valueAfterReplacing](NotifyType, const char*, const char*) {
                  // The handler replaces itself while it is running. A trampoline that held a
                  // plain mutex during the call would hang at this point.
                  nxaccount::SetNotifyHandler(
                      [&secondCalls](NotifyType, const char*, const char*) { ++secondCalls; });
                  aliveAfterReplacing = !watch.expired();
                  // Reads through a capture after the replacement, which is valid only while the
                  // running handler is still kept alive.
                  valueAfterReplacing = *sentinel;
              }));
    // Gives up the test's own reference, leaving the stored handler as the owner of the object.
    sentinel.reset();
    nxaccount::Sdk sdk;

    AnswerOobeLoginWithStatus1();
    EXPECT_EQ(Result::Ok, sdk.OpenOOBELogin());
    EXPECT_TRUE(aliveAfterReplacing);
    EXPECT_EQ(7, valueAfterReplacing);
    EXPECT_TRUE(watch.expired()) << "the replaced handler was not released";
    // The new handler takes effect from the next notification on; it does not receive the one
    // during which it was set.
    EXPECT_EQ(0, secondCalls);

    AnswerOobeLoginWithStatus1();
    EXPECT_EQ(Result::Ok, sdk.OpenOOBELogin());
    EXPECT_EQ(1, secondCalls);
}

TEST_F(CxxWrapperTest, ConcurrentReplacementNeverLosesARunningHandler) {
    nxaccount::Sdk sdk;
    std::atomic<int> calls{0};
    // The same function object is set again and again, so a broadcast is counted whichever copy is
    // current. The counter is atomic because the calls come from another thread.
    const auto handler = [&calls](NotifyType, const char*, const char*) { ++calls; };
    ASSERT_EQ(Result::Ok, nxaccount::SetNotifyHandler(handler));
    std::atomic<bool> stop{false};
    std::thread replacer([&] {
        while (!stop) nxaccount::SetNotifyHandler(handler);
    });
    constexpr int kBroadcasts = 200;
    // A moment without any handler during a replacement would lose a call, and the final count
    // would be below 200.
    for (int i = 0; i < kBroadcasts; ++i) ASSERT_TRUE(nxtestkit::DeliverBroadcast(AccountCentreClosed()));
    stop = true;
    // The replacing thread uses the locals of this test, so it has to end before they do.
    replacer.join();
    EXPECT_EQ(kBroadcasts, calls.load());
}

TEST_F(CxxWrapperTest, DestructorClearsTheHandlerItSetAfterUninit) {
    int calls = 0;
    {
        nxaccount::Sdk sdk;
        ASSERT_EQ(Result::Ok, sdk.OnNotify([&calls](NotifyType, const char*, const char*) { ++calls; }));
        AnswerOobeLoginWithStatus1();
        EXPECT_EQ(Result::Ok, sdk.OpenOOBELogin());
        EXPECT_EQ(1, calls);
    }
    EXPECT_EQ(1, nxtestkit::UninitCount());
    // The trampoline stays registered but has nobody to call.
    EXPECT_NE(nullptr, nx::frame::TheContext().NotifyCallback());
    AnswerOobeLoginWithStatus1();
    EXPECT_EQ(SDK_OK, OpenOOBELogin());
    EXPECT_EQ(1, calls);
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(CxxWrapperTest, EmptyHandlerIsRefusedAndKeepsThePreviousOne) {
    int calls = 0;
    ASSERT_EQ(Result::Ok,
              nxaccount::SetNotifyHandler([&calls](NotifyType, const char*, const char*) { ++calls; }));
    // A null argument becomes an empty handler. The refusal must leave the stored one untouched,
    // which the call below confirms by counting to 1.
    EXPECT_EQ(Result::ErrInvalidParam, nxaccount::SetNotifyHandler(nullptr));
    nxaccount::Sdk sdk;
    AnswerOobeLoginWithStatus1();
    EXPECT_EQ(Result::Ok, sdk.OpenOOBELogin());
    EXPECT_EQ(1, calls);
}

TEST_F(CxxWrapperTest, ExceptionFromTheHandlerStaysInTheTrampoline) {
    ASSERT_EQ(Result::Ok, nxaccount::SetNotifyHandler([](NotifyType, const char*, const char*) {
                  throw std::runtime_error("from the handler");
              }));
    nxaccount::Sdk sdk;
    // Tries the throwing handler on both paths: first inside an exported call on this thread, then
    // from a broadcast.
    AnswerOobeLoginWithStatus1();
    EXPECT_EQ(Result::Ok, sdk.OpenOOBELogin());
    EXPECT_TRUE(nxtestkit::DeliverBroadcast(AccountCentreClosed()));
    // Both calls of the callback came back normally, the broadcast's too.
    EXPECT_EQ(2, CountOf("VemiSdkHelper::NotifyCaller", "exit"));
    EXPECT_EQ(1, CountOf("CallBack4Broadcast::CallBack", "- OnMsgCallback"));
}
