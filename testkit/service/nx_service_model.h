// The simulated account service's model, the one interface of it that both
// of its drivers use: the in-process SimulatedService (which delivers to the
// kit's receiver) and nxaccount-emulator (which delivers to the applications
// connected to it). What the service answers and which broadcasts follow;
// the "service" objects of scenarios read and written; the answers' texts.
// Not thread-safe: its owner locks. Message ids come from the library's
// protocol table (account_protocol.h).
//
// A request may open a page of the service (the sign-in page, the account
// centre, ...). The user acts on an open page either by script (the state
// says what the user does and after how long: a scheduled step) or by hand
// (Act); the action closes the page and yields the broadcasts that follow it.
#ifndef NX_TESTKIT_NX_SERVICE_MODEL_H
#define NX_TESTKIT_NX_SERVICE_MODEL_H

#include <chrono>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "account_protocol.h"
#include "nx_simulated_service.h"

namespace nxtestkit::model {

using ModelClock = std::chrono::steady_clock;

// What the service answers to a request it does not know: a base-library
// failure.
inline constexpr int kUnknownRequestError = 907135002;

// The header of an answer that succeeds: Response::Ok's, nx_testkit_queue_ok's
// and the simulated service's.
inline constexpr const char* kAnswerHeader = R"({"error_code":"0"})";

// JSON text as the kit sends and shows it: compact, with text that is not
// valid UTF-8 replaced (U+FFFD) rather than thrown on.
std::string Dumped(const nlohmann::json& value);

// Play: the demo plays the steps, so "description" and "steps" are needed.
// Service: only the service is set up; "description" and "steps" may be
// left out, and steps that are there are checked but not played.
enum class ScenarioUse { Play, Service };

ScenarioLoad LoadScenarioFileFor(const std::string& path, ScenarioUse use);

// Reads the JSON text of a "service" object over the given state. On a
// problem the state is left as it was and the problem is returned
// ("service: ...").
std::optional<std::string> ReadServiceText(const std::string& text, ServiceState& state);

// The "service" object that reads back as the state. A text holding JSON is
// written as its value (null when empty or broken); "accountInfo" is left
// out when empty.
nlohmann::json ServiceObjectOf(const ServiceState& state);

// Who sent a request: the process and session its broadcasts name, and the
// connection it came through (0 in-process), whose pages go when it goes.
struct Caller {
    std::uint32_t processId = 0;
    std::uint32_t sessionId = 0;
    int owner = 0;
};

enum class PageKind { SignIn, AccountCenter, RealName, PasswordCheck, ChildGrowth };

// What the user does, on a page or (LogIn, LogOut) for a whole session.
enum class UserAction {
    LogIn,
    CloseSignInPage,
    LeaveOpen,  // the user does nothing: a scripted step for the page is dropped
    CloseAccountCenter,
    FinishRealName,
    CloseRealName,
    PassPasswordCheck,
    FailPasswordCheck,
    FinishChildGrowth,
    LogOut,
};

struct Page {
    int id = 0;
    PageKind kind = PageKind::SignIn;
    Caller caller;          // processId: the "sdkProcessId" of the request that opened it
    int loginType = 1;      // the sign-in's "accountLoginType"
    int scheduledStep = 0;  // the scripted step that acts on it; 0: none, the user acts by hand
};

// A broadcast on its way. One that names a process goes to that process; a
// login goes to every process, and each library keeps those of its session.
struct OutgoingBroadcast {
    std::string text;  // the whole message
    int messageId = 0;
    std::uint32_t processId = 0;
    std::uint32_t sessionId = 0;
    bool forEveryProcess = false;
};

struct ModelOptions {
    // Each process gets its own access code: the state's code, "-" and its
    // process id, so that two applications can tell whose code arrived.
    bool codePerProcess = false;
};

class ServiceModel {
public:
    explicit ServiceModel(ServiceState state, ModelOptions options = {});

    // The answer's body to a request body; nothing for a request kind that
    // the service does not know. A caller's process id stands in for a
    // request that carries no "sdkProcessId".
    std::optional<nlohmann::json> Answer(const nlohmann::json& request, const Caller& caller);

    // The user acts by hand on an open page; false (and nothing happens)
    // when there is no such page or the action does not fit it. message:
    // for a password check or the child-growth page, the "message" to send
    // in place of the state's.
    bool Act(int pageId, UserAction action, const std::optional<nlohmann::json>& message,
             std::vector<OutgoingBroadcast>& out);
    // The user of a session logs in, or out. who: the session, and the
    // process that the login broadcast names (0 for none).
    void LogIn(const Caller& who, int loginType, std::vector<OutgoingBroadcast>& out);
    void LogOut(std::uint32_t sessionId, std::vector<OutgoingBroadcast>& out);
    // A connection has gone: its pages close without a broadcast. True when
    // it had any.
    bool DropPagesOf(int owner);

    // When the next scripted step is due; nothing when none is scheduled.
    std::optional<ModelClock::time_point> NextDue() const;
    // Runs the first scripted step due by now, if any: true when one ran
    // (its broadcasts, in order, in out; none when its page had closed).
    bool RunDueStep(ModelClock::time_point now, std::vector<OutgoingBroadcast>& out);
    void DropScheduledSteps();

    const ServiceState& State() const { return state_; }
    void SetState(const ServiceState& state) { state_ = state; }
    const std::vector<Page>& Pages() const { return pages_; }

private:
    using Handler = nlohmann::json (ServiceModel::*)(const nlohmann::json& request, const Caller& caller);
    struct HandlerRow {
        nx::base_link::RequestKind kind;
        Handler answer;
    };
    struct Step {
        int id;
        int pageId;
        UserAction action;
    };
    // The answer to each request kind of the protocol table, in the kinds'
    // order: a kind without its row here does not build.
    static const HandlerRow kHandlers[];

    nlohmann::json SignIn(const nlohmann::json& request, const Caller& caller);
    nlohmann::json CheckAccount(const nlohmann::json& request, const Caller& caller);
    nlohmann::json AccountCenter(const nlohmann::json& request, const Caller& caller);
    nlohmann::json SupportCheck(const nlohmann::json& request, const Caller& caller);
    nlohmann::json OAuthDomain(const nlohmann::json& request, const Caller& caller);
    nlohmann::json RealNameInfo(const nlohmann::json& request, const Caller& caller);
    nlohmann::json OobeLogin(const nlohmann::json& request, const Caller& caller);
    nlohmann::json LogoutRegistration(const nlohmann::json& request, const Caller& caller);
    nlohmann::json PasswordCheck(const nlohmann::json& request, const Caller& caller);
    nlohmann::json ChildGrowth(const nlohmann::json& request, const Caller& caller);

    std::string AccessCodeFor(std::uint32_t processId) const;
    bool SignInPageOpen(std::uint32_t sessionId) const;
    Page& OpenPage(PageKind kind, const nlohmann::json& request, const Caller& caller);
    void Schedule(Page& page, UserAction action, int delayMs);
    std::vector<Page>::iterator FindPage(int pageId);
    void Perform(std::vector<Page>::iterator page, UserAction action,
                 const std::optional<nlohmann::json>& message, bool scripted,
                 std::vector<OutgoingBroadcast>& out);
    void SendResult(nlohmann::json body, const std::optional<nlohmann::json>& message,
                    const std::string& standing, int messageId, std::vector<OutgoingBroadcast>& out) const;
    void SendToProcess(nlohmann::json body, int messageId, std::uint32_t processId,
                       std::vector<OutgoingBroadcast>& out) const;

    ServiceState state_;
    ModelOptions options_;
    std::vector<Page> pages_;
    std::multimap<ModelClock::time_point, Step> steps_;  // equal times keep their order
    int lastPageId_ = 0;
    int lastStepId_ = 0;
};

// For logs and the emulator's page: "logIn", "closeSignInPage", ...; and back.
const char* ActionName(UserAction action);
std::optional<UserAction> ActionNamed(const std::string& name);
const char* PageKindName(PageKind kind);
// The kind of page an action is done on; nothing for LeaveOpen (any page)
// and LogOut (a whole session).
std::optional<PageKind> PageOfAction(UserAction action);

}  // namespace nxtestkit::model

#endif  // NX_TESTKIT_NX_SERVICE_MODEL_H
