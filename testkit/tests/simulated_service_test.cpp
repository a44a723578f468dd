// The simulated account service through the library's real exports: its
// answers to every request kind, the broadcasts that follow them, and the
// scenario loader's refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "NxAccountSdk.h"
#include "account_protocol.h"
#include "nx_simulated_service.h"
#include "nx_testkit.h"
#include "qvscore_base.h"

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
using nxtestkit::ServiceState;
using nxtestkit::SignInPageAction;
using nxtestkit::SimulatedService;
using nxtestkit::Traffic;
using Text = std::optional<std::string>;

// Upper bound for WaitForFollowUps, which returns false when broadcasts are still outstanding at
// its end. The longest delay a test waits out in full is 250 ms, so running into this limit means
// a follow-up got stuck.
constexpr auto kTimeout = 30s;
// The whole text including its line end, since the test compares for equality and not for a
// substring.
constexpr const char* kNotice =
    "nxtestkit: this is the NxAccountSdk test kit, not the real account service\n";

// The kit's notice, as written by two initialisations with a Reset between
// them, before any test can have initialised anything.
std::string g_noticeOutput;

// Google Test runs an environment's SetUp ahead of the first test. That is needed because the
// notice appears once in a process, and the fixture's own Init could otherwise use it up before
// anything captures it.
class NoticeCapture : public ::testing::Environment {
public:
    void SetUp() override {
        ::testing::internal::CaptureStderr();
        // Reset comes before each initialisation, so the second one starts from a reset kit as
        // well. A notice tied to state that Reset clears would then be printed twice.
        nxtestkit::Reset();
        BaseSDKInitWithSerStatus();
        nxtestkit::Reset();
        BaseSDKInitWithSerStatus();
        // Ends the capture begun above. Without this call standard error would stay redirected for
        // all the tests that follow.
        g_noticeOutput = ::testing::internal::GetCapturedStderr();
        // Leaves no initialised state behind for whichever test runs first.
        nxtestkit::Reset();
    }
};
::testing::Environment* const g_noticeCapture = ::testing::AddGlobalTestEnvironment(new NoticeCapture);

// Equality rules out both wrong counts: no notice gives an empty string, and a notice from each of
// the two initialisations gives the text twice.
TEST(TestKitNotice, FirstInitialisationInAProcessSaysItIsTheKitOnceOnly) {
    EXPECT_EQ(g_noticeOutput, kNotice);
}

// --- what the library hands to the application and what passes the kit ---

struct Notified {
    // One of the NOTIFY_ values, as passed to the callback.
    int type;
    // Both texts keep a null pointer (no value) apart from an empty string. The password check
    // without a message relies on this: it expects "" and not null.
    Text data;
    Text data2;
    // False when the library called from a thread other than the one that ran SetUp, which is what
    // tests expect of a notification that follows a broadcast.
    bool onTestThread;
};

// Guards the three variables below. The service's follow-ups arrive on another thread while the
// test thread may be reading, so the lists are touched only through the functions here and SetUp.
std::mutex g_mutex;
std::thread::id g_testThread;
std::vector<Notified> g_notified;
std::vector<Traffic> g_traffic;

// Building a std::string from a null pointer is undefined, so null is turned into an empty
// optional first.
Text TextOf(const char* text) { return text != nullptr ? Text(text) : std::nullopt; }

// Copies the texts during the call, so a record does not depend on the library's pointers once the
// callback has returned.
void RecordNotification(int type, const char* data, const char* data2) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_notified.push_back({type, TextOf(data), TextOf(data2), std::this_thread::get_id() == g_testThread});
}

// Sees requests, answers and broadcasts alike. TrafficOf separates them later by kind.
void RecordTraffic(const Traffic& traffic) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_traffic.push_back(traffic);
}

// Returns a copy, so a test can index it without the lock. It is a snapshot: notifications that
// arrive later show up only in a new call.
std::vector<Notified> Notifications() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_notified;
}

// Gives the bodies of one kind in the order they were recorded. Text that is not JSON becomes a
// discarded value instead of an exception, so the entry still counts and then fails the
// comparison.
std::vector<Json> TrafficOf(Traffic::Kind kind) {
    std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<Json> texts;
    for (const Traffic& traffic : g_traffic) {
        if (traffic.kind == kind) texts.push_back(Json::parse(traffic.body, nullptr, false));
    }
    return texts;
}

std::vector<Json> Broadcasts() { return TrafficOf(Traffic::Kind::Broadcast); }

// Each broadcast must have a "body" object. A missing "messageId" shows as 0, so it appears in the
// compared list instead of being skipped.
std::vector<int> BroadcastIds() {
    std::vector<int> ids;
    for (const Json& broadcast : Broadcasts()) ids.push_back(broadcast["body"].value("messageId", 0));
    return ids;
}

// With no answer recorded this is a JSON null, which differs from every expected object, so a
// silent service fails the comparison without any out-of-range access.
Json LastAnswer() {
    const std::vector<Json> answers = TrafficOf(Traffic::Kind::Response);
    return answers.empty() ? Json() : answers.back();
}

// The process id that the library put into its last request.
std::uint32_t RequestedProcessId() {
    // Broadcasts are expected to carry the process id of the request, and this reads it back for
    // the comparison. It looks at the last request, which after a login is the library's repeated
    // sign-in and no longer the first one. No request, or one without the member, gives 0.
    const std::vector<nxtestkit::Request> requests = nxtestkit::SentRequests();
    if (requests.empty()) return 0;
    return Json::parse(requests.back().body, nullptr, false).value("sdkProcessId", 0u);
}

std::string BroadcastMessage(const Json& body) {
    // The nested braces make objects because each inner pair starts with a string. The header's
    // action is the same one that the login test expects on the service's own broadcasts.
    return Json{{"header", {{"action", "com.lumora.qvs.accountBroadcast"}}}, {"body", body}}.dump();
}

class SimulatedServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Uninit goes before Reset, so the library is shut down before the kit beneath it is
        // cleared. This also covers a library still initialised from elsewhere.
        Uninit();
        nxtestkit::Reset();
        nxtestkit::SetKeepLogs(false);
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            // Set again for each test and under the lock, since RecordNotification compares
            // against it from other threads.
            g_testThread = std::this_thread::get_id();
            g_notified.clear();
            g_traffic.clear();
        }
        // The recorders are attached after the lists are cleared and before Init, so whatever Init
        // causes is recorded and nothing from an earlier test is mixed in.
        RegisterNotifyFunction(RecordNotification);
        nxtestkit::SetObserver(RecordTraffic);
        ASSERT_EQ(SDK_OK, Init());
    }

    // A sign-in left pending would outlive the test in the loaded library:
    // closing the sign-in page ends it.
    void TearDown() override {
        // Has to go out while the library is still initialised and the notify function is
        // registered. Any notification it causes lands in g_notified, which the next SetUp clears.
        nxtestkit::DeliverBroadcast(BroadcastMessage({{"messageId", 6684675}}));
        Uninit();
        nxtestkit::Reset();
    }

    // Between the rows of a table: as if the next row were a test of its own.
    void Restart() {
        // The SetUp half empties the recorded traffic and notifications, so LastAnswer and
        // BroadcastIds speak only of the row at hand. A service declared in the loop body is still
        // alive at this point and goes at the end of the iteration.
        TearDown();
        SetUp();
    }
};

// --- answers ---

struct AnswerCase {
    // Goes into the failure trace, to tell which row of the table failed.
    const char* name;
    // Changes a default state before the service is built from it. A row that tests the defaults
    // leaves it alone.
    std::function<void(ServiceState&)> arrange;
    std::function<int()> call;
    // What the library's export returns, which it derives from the answer below.
    int result;
    // Compared as parsed JSON, so the order of members does not matter but an extra or missing one
    // does.
    const char* answer;  // the body the service answered with
};

TEST_F(SimulatedServiceTest, AnswersEachRequestKindFromItsState) {
    // Filled by the OAuth row through a reference capture. It lives outside the loop, so its
    // content outlasts the Restart after that row.
    char domain[64] = {};
    // The same answer can mean different results. "000" is SDK_OK for IsAccountLoggedIn but
    // SDK_ACCT_NOT_FIT for HasAccountChanged, where "010" marks the matching account; "100" means
    // nobody is signed in. A page's status 0 gives SDK_PENDING, while 1, 2 and 3 give SDK_OK, and
    // a nonzero vemiErrType such as 31 is returned as it is. The rows that need a login ignore the
    // page, so no later login can send another request.
    const std::vector<AnswerCase> cases{
        {"sign-in, signed in", [](ServiceState&) {}, [] { return SignIn("10086", "openid", nullptr); },
         SDK_OK, R"({"messageId":6684673,"errorCode":0,"accessCode":"NXAC7F3E9B2D41C8A605"})"},
        {"sign-in with account information", [](ServiceState& s) { s.accountInfo = R"({"nick":"Ann"})"; },
         [] { return AccountPickerSignIn("10086", "openid", nullptr); }, SDK_OK,
         R"({"messageId":6684673,"errorCode":0,"accessCode":"NXAC7F3E9B2D41C8A605","exMsg":"{\"nick\":\"Ann\"}"})"},
        {"sign-in, login needed",
         [](ServiceState& s) {
             s.loginNeeded = true;
             s.signInPage = SignInPageAction::Ignore;
         },
         [] { return SilentSignIn("10086", "openid", nullptr); }, SDK_PENDING,
         R"({"messageId":6684673,"errorCode":1})"},
        {"sign-in, not signed in",
         [](ServiceState& s) {
             s.signedIn = false;
             s.signInPage = SignInPageAction::Ignore;
         },
         [] { return SignIn("10086", "openid", nullptr); }, SDK_PENDING,
         R"({"messageId":6684673,"errorCode":1})"},
        {"account check, same account", [](ServiceState&) {}, [] { return HasAccountChanged("7310245"); },
         SDK_OK, R"({"checkResult":"010"})"},
        {"account check, other account", [](ServiceState&) {}, [] { return HasAccountChanged("7310246"); },
         SDK_ACCT_NOT_FIT, R"({"checkResult":"000"})"},
        {"account check, signed in", [](ServiceState&) {}, [] { return IsAccountLoggedIn(); }, SDK_OK,
         R"({"checkResult":"000"})"},
        {"account check, nobody", [](ServiceState& s) { s.signedIn = false; },
         [] { return IsAccountLoggedIn(); }, SDK_ACCT_NOT_LOGIN, R"({"checkResult":"100"})"},
        {"OAuth domain", [](ServiceState& s) { s.oauthDomain = "id.example"; },
         [&domain] { return GetOAuthDomain(domain, sizeof domain); }, SDK_OK,
         R"({"oauthDomain":"id.example"})"},
        {"country supported, any letter case", [](ServiceState&) {}, [] { return IsSupportAccount("gB"); },
         SDK_OK, R"({"isSupport":"Y"})"},
        {"country not supported", [](ServiceState& s) { s.supportedCountries = {"CN"}; },
         [] { return IsSupportAccount("DE"); }, SDK_NOT_SUPPORTED, R"({"isSupport":"N"})"},
        {"account centre", [](ServiceState&) {}, [] { return OpenAccountCenter(); }, SDK_OK,
         R"({"status":1})"},
        {"account centre, other status", [](ServiceState& s) { s.accountCenterStatus = 0; },
         [] { return OpenAccountCenterEx("{}"); }, SDK_PENDING, R"({"status":0})"},
        {"real-name page", [](ServiceState& s) { s.realNameStatus = 2; },
         [] { return OpenRealNameInfo("10086", "Demo"); }, SDK_OK, R"({"status":2})"},
        {"out-of-box login", [](ServiceState& s) { s.oobeStatus = 3; }, [] { return OpenOOBELogin(); },
         SDK_OK, R"({"status":3})"},
        {"password check", [](ServiceState&) {}, [] { return VerifyPassword(1); }, SDK_OK,
         R"({"result":{"vemiErrType":0}})"},
        {"password check refused", [](ServiceState& s) { s.vemiErrType = 31; },
         [] { return VerifyPassword(0); }, 31, R"({"result":{"vemiErrType":31}})"},
        {"child growth", [](ServiceState&) {}, [] { return OpenChildGrowUp(); }, SDK_OK,
         R"({"result":{"vemiErrType":0}})"},
        {"logout registration", [](ServiceState&) {}, [] { return SetLogoutEnable("{}"); }, SDK_OK,
         R"({"regResult":"LOGOUT_REG_OK"})"},
        {"logout registration, nobody signed in", [](ServiceState& s) { s.signedIn = false; },
         [] { return SetLogoutEnable("{}"); }, SDK_ERR_FAILED, R"({"regResult":"LOGOUT_REG_NOTLOGIN"})"},
        {"logout registration, other answer",
         [](ServiceState& s) { s.logoutRegistration = "LOGOUT_REG_FULL"; },
         [] { return SetLogoutEnable("{}"); }, SDK_ERR_RESPONSE, R"({"regResult":"LOGOUT_REG_FULL"})"},
    };

    for (const AnswerCase& test : cases) {
        SCOPED_TRACE(test.name);
        // A fresh state for each row, so what one arrange function changed does not leak into the
        // next.
        ServiceState state;
        test.arrange(state);
        SimulatedService service(state);
        EXPECT_EQ(test.result, test.call());
        // Read right after the call. A broadcast that follows is traffic of another kind and
        // cannot take the answer's place.
        EXPECT_EQ(LastAnswer(), Json::parse(test.answer));
        Restart();
    }
    // SDK_OK in the table shows only that the call succeeded; this shows that the domain reached
    // the caller's buffer.
    EXPECT_STREQ("id.example", domain);
}

// Keeps the code of each call and drops the three texts. It takes no lock, because the test reads
// the codes right after SendRequest returns and expects the callback to have run by then.
class RecordingCallBack : public BaseSDKCallBack {
public:
    void CallBack(int code, const char*, const char*, const char*) override { retCodes.push_back(code); }
    std::vector<int> retCodes;
};

TEST_F(SimulatedServiceTest, RefusesARequestItDoesNotKnowWithABaseLibraryError) {
    SimulatedService service;
    RecordingCallBack callback;
    // Four ways to be unknown: an id with no handler, an id given as a string although the number
    // 524330 is a valid sign-in request, a JSON array, and text that is not JSON. All end in the
    // same code.
    for (const char* body : {R"({"messageId":524289})", R"({"messageId":"524330"})", "[]", "not json"}) {
        SCOPED_TRACE(body);
        // One callback object serves all four bodies, so its list is emptied to let the check
        // below prove exactly one call for each request.
        callback.retCodes.clear();
        SendRequest("{}", body, &callback);
        EXPECT_EQ(callback.retCodes, std::vector<int>{907135002});
    }
}

// The kit's model answers every request kind of the protocol table: a kind
// added there without a handler in the model fails here.
TEST_F(SimulatedServiceTest, AnswersEveryRequestOfTheProtocolTable) {
    SimulatedService service;
    RecordingCallBack callback;
    for (const nx::base_link::RequestRow& row : nx::base_link::REQUEST_ROWS) {
        SCOPED_TRACE(row.apiName);
        callback.retCodes.clear();
        const Json header{{"apiLevel", "6"}, {"api_name", std::string("Account.") + row.apiName}};
        const Json body{{"messageId", row.messageId}, {"sdkProcessId", 4242}};
        SendRequest(header.dump().c_str(), body.dump().c_str(), &callback);
        EXPECT_EQ(callback.retCodes, std::vector<int>{0});
    }
}

TEST_F(SimulatedServiceTest, GoneServiceAnswersNothing) {
    { SimulatedService service; }
    // The service above was destroyed at its closing brace. The request still goes out, but with
    // no handler and nothing queued the library reports a missing response.
    EXPECT_EQ(SDK_ERR_RESPONSE, IsAccountLoggedIn());
}

TEST_F(SimulatedServiceTest, BuildersGiveTheAnswersAndBroadcastsTheLibraryReads) {
    // No SimulatedService exists here. The five queued responses are used up in order by the five
    // calls below, so the two lists must stay in step.
    nxtestkit::QueueResponse(nxtestkit::Response::SignInCode("C0DE", R"({"nick":"Ann"})"));
    nxtestkit::QueueResponse(nxtestkit::Response::LoginNeeded());
    nxtestkit::QueueResponse(nxtestkit::Response::SignInState(6));
    // The two header errors differ on purpose: 907135003 has a result code of its own,
    // SDK_ERR_BASE_13, while 5 falls back to the general SDK_ERR_FAILED.
    nxtestkit::QueueResponse(nxtestkit::Response::HeaderError(907135003));
    nxtestkit::QueueResponse(nxtestkit::Response::HeaderError(5));

    EXPECT_EQ(SDK_OK, SignIn("10086", "openid", nullptr));
    // This sign-in stays pending through the three calls after it, and the login broadcast below
    // resumes it.
    EXPECT_EQ(SDK_PENDING, SignIn("10086", "openid", nullptr));
    EXPECT_EQ(SDK_ACCT_STATE_6, SignIn("10086", "openid", nullptr));
    EXPECT_EQ(SDK_ERR_BASE_13, IsAccountLoggedIn());
    EXPECT_EQ(SDK_ERR_FAILED, IsAccountLoggedIn());

    // The pending sign-in resumes on the login broadcast; the library asks
    // again, and nothing answers this time.
    EXPECT_TRUE(
        nxtestkit::DeliverBroadcast(nxtestkit::Broadcast(NXTESTKIT_MSG_LOGIN_STATUS, R"({"status":1})")));
    // Needs no earlier OpenAccountCenter call: the library passes the closing on to the
    // application by itself.
    EXPECT_TRUE(nxtestkit::DeliverBroadcast(nxtestkit::Broadcast(NXTESTKIT_MSG_ACCOUNT_CENTER_CLOSED)));
    const std::vector<Notified> notified = Notifications();
    // One notification comes from the first sign-in, which succeeded at once, and one from the
    // account centre. The resumed sign-in got no answer and so adds none.
    ASSERT_EQ(2u, notified.size());
    EXPECT_EQ(NOTIFY_SIGNED_IN, notified[0].type);
    EXPECT_EQ(Text("C0DE"), notified[0].data);
    EXPECT_EQ(Text(R"({"nick":"Ann"})"), notified[0].data2);
    EXPECT_EQ(NOTIFY_ACCOUNT_CENTER_CLOSED, notified[1].type);
    // Five calls made by the test plus the one the library repeated.
    EXPECT_EQ(6u, nxtestkit::SentRequests().size()) << "the resumed sign-in was sent again";

    // The body must be a JSON object, because the builder adds it to the broadcast's own members.
    // An array is refused when the broadcast is built, before anything is delivered.
    EXPECT_THROW(nxtestkit::Broadcast(NXTESTKIT_MSG_LOGIN_STATUS, "[]"), std::invalid_argument);
}

// --- the sign-in page ---

ServiceState LoginFirst(SignInPageAction action) {
    // The common start for these tests: nobody is signed in, so a sign-in is answered with
    // errorCode 1, the library returns SDK_PENDING, and the page then does what the action says.
    ServiceState state;
    state.signedIn = false;
    state.signInPage = action;
    // Long enough for SignIn to return and for a second call to be made while the page is still
    // open, which the test that asks twice depends on.
    state.followUpDelayMs = 200;
    return state;
}

TEST_F(SimulatedServiceTest, LoginOnTheSignInPageSignsTheUserInAndTheLibraryGetsTheAccessCode) {
    ServiceState state = LoginFirst(SignInPageAction::LogIn);
    // Differs from the default code, so the notification proves that the code came from this
    // state.
    state.accessCode = "CODE1234";
    SimulatedService service(state);

    // The path under test: the first request is told that a login is needed, the login broadcast
    // follows after the delay, the library repeats its request, and the answer to that one carries
    // the access code.
    ASSERT_EQ(SDK_PENDING, SignIn("10086", "openid", nullptr));
    // The broadcast and the repeated request run on another thread, so the records are read only
    // after this returns.
    ASSERT_TRUE(service.WaitForFollowUps(kTimeout));

    // Must be fatal, since the next line takes the first element.
    ASSERT_EQ(BroadcastIds(), std::vector<int>{786434});
    const Json login = Broadcasts()[0];
    EXPECT_EQ(login["header"], Json::parse(R"({"action":"com.lumora.qvs.accountBroadcast"})"));
    Json expected{{"accountLoginType", 1},
                  {"errorCode", 0},
                  {"fromModuleId", 524288},
                  {"messageId", 786434},
                  {"status", 1},
                  {"toModuleId", 6684672},
                  {"sdkProcessId", RequestedProcessId()}};
    // The session id is not set in this test, so its value is taken over from the broadcast. The
    // equality below still checks every other member and refuses extra ones.
    expected["winSessionId"] = login["body"]["winSessionId"];
    EXPECT_EQ(login["body"], expected);

    const std::vector<Notified> notified = Notifications();
    ASSERT_EQ(1u, notified.size());
    EXPECT_EQ(NOTIFY_SIGNED_IN, notified[0].type);
    EXPECT_EQ(Text("CODE1234"), notified[0].data);
    // The notification comes from the thread that delivered the broadcast, so an application's
    // callback must expect that.
    EXPECT_FALSE(notified[0].onTestThread);
    // The login changed the service's own state, not only the messages. The next call shows that
    // later answers are given from the changed state.
    EXPECT_TRUE(service.CurrentState().signedIn);
    EXPECT_EQ(SDK_OK, IsAccountLoggedIn());
}

TEST_F(SimulatedServiceTest, AccessCodeBroadcastFollowsTheLoginInOrder) {
    ServiceState state = LoginFirst(SignInPageAction::LogIn);
    // Adds a second broadcast after the login, which carries the access code itself.
    state.accessCodeBroadcast = true;
    state.accountInfo = R"({"nick":"Ann"})";
    SimulatedService service(state);

    ASSERT_EQ(SDK_PENDING, AccountPickerSignIn("10086", "openid", nullptr));
    ASSERT_TRUE(service.WaitForFollowUps(kTimeout));

    // The order matters as well as the content: the login is announced first, then the code.
    EXPECT_EQ(BroadcastIds(), (std::vector<int>{786434, 6684673}));
    const Json code = Broadcasts().back()["body"];
    EXPECT_EQ(code["accessCode"], "NXAC7F3E9B2D41C8A605");
    EXPECT_EQ(code["exMsg"], R"({"nick":"Ann"})");
    // 0 here, although the login broadcast carries 1 in the member of the same name.
    EXPECT_EQ(code["accountLoginType"], 0);
    EXPECT_EQ(code["errorCode"], 0);
    EXPECT_EQ(code["sdkProcessId"], RequestedProcessId());

    // One access code from the library's second request, one from the broadcast.
    const std::vector<Notified> notified = Notifications();
    ASSERT_EQ(2u, notified.size());
    // Both routes must give the application the same thing. The second text is not the plain
    // account information: it also has "accountAttr", which the state above does not contain.
    for (const Notified& notification : notified) {
        EXPECT_EQ(NOTIFY_SIGNED_IN, notification.type);
        EXPECT_EQ(Text("NXAC7F3E9B2D41C8A605"), notification.data);
        EXPECT_EQ(Text(R"({"accountAttr":"0","nick":"Ann"})"), notification.data2);
    }
}

TEST_F(SimulatedServiceTest, ClosingTheSignInPageLeavesTheUserSignedOut) {
    SimulatedService service(LoginFirst(SignInPageAction::Close));

    ASSERT_EQ(SDK_PENDING, SignIn("10086", "openid", nullptr));
    ASSERT_TRUE(service.WaitForFollowUps(kTimeout));

    // One broadcast with another id than a login has, and no request is repeated after it.
    ASSERT_EQ(BroadcastIds(), std::vector<int>{6684675});
    EXPECT_EQ(Broadcasts()[0]["body"]["accountLoginType"], 1);
    const std::vector<Notified> notified = Notifications();
    ASSERT_EQ(1u, notified.size());
    EXPECT_EQ(NOTIFY_SIGN_IN_CLOSED, notified[0].type);
    // Closing the page leaves signedIn false, so the account check is still answered as for
    // nobody.
    EXPECT_EQ(SDK_ACCT_NOT_LOGIN, IsAccountLoggedIn());
}

TEST_F(SimulatedServiceTest, OpenSignInPageShowsAsASignInUnderWay) {
    ServiceState state = LoginFirst(SignInPageAction::Ignore);
    // Overrides what LoginFirst set. The account is known but must log in again, so the page opens
    // and the checks below still have an account to compare.
    state.signedIn = true;
    state.loginNeeded = true;
    SimulatedService service(state);

    ASSERT_EQ(SDK_PENDING, SignIn("10086", "openid", nullptr));
    // While the page is open, the account check tells two cases apart. The matching user id gives
    // the "fit" result; IsAccountLoggedIn passes no id to compare and gets the "not fit" one,
    // although an account is signed in.
    EXPECT_EQ(SDK_ACCT_LOGGING_IN_FIT, HasAccountChanged("7310245"));
    EXPECT_EQ(SDK_ACCT_LOGGING_IN_NOT_FIT, IsAccountLoggedIn());
    // An ignored page schedules nothing, so this returns true without any broadcast having gone
    // out.
    ASSERT_TRUE(service.WaitForFollowUps(kTimeout));
    EXPECT_TRUE(BroadcastIds().empty());
}

TEST_F(SimulatedServiceTest, SignInPageOpensOnceThoughTheApplicationAsksTwice) {
    SimulatedService service(LoginFirst(SignInPageAction::LogIn));

    ASSERT_EQ(SDK_PENDING, SignIn("10086", "openid", nullptr));
    // Asked while the page from the first call is still open. It is pending too, but it neither
    // opens a second page nor leads to a second notification.
    ASSERT_EQ(SDK_PENDING, SignIn("10086", "openid", nullptr));
    ASSERT_TRUE(service.WaitForFollowUps(kTimeout));
    EXPECT_EQ(BroadcastIds(), std::vector<int>{786434});
    EXPECT_EQ(1u, Notifications().size());
}

TEST_F(SimulatedServiceTest, UserFollowsTheScriptOfSignInPageStepsThenTheStandingAction) {
    ServiceState state = LoginFirst(SignInPageAction::Ignore);
    // Each opening takes the front step, with its own delay in place of followUpDelayMs. The
    // standing action is Ignore, so a broadcast can come only from the script.
    state.signInPageSteps = {{SignInPageAction::Close, 200}, {SignInPageAction::LogIn, 250}};
    SimulatedService service(state);

    ASSERT_EQ(SDK_PENDING, SignIn("10086", "openid", nullptr));
    // The first page must be closed before the next SignIn; otherwise that call would join the
    // open page and take no step.
    ASSERT_TRUE(service.WaitForFollowUps(kTimeout));
    EXPECT_EQ(1u, service.CurrentState().signInPageSteps.size()) << "each opening takes one step";
    ASSERT_EQ(SDK_PENDING, SignIn("10086", "openid", nullptr));
    ASSERT_TRUE(service.WaitForFollowUps(kTimeout));

    EXPECT_EQ(BroadcastIds(), (std::vector<int>{6684675, 786434}));
    const std::vector<Notified> notified = Notifications();
    ASSERT_EQ(2u, notified.size());
    EXPECT_EQ(NOTIFY_SIGN_IN_CLOSED, notified[0].type);
    EXPECT_EQ(NOTIFY_SIGNED_IN, notified[1].type);
    EXPECT_TRUE(service.CurrentState().signInPageSteps.empty());

    // The script used up, the standing action: the user ignores the page.
    service.SetState([&service] {
        // Starts from the current state, so the login made by the script and the used-up script
        // are kept. Only loginNeeded changes, because a signed-in user would otherwise get an
        // access code at once and no page would open.
        ServiceState later = service.CurrentState();
        later.loginNeeded = true;
        return later;
    }());
    ASSERT_EQ(SDK_PENDING, SignIn("10086", "openid", nullptr));
    ASSERT_TRUE(service.WaitForFollowUps(kTimeout));
    // Still the two from the script: the third opening added none. TearDown ends the sign-in that
    // is left pending.
    EXPECT_EQ(2u, BroadcastIds().size());
}

// --- pages and flows ---

struct FlowCase {
    const char* name;
    std::function<void(ServiceState&)> arrange;
    std::function<int()> call;
    // Empty when the page stays open or the request is refused. The check builds its expected body
    // from the first id, so a row holds at most one.
    std::vector<int> broadcastIds;
    Json extraBody;  // members besides the routing ones and "sdkProcessId"
    // No value means that the application must not be called at all.
    std::optional<int> notified;
    // The second text of the notification, with no value standing for a null pointer.
    Text data2;
};

TEST_F(SimulatedServiceTest, PagesAndFlowsEndInTheirBroadcastsForThisProcess) {
    const Json none = Json::object();
    // The real-name status chooses the outcome: verified by default, 0 is announced as closed
    // without verification, and -1 sends nothing. Messages are JSON text placed in the broadcast
    // as values, so {"ok":true} travels as an object and "done" reaches the application with its
    // quotes. An empty message leaves the member out, and the application then gets an empty text,
    // not null. A nonzero vemiErrType means that no broadcast follows.
    const std::vector<FlowCase> cases{
        {"account centre closed",
         [](ServiceState&) {},
         [] { return OpenAccountCenter(); },
         {6684691},
         none,
         NOTIFY_ACCOUNT_CENTER_CLOSED,
         std::nullopt},
        {"account centre left open",
         [](ServiceState& s) { s.accountCenterClosed = false; },
         [] { return OpenAccountCenterEx(nullptr); },
         {},
         none,
         std::nullopt,
         std::nullopt},
        {"real name verified",
         [](ServiceState&) {},
         [] { return OpenRealNameInfo("10086", "Demo"); },
         {6684685},
         {{"authStatus", 1}},
         NOTIFY_REAL_NAME_AUTH,
         std::nullopt},
        {"real name not verified",
         [](ServiceState& s) { s.realNameAuthStatus = 0; },
         [] { return OpenRealNameInfo("10086", "Demo"); },
         {6684685},
         {{"authStatus", 0}},
         NOTIFY_REAL_NAME_CLOSED,
         std::nullopt},
        {"real-name page left open",
         [](ServiceState& s) { s.realNameAuthStatus = -1; },
         [] { return OpenRealNameInfo("10086", "Demo"); },
         {},
         none,
         std::nullopt,
         std::nullopt},
        {"password checked",
         [](ServiceState& s) { s.passwordCheckMessage = R"({"ok":true})"; },
         [] { return VerifyPassword(0); },
         {6684690},
         {{"message", {{"ok", true}}}},
         NOTIFY_PWD_VERIFY_RESULT,
         Text(R"({"ok":true})")},
        {"password checked without message",
         [](ServiceState& s) { s.passwordCheckMessage.clear(); },
         [] { return VerifyPassword(1); },
         {6684690},
         none,
         NOTIFY_PWD_VERIFY_RESULT,
         Text("")},
        {"password check refused",
         [](ServiceState& s) { s.vemiErrType = 5; },
         [] { return VerifyPassword(0); },
         {},
         none,
         std::nullopt,
         std::nullopt},
        {"password check left open",
         [](ServiceState& s) { s.passwordCheckFinished = false; },
         [] { return VerifyPassword(0); },
         {},
         none,
         std::nullopt,
         std::nullopt},
        {"child-growth page left open",
         [](ServiceState& s) { s.childGrowthFinished = false; },
         [] { return OpenChildGrowUp(); },
         {},
         none,
         std::nullopt,
         std::nullopt},
        {"child growth",
         [](ServiceState& s) { s.childGrowthMessage = R"("done")"; },
         [] { return OpenChildGrowUp(); },
         {6684692},
         {{"message", "done"}},
         NOTIFY_GROW_UP_RESULT,
         Text(R"("done")")},
    };

    for (const FlowCase& test : cases) {
        SCOPED_TRACE(test.name);
        ServiceState state;
        // Short, so the table runs quickly, and set before arrange, so a row could still choose
        // its own delay.
        state.followUpDelayMs = 5;
        test.arrange(state);
        SimulatedService service(state);
        // The return value is not checked here; the table of answers covers it. Only what follows
        // the answer counts.
        test.call();
        ASSERT_TRUE(service.WaitForFollowUps(kTimeout));

        EXPECT_EQ(BroadcastIds(), test.broadcastIds);
        if (!test.broadcastIds.empty()) {
            // Starts from the row's own members and adds the routing ones, then compares the whole
            // body, so an unexpected member fails the row.
            Json expected = test.extraBody;
            expected.update({{"fromModuleId", 524288},
                             {"messageId", test.broadcastIds[0]},
                             {"sdkProcessId", RequestedProcessId()},
                             {"toModuleId", 6684672}});
            EXPECT_EQ(Broadcasts()[0]["body"], expected);
        }
        const std::vector<Notified> notified = Notifications();
        // Also checks silence: rows without a notification must have an empty list once the
        // follow-ups are over.
        ASSERT_EQ(test.notified ? 1u : 0u, notified.size());
        if (test.notified) {
            EXPECT_EQ(*test.notified, notified[0].type);
            EXPECT_EQ(test.data2, notified[0].data2);
            EXPECT_FALSE(notified[0].onTestThread);
        }
        Restart();
    }
}

TEST_F(SimulatedServiceTest, ConfiguredIdsStandInForWhatTheRequestDoesNotCarry) {
    ServiceState state;
    state.followUpDelayMs = 0;
    SimulatedService service(state);
    // Sent through SendRequest directly, the next request has no "sdkProcessId", so the broadcast
    // can take its id only from here.
    service.SetProcessId(4711);
    service.SetSessionId(77);
    RecordingCallBack callback;
    SendRequest("{}", R"({"messageId":524338})", &callback);
    ASSERT_TRUE(service.WaitForFollowUps(kTimeout));
    ASSERT_EQ(BroadcastIds(), std::vector<int>{6684691});
    EXPECT_EQ(Broadcasts()[0]["body"]["sdkProcessId"], 4711);

    ServiceState login = LoginFirst(SignInPageAction::LogIn);
    // Replaces the state but not the ids set above: the session id 77 still turns up in the login
    // broadcast.
    service.SetState(login);
    // This request brings its own process id, 12, which wins over the configured 4711. It has no
    // session id, so that one still comes from the service.
    SendRequest("{}", R"({"messageId":524330,"sdkProcessId":12})", &callback);
    ASSERT_TRUE(service.WaitForFollowUps(kTimeout));
    ASSERT_EQ(BroadcastIds(), (std::vector<int>{6684691, 786434}));
    EXPECT_EQ(Broadcasts()[1]["body"]["sdkProcessId"], 12);
    EXPECT_EQ(Broadcasts()[1]["body"]["winSessionId"], 77);
}

TEST_F(SimulatedServiceTest, BroadcastsWaitForTheirDelayAndGoWithTheService) {
    ServiceState state;
    // A minute, far longer than the test runs. The broadcast is certain to be still waiting when
    // the service is destroyed.
    state.followUpDelayMs = 60000;
    {
        SimulatedService service(state);
        ASSERT_EQ(SDK_OK, OpenAccountCenter());
        // False because a follow-up is outstanding; the 20 ms limit is given in order to be
        // reached.
        EXPECT_FALSE(service.WaitForFollowUps(20ms));
    }
    // Destroying the service dropped the waiting broadcast. It was not sent early, and the
    // destructor did not sit out the minute.
    EXPECT_TRUE(Broadcasts().empty());
    EXPECT_TRUE(Notifications().empty());
}

// --- scenarios ---

struct RefusalCase {
    // The scenario's JSON, which also serves as the trace when a row fails.
    const char* text;
    const char* error;  // after "bad.json: "
};

TEST(ScenarioLoader, RefusesMalformedScenariosNamingTheFileAndTheProblem) {
    // Each row expects one message, which also fixes the order of checks: two of the
    // "signInPageSteps" rows have no "steps" at all, yet the service's problem is the one
    // reported. Steps are counted from 0 and arguments from 1. Types are not converted, so "0" is
    // no integer. The value 4294967296 is 2^32, which would turn into 0 if it were cut to 32 bits,
    // and it is refused instead.
    const std::vector<RefusalCase> cases{
        {R"([])", "a scenario must be a JSON object"},
        {R"({"description":"d","steps":[{"note":"n"}],"extra":1})", R"(unknown member "extra")"},
        {R"({"steps":[{"note":"n"}]})", R"(missing "description")"},
        {R"({"description":7,"steps":[{"note":"n"}]})", R"("description" must be a string)"},
        {R"({"description":"d"})", R"(missing "steps")"},
        {R"({"description":"d","steps":[]})", R"("steps" must be a non-empty array)"},
        {R"({"description":"d","steps":{}})", R"("steps" must be a non-empty array)"},
        {R"({"description":"d","service":[],"steps":[{"note":"n"}]})", R"("service" must be an object)"},
        {R"({"description":"d","service":{"signedin":true},"steps":[{"note":"n"}]})",
         R"(service: unknown member "signedin")"},
        {R"({"description":"d","service":{"signedIn":"yes"},"steps":[{"note":"n"}]})",
         R"(service: "signedIn" must be a boolean)"},
        {R"({"description":"d","service":{"followUpDelayMs":1.5},"steps":[{"note":"n"}]})",
         R"(service: "followUpDelayMs" must be an integer)"},
        {R"({"description":"d","service":{"followUpDelayMs":4294967296},"steps":[{"note":"n"}]})",
         R"(service: "followUpDelayMs" must be an integer)"},
        {R"({"description":"d","service":{"followUpDelayMs":-1},"steps":[{"note":"n"}]})",
         R"(service: "followUpDelayMs" must not be negative)"},
        {R"({"description":"d","service":{"supportedCountries":["DE",1]},"steps":[{"note":"n"}]})",
         R"(service: "supportedCountries" must be an array of strings)"},
        {R"({"description":"d","service":{"accountInfo":"{}"},"steps":[{"note":"n"}]})",
         R"(service: "accountInfo" must be an object)"},
        {R"({"description":"d","service":{"signInPage":"login"},"steps":[{"note":"n"}]})",
         R"(service: "signInPage" must be "logIn", "close" or "ignore")"},
        {R"({"description":"d","service":{"signInPageSteps":{"action":"close"}},"steps":[{"note":"n"}]})",
         R"(service: "signInPageSteps" must be an array of objects with "action" ("logIn", "close" or )"
         R"("ignore") and optionally "afterMs" (a non-negative integer))"},
        {R"({"description":"d","service":{"signInPageSteps":[{"afterMs":5}]},"steps":[{"note":"n"}]})",
         R"(service: "signInPageSteps" must be an array of objects with "action" ("logIn", "close" or )"
         R"("ignore") and optionally "afterMs" (a non-negative integer))"},
        {R"({"description":"d","service":{"signInPageSteps":[{"action":"close","afterMs":-1}]}})",
         R"(service: "signInPageSteps" must be an array of objects with "action" ("logIn", "close" or )"
         R"("ignore") and optionally "afterMs" (a non-negative integer))"},
        {R"({"description":"d","service":{"signInPageSteps":[{"action":"close","delay":1}]}})",
         R"(service: "signInPageSteps" must be an array of objects with "action" ("logIn", "close" or )"
         R"("ignore") and optionally "afterMs" (a non-negative integer))"},
        {R"({"description":"d","steps":["Init"]})", "steps[0]: a step must be an object"},
        {R"({"description":"d","steps":[{"note":"n"},{}]})",
         R"(steps[1]: a step needs "call", "waitFor" or "note")"},
        {R"({"description":"d","steps":[{"call":"Init","expected":0}]})",
         R"(steps[0]: unknown member "expected")"},
        {R"({"description":"d","steps":[{"call":"SignUp"}]})", R"(steps[0]: unknown export "SignUp")"},
        {R"({"description":"d","steps":[{"call":"RegisterNotifyFunction"}]})",
         R"(steps[0]: unknown export "RegisterNotifyFunction")"},
        {R"({"description":"d","steps":[{"call":["Init"]}]})", R"(steps[0]: "call" must be a string)"},
        {R"({"description":"d","steps":[{"call":"SignIn","args":["a","b"]}]})",
         R"(steps[0]: "SignIn" takes 3 argument(s), not 2)"},
        {R"({"description":"d","steps":[{"call":"Init","args":{}}]})",
         R"(steps[0]: "args" must be an array)"},
        {R"({"description":"d","steps":[{"call":"VerifyPassword","args":["0"]}]})",
         R"(steps[0]: argument 1 of "VerifyPassword" must be an integer)"},
        {R"({"description":"d","steps":[{"call":"HasAccountChanged","args":[7]}]})",
         R"(steps[0]: argument 1 of "HasAccountChanged" must be a string or null)"},
        {R"({"description":"d","steps":[{"call":"Init","expect":"SDK_FINE"}]})",
         R"(steps[0]: "expect" must be a result code's name or an integer)"},
        {R"({"description":"d","steps":[{"waitFor":"NOTIFY_DONE"}]})",
         R"(steps[0]: "waitFor" must be a notification type's name or number)"},
        {R"({"description":"d","steps":[{"waitFor":14}]})",
         R"(steps[0]: "waitFor" must be a notification type's name or number)"},
        {R"({"description":"d","steps":[{"waitFor":1,"timeoutMs":0}]})",
         R"(steps[0]: "timeoutMs" must be an integer from 1 to 60000)"},
        {R"({"description":"d","steps":[{"waitFor":1,"timeoutMs":60001}]})",
         R"(steps[0]: "timeoutMs" must be an integer from 1 to 60000)"},
        {R"({"description":"d","steps":[{"call":"Init","waitFor":1}]})",
         R"(steps[0]: a step either calls or waits, not both)"},
        {R"({"description":"d","steps":[{"note":"n","expect":0}]})",
         R"(steps[0]: "args" and "expect" belong to a "call")"},
        {R"({"description":"d","steps":[{"call":"Init","timeoutMs":5}]})",
         R"(steps[0]: "timeoutMs" belongs to a "waitFor")"},
        {R"({"description":"d","steps":[{"note":3}]})", R"(steps[0]: "note" must be a string)"},
    };

    for (const RefusalCase& test : cases) {
        SCOPED_TRACE(test.text);
        // Given with folders, while the expected messages start with the bare file name.
        const nxtestkit::ScenarioLoad load = nxtestkit::ParseScenario(test.text, "/some/folder/bad.json");
        EXPECT_FALSE(load.scenario.has_value());
        EXPECT_EQ(load.error, std::string("bad.json: ") + test.error);
    }
}

// The exports a scenario may call are those of the protocol table but the one
// whose parameter is a function, each with the kinds of its parameters.
TEST(ScenarioLoader, CallsEveryExportButRegisterNotifyFunctionWithItsParameterKinds) {
    std::vector<std::string> expected;
    for (const nx::base_link::ExportRow& row : nx::base_link::EXPORT_ROWS) {
        if (std::string(row.name) != "RegisterNotifyFunction") expected.push_back(row.name);
    }
    std::vector<std::string> names;
    for (const nxtestkit::ScenarioExport& known : nxtestkit::ScenarioExports()) names.push_back(known.name);
    EXPECT_EQ(names, expected);

    const std::pair<const char*, const char*> kinds[] = {
        {"Init", ""},
        {"SignIn", "ttt"},
        {"OpenRealNameInfo", "tt"},
        {"HasAccountChanged", "t"},
        {"VerifyPassword", "i"},
        {"GetOAuthDomain", "i"},  // its buffer's size
    };
    for (const auto& [name, params] : kinds) {
        SCOPED_TRACE(name);
        const auto& all = nxtestkit::ScenarioExports();
        const auto known = std::find_if(
            all.begin(), all.end(),
            [name = name](const nxtestkit::ScenarioExport& e) { return std::string(name) == e.name; });
        ASSERT_NE(known, all.end());
        EXPECT_STREQ(known->params, params);
    }
}

TEST(ScenarioLoader, RefusesTextThatIsNotJsonAndAFileThatCannotBeRead) {
    const nxtestkit::ScenarioLoad broken = nxtestkit::ParseScenario(R"({"description":)", "broken.json");
    EXPECT_FALSE(broken.scenario.has_value());
    // rfind with position 0 tests only the beginning. What follows is the JSON parser's own
    // wording, which the test does not fix.
    EXPECT_EQ(0u, broken.error.rfind("broken.json: not JSON: ", 0)) << broken.error;

    // A file that cannot be opened is reported through the same error member as a malformed one,
    // not by an exception.
    const nxtestkit::ScenarioLoad missing = nxtestkit::LoadScenarioFile("no/such/folder/missing.json");
    EXPECT_FALSE(missing.scenario.has_value());
    EXPECT_EQ(missing.error, "missing.json: cannot be read");
}

TEST(ScenarioLoader, ReadsTheServiceStateAndTheSteps) {
    // The step list ends up covering the accepted forms: a note together with a call, a null
    // argument, an expectation by name and by number, and a wait with and without its own timeout.
    const nxtestkit::ScenarioLoad load = nxtestkit::ParseScenario(R"({
        "description": "all of it",
        "service": {"signedIn": false, "userId": "42", "loginNeeded": true, "signInPage": "close",
                    "accessCodeBroadcast": true, "accessCode": "AB", "accountInfo": {"b": 1, "a": [2]},
                    "supportedCountries": ["NL"], "oauthDomain": "o.example",
                    "logoutRegistration": "X", "accountCenterStatus": 2, "accountCenterClosed": false,
                    "realNameStatus": 3, "realNameAuthStatus": -1, "oobeStatus": 4, "vemiErrType": 5,
                    "passwordCheckMessage": "ok", "childGrowthMessage": null,
                    "passwordCheckFinished": false, "childGrowthFinished": false,
                    "signInPageSteps": [{"action": "ignore", "afterMs": 7}, {"action": "logIn"}],
                    "followUpDelayMs": 0},
        "steps": [{"note": "first", "call": "SignIn", "args": ["1", null, "{}"], "expect": "SDK_PENDING"},
                  {"call": "VerifyPassword", "args": [-3], "expect": -7},
                  {"waitFor": "NOTIFY_SIGN_IN_CLOSED", "timeoutMs": 50},
                  {"waitFor": -1},
                  {"note": "last"}]})",
                                                                  "scenarios/all-of-it.json");
    // Fatal, because the next line dereferences the scenario. The loader's own message is printed
    // to say what was refused.
    ASSERT_TRUE(load.scenario.has_value()) << load.error;
    const nxtestkit::Scenario& scenario = *load.scenario;
    // Taken from the file name without folder and extension, not from anything in the JSON.
    EXPECT_EQ(scenario.name, "all-of-it");
    EXPECT_EQ(scenario.description, "all of it");

    const ServiceState& s = scenario.service;
    EXPECT_FALSE(s.signedIn);
    EXPECT_EQ(s.userId, "42");
    EXPECT_TRUE(s.loginNeeded);
    EXPECT_EQ(s.signInPage, SignInPageAction::Close);
    EXPECT_TRUE(s.accessCodeBroadcast);
    EXPECT_EQ(s.accessCode, "AB");
    // Kept as compact text made from the parsed object. The JSON library sorts members by name, so
    // "a" comes before "b" although the file has them the other way round.
    EXPECT_EQ(s.accountInfo, R"({"a":[2],"b":1})");
    EXPECT_EQ(s.supportedCountries, std::vector<std::string>{"NL"});
    EXPECT_EQ(s.oauthDomain, "o.example");
    EXPECT_EQ(s.logoutRegistration, "X");
    EXPECT_EQ(s.accountCenterStatus, 2);
    EXPECT_FALSE(s.accountCenterClosed);
    EXPECT_EQ(s.realNameStatus, 3);
    EXPECT_EQ(s.realNameAuthStatus, -1);
    EXPECT_EQ(s.oobeStatus, 4);
    EXPECT_EQ(s.vemiErrType, 5);
    // Messages may be any JSON value and are stored as JSON text. The string keeps its quotes, and
    // null becomes the four letters "null", which is not the same as the empty text that means no
    // message.
    EXPECT_EQ(s.passwordCheckMessage, R"("ok")");
    EXPECT_EQ(s.childGrowthMessage, "null");
    EXPECT_FALSE(s.passwordCheckFinished);
    EXPECT_FALSE(s.childGrowthFinished);
    EXPECT_EQ(s.followUpDelayMs, 0);
    ASSERT_EQ(2u, s.signInPageSteps.size());
    EXPECT_EQ(s.signInPageSteps[0].action, SignInPageAction::Ignore);
    EXPECT_EQ(s.signInPageSteps[0].afterMs, 7);
    EXPECT_EQ(s.signInPageSteps[1].action, SignInPageAction::LogIn);
    EXPECT_EQ(s.signInPageSteps[1].afterMs, 0) << "the service's delay, though it comes later";

    ASSERT_EQ(5u, scenario.steps.size());
    const nxtestkit::ScenarioStep& signIn = scenario.steps[0];
    EXPECT_EQ(signIn.note, "first");
    EXPECT_EQ(signIn.call, "SignIn");
    // Each argument keeps its JSON type: text stays a string and null becomes a null pointer, so a
    // scenario can pass null to an export.
    EXPECT_EQ(signIn.args,
              (std::vector<nxtestkit::ScenarioArg>{std::string("1"), nullptr, std::string("{}")}));
    // The name in the file has been turned into the number by now. The next step gives its
    // expectation as a number, which is taken as it is.
    EXPECT_EQ(signIn.expect, SDK_PENDING);
    EXPECT_EQ(scenario.steps[1].args, std::vector<nxtestkit::ScenarioArg>{-3});
    EXPECT_EQ(scenario.steps[1].expect, -7);
    EXPECT_EQ(scenario.steps[2].waitFor, NOTIFY_SIGN_IN_CLOSED);
    EXPECT_EQ(scenario.steps[2].timeoutMs, 50);
    // The file says -1, so negative types are accepted by number, while 14 is refused in the table
    // above.
    EXPECT_EQ(scenario.steps[3].waitFor, NOTIFY_SIGN_IN_ERROR);
    // The default, in milliseconds, for a wait that names no timeout.
    EXPECT_EQ(scenario.steps[3].timeoutMs, 2000);
    // A step with only a note is known by these two: no call and nothing to wait for.
    EXPECT_TRUE(scenario.steps[4].call.empty());
    EXPECT_FALSE(scenario.steps[4].waitFor.has_value());
}

}  // namespace
