// A simulated account service on top of the test kit, and the scenarios that
// the demo program plays against it.
//
// SimulatedService installs itself as the kit's responder and answers every
// request of NxAccountSdk as the account service would, from a small state
// (ServiceState). Afterwards it plays the user's part: after a delay it sends
// the broadcasts that follow a page or a login (the user logs in, closes the
// sign-in page, closes the account centre or the real-name page, finishes a
// password check or the child-growth page), one after another on a thread of
// the kit, in the order in which they were caused.
//
// Typical test of an application's sign-in code:
//   nxtestkit::Reset();
//   nxtestkit::ServiceState state;
//   state.signedIn = false;  // the user logs in on the sign-in page first
//   nxtestkit::SimulatedService service(state);
//   EXPECT_EQ(6, SignIn("10086", "openid", nullptr));
//   ... the access code arrives by notification 1 on the broadcast thread ...
//   EXPECT_TRUE(service.WaitForFollowUps());
#ifndef NX_SIMULATED_SERVICE_H
#define NX_SIMULATED_SERVICE_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "nx_testkit.h"

namespace nxtestkit {

// What the user does on the sign-in page that a sign-in needing a login opens.
enum class SignInPageAction {
    LogIn,   // logs in: the login broadcast, then the library asks again and gets the access code
    Close,   // closes the page: the sign-in-page-closed broadcast
    Ignore,  // does nothing: the sign-in stays pending
};

// What the user does on one opening of the sign-in page, and after how long.
struct SignInPageStep {
    SignInPageAction action = SignInPageAction::LogIn;
    int afterMs = 100;
};

// The service's state and its user's behaviour. Texts holding JSON are sent
// as JSON values; an empty one leaves its member out.
struct ServiceState {
    // The account: is one signed in on this machine, and which.
    bool signedIn = true;
    std::string userId = "7310245";

    // Sign-in: a sign-in needs a login first when nobody is signed in, or
    // always with loginNeeded; the user then acts on the sign-in page.
    bool loginNeeded = false;
    SignInPageAction signInPage = SignInPageAction::LogIn;
    // The user's script: each opening of the sign-in page takes the first
    // step left (and removes it); once none is left, signInPage after
    // followUpDelayMs.
    std::vector<SignInPageStep> signInPageSteps;
    bool accessCodeBroadcast = false;  // after the login, the access code also comes by broadcast
    std::string accessCode = "NXAC7F3E9B2D41C8A605";
    std::string accountInfo;  // "exMsg" sent with the access code: JSON text

    // Questions answered at once.
    std::vector<std::string> supportedCountries{"CN", "DE", "FR", "GB", "JP", "US"};  // letter case ignored
    std::string oauthDomain = "oauth.account.example";
    std::string logoutRegistration = "LOGOUT_REG_OK";  // "regResult" while signed in

    // Pages: the "status" each answers with, and what the user does there.
    int accountCenterStatus = 1;
    bool accountCenterClosed = true;  // the user closes the account centre
    int realNameStatus = 1;
    int realNameAuthStatus = 1;  // "authStatus" when the user closes the page; negative: it stays open
    int oobeStatus = 1;

    // Password check and child growth: a non-zero error type refuses the page;
    // otherwise the user finishes it (unless told not to: then it waits for
    // the user of nxaccount-emulator) and its result comes with this message
    // (JSON text).
    int vemiErrType = 0;
    bool passwordCheckFinished = true;
    std::string passwordCheckMessage = R"({"verifyResult":"passed"})";
    bool childGrowthFinished = true;
    std::string childGrowthMessage = R"({"guardianResult":"approved"})";

    // From a request to the broadcasts that it causes.
    int followUpDelayMs = 100;
};

// Installs itself as the kit's responder for its lifetime; one at a time.
// Create it after nxtestkit::Reset(), which removes the responder. Destroying
// it drops the broadcasts not yet sent and waits for one being delivered, so
// it must not be destroyed from inside a notify callback.
// (Its members are exported one by one, not the class: on Windows an exported
// class would export its private std::shared_ptr member too.)
class SimulatedService {
public:
    NXTESTKIT_API explicit SimulatedService(ServiceState state = ServiceState());
    NXTESTKIT_API ~SimulatedService();
    SimulatedService(const SimulatedService&) = delete;
    SimulatedService& operator=(const SimulatedService&) = delete;

    // The state as it is now: a login on the sign-in page signs the user in.
    NXTESTKIT_API ServiceState CurrentState() const;
    NXTESTKIT_API void SetState(const ServiceState& state);

    // The process and Windows session that broadcasts name when the request
    // that caused them carried no "sdkProcessId". Both default to those of
    // the running process.
    NXTESTKIT_API void SetProcessId(std::uint32_t processId);
    NXTESTKIT_API void SetSessionId(std::uint32_t sessionId);

    // Waits until every broadcast caused so far has been delivered; false
    // when that has not happened within the timeout.
    NXTESTKIT_API bool WaitForFollowUps(std::chrono::milliseconds timeout = std::chrono::seconds(5));

    class Core;

private:
    std::shared_ptr<Core> core_;
};

// A scenario: the service's state and the steps that the demo plays.
// Scenario files are JSON objects:
//   {"description": "one line",
//    "service": {ServiceState members by their names; "signInPage" is
//                "logIn", "close" or "ignore"; "signInPageSteps" is
//                [{"action": "close", "afterMs": 200}, ...] ("afterMs"
//                defaults to "followUpDelayMs"); JSON members as JSON values},
//    "steps": [{"note": "said before the step"},
//              {"call": "SignIn", "args": ["10086", "openid", null], "expect": "SDK_PENDING"},
//              {"waitFor": "NOTIFY_SIGNED_IN", "timeoutMs": 3000}]}
// "expect" and "waitFor" take a name of the public header or its number.
using ScenarioArg = std::variant<std::nullptr_t, std::string, int>;

struct ScenarioStep {
    std::string note;  // may be empty
    std::string call;  // an export's name; empty for a step that only waits or notes
    std::vector<ScenarioArg> args;
    std::optional<int> expect;   // the result code the call must return
    std::optional<int> waitFor;  // a notification type that must arrive
    int timeoutMs = 2000;        // how long to wait for it
};

struct Scenario {
    std::string name;  // the file name without ".json"
    std::string description;
    ServiceState service;
    std::vector<ScenarioStep> steps;
};

// A scenario, or the reason why there is none: the file name, then the problem.
struct ScenarioLoad {
    std::optional<Scenario> scenario;
    std::string error;
};

NXTESTKIT_API ScenarioLoad ParseScenario(const std::string& text, const std::string& fileName);
// path: UTF-8.
NXTESTKIT_API ScenarioLoad LoadScenarioFile(const std::string& path);

// One export that a scenario may call, with its parameters: 't' a text (or
// null), 'i' an integer. GetOAuthDomain's one parameter is its buffer size.
// Every export of the library but RegisterNotifyFunction, in the library's
// order of them.
struct ScenarioExport {
    const char* name;
    const char* params;
};
NXTESTKIT_API const std::vector<ScenarioExport>& ScenarioExports();

}  // namespace nxtestkit

#endif  // NX_SIMULATED_SERVICE_H
