#include "session_recorder.h"

#include <algorithm>

#include "NxAccountSdk.h"
#include "call_steps.h"
#include "secret_codes.h"

namespace nxemulator {

namespace {

using Json = nlohmann::json;
using nxtestkit::SignInPageAction;
using nxtestkit::model::UserAction;

// The user's step in the saved scenario comes this long after the service's
// answer: long enough for the sign-in to have returned on a busy machine.
constexpr int kUserStepMs = 300;
constexpr int kWaitMs = 10000;
// The latest access codes the service held, each looked for in a saved file.
constexpr std::size_t kKeptSecrets = 64;

bool EndsSignIn(int notification) {
    return notification == NOTIFY_SIGNED_IN || notification == NOTIFY_SIGN_IN_CLOSED ||
           notification == NOTIFY_SIGN_IN_ERROR || notification == NOTIFY_AUTH_CODE_ERROR_7 ||
           notification == NOTIFY_AUTH_CODE_ERROR_8 || notification == NOTIFY_AUTH_CODE_STATE_4;
}

// The header's name of a notification type, when it has one.
std::optional<std::string> NotifyName(int notification) {
    const std::string name = NxAccountNotifyName(notification);
    if (name == NxAccountNotifyName(-1000)) return std::nullopt;
    return name;
}

// The kit's own name of a sign-in page action, as its scenarios write it.
Json SignInPageActionName(SignInPageAction action) {
    nxtestkit::ServiceState state;
    state.signInPage = action;
    return nxtestkit::model::ServiceObjectOf(state)["signInPage"];
}

Json NoteStep(const std::string& note) { return {{"note", note}}; }

}  // namespace

SessionRecorder::SessionRecorder(std::size_t cap, std::size_t sessions, std::size_t stepBytes)
    : cap_(cap), sessionCap_(sessions), stepBytes_(stepBytes) {}

// The client's session while there is room for its steps: once the cap is
// reached, nothing more of any session is kept, its state included.
SessionRecorder::Session* SessionRecorder::Find(int client) {
    const auto found = sessions_.find(client);
    if (found == sessions_.end()) return nullptr;
    if (kept_ >= cap_) {
        found->second.cut = true;
        return nullptr;
    }
    return &found->second;
}

void SessionRecorder::Add(Session& session, Json step) {
    if (kept_ >= cap_) {
        session.cut = true;
        return;
    }
    ++kept_;
    session.steps.push_back(std::move(step));
}

void SessionRecorder::LeaveOut(Session& session, const std::string& what) {
    Add(session, NoteStep("Left out, the kit cannot play it: " + what + "."));
}

void SessionRecorder::Connected(int client, const nxtestkit::ServiceState& state) {
    // The oldest sessions go first.
    while (sessions_.size() >= sessionCap_ && !sessions_.empty()) Forget(sessions_.begin()->first);
    Session& session = sessions_[client];
    session.start = state;
    KnowSecret(state.accessCode);
}

void SessionRecorder::Forget(int client) {
    const auto found = sessions_.find(client);
    if (found == sessions_.end()) return;
    kept_ -= found->second.steps.size();  // their place is free again
    sessions_.erase(found);
}

// From here on the kit's service is not in the state the emulator's was in.
void SessionRecorder::Diverge(Session& session, const std::string& what) {
    if (session.diverged) return LeaveOut(session, what);
    session.diverged = true;
    LeaveOut(session, what +
                          "; from here on the calls' results are not checked, and what the application "
                          "is told is a note");
}

// What the application gets is the same whatever happens here.
void SessionRecorder::Answered(int client, const std::string& api, const Json& body,
                               const std::optional<Json>& answer) noexcept {
    try {
        if (Session* session = Find(client)) KeepCall(*session, api, body, answer);
    } catch (const std::exception&) {
    }
}

void SessionRecorder::KeepCall(Session& session, const std::string& api, const Json& body,
                               const std::optional<Json>& answer) {
    std::optional<Json> step = CallStepOf(api, body, answer);
    if (!step) {
        LeaveOut(session, "a request \"" + api + "\" that no export sends");
        return;
    }
    if (step->dump(-1, ' ', false, Json::error_handler_t::replace).size() > stepBytes_) {
        Diverge(session, "a call of " + step->value("call", std::string()) + " with arguments of more than " +
                             std::to_string(stepBytes_) + " bytes");
        return;
    }
    if (IsSignInCall(*step)) {
        // After a login the library sends its pending sign-in again by itself.
        if (session.pendingSignIn && session.loginSince) return;
        const bool pending = step->value("expect", "") == std::string(NxAccountResultName(SDK_PENDING));
        if (pending && !session.pendingSignIn) session.openings.push_back({});
        session.pendingSignIn = pending || session.pendingSignIn;
    }
    if (session.diverged) {
        (*step)["note"] = "It gave " + step->value("expect", std::string()) + " on the emulator.";
        step->erase("expect");
    }
    Add(session, std::move(*step));
}

void SessionRecorder::Told(int client, int notification) {
    Session* session = Find(client);
    if (session == nullptr) return;
    const std::optional<std::string> name = NotifyName(notification);
    if (session->diverged || !name) {
        LeaveOut(*session, "the application was told notification " + std::to_string(notification));
    } else {
        Add(*session, {{"waitFor", *name}, {"timeoutMs", kWaitMs}});
    }
    if (EndsSignIn(notification)) {
        session->pendingSignIn = false;
        session->loginSince = false;
    }
}

void SessionRecorder::ActOnSignIn(Session& session, SignInPageAction action, const char* note) {
    session.handSignIn = true;
    if (!session.openings.empty() && !session.openings.back().action) session.openings.back().action = action;
    Add(session, NoteStep(note));
}

void SessionRecorder::LoggedIn(int client) {
    Session* session = Find(client);
    if (session == nullptr) return;
    if (!session->pendingSignIn) {
        Diverge(*session, "the user logged in while no sign-in of this application was under way");
        return;
    }
    session->loginSince = true;
    ActOnSignIn(*session, SignInPageAction::LogIn, "The user logs in.");
}

void SessionRecorder::LoginArrived(int client) {
    Session* session = Find(client);
    if (session != nullptr && session->pendingSignIn) session->loginSince = true;
}

void SessionRecorder::LoggedOut(int client) {
    Session* session = Find(client);
    if (session == nullptr) return;
    Diverge(*session, "the user logged out");
}

void SessionRecorder::ActedOnPage(int client, UserAction action, const std::optional<Json>& message) {
    Session* session = Find(client);
    if (session == nullptr) return;
    if (message && message->dump(-1, ' ', false, Json::error_handler_t::replace).size() > stepBytes_) {
        Diverge(*session, "a message of the user of more than " + std::to_string(stepBytes_) + " bytes");
        return;
    }
    Json& pages = session->pages;
    switch (action) {
        case UserAction::CloseSignInPage:
            ActOnSignIn(*session, SignInPageAction::Close, "The user closes the sign-in page.");
            return;
        case UserAction::LeaveOpen:
            ActOnSignIn(*session, SignInPageAction::Ignore, "The user leaves the sign-in page open.");
            return;
        case UserAction::CloseAccountCenter:
            pages["accountCenterClosed"] = true;
            break;
        case UserAction::FinishRealName:
        case UserAction::CloseRealName:
            pages["realNameAuthStatus"] = action == UserAction::FinishRealName ? 1 : 0;
            break;
        case UserAction::PassPasswordCheck:
        case UserAction::FailPasswordCheck:
            pages["passwordCheckFinished"] = true;
            if (message) pages["passwordCheckMessage"] = *message;
            break;
        case UserAction::FinishChildGrowth:
            pages["childGrowthFinished"] = true;
            if (message) pages["childGrowthMessage"] = *message;
            break;
        default:
            return;
    }
    Add(*session, NoteStep(std::string("The user: ") + nxtestkit::model::ActionName(action) + "."));
}

void SessionRecorder::ServiceChanged(const std::set<int>& clients, const std::string& members) {
    for (int client : clients) {
        if (Session* session = Find(client)) {
            Diverge(*session, "the service was changed (" + members + ")");
        }
    }
}

void SessionRecorder::KnowSecret(const std::string& secret) {
    if (secret.empty() || std::find(secrets_.begin(), secrets_.end(), secret) != secrets_.end()) return;
    if (secrets_.size() >= kKeptSecrets) secrets_.erase(secrets_.begin());
    secrets_.push_back(secret);
}

std::optional<int> SessionRecorder::FirstClient() const {
    if (sessions_.empty()) return std::nullopt;
    return sessions_.begin()->first;
}

// One step for each sign-in page the application opened: what the user did
// there by hand, else what the script at the start had the user do.
Json SessionRecorder::SignInPageSteps(const Session& session) {
    const std::vector<nxtestkit::SignInPageStep>& scripted = session.start.signInPageSteps;
    Json steps = Json::array();
    for (std::size_t at = 0; at < session.openings.size(); ++at) {
        nxtestkit::SignInPageStep step{session.start.signInPage, session.start.followUpDelayMs};
        if (at < scripted.size()) step = scripted[at];
        if (session.openings[at].action) step = {*session.openings[at].action, kUserStepMs};
        steps.push_back({{"action", SignInPageActionName(step.action)}, {"afterMs", step.afterMs}});
    }
    return steps;
}

std::optional<SavedScenario> SessionRecorder::Scenario(int client) const {
    const auto found = sessions_.find(client);
    if (found == sessions_.end()) return std::nullopt;
    const Session& session = found->second;
    Json service = nxtestkit::model::ServiceObjectOf(session.start);
    for (const auto& [name, value] : session.pages.items()) service[name] = value;
    if (session.handSignIn) {
        service["signInPageSteps"] = SignInPageSteps(session);
    }
    Json steps = Json::array({{{"call", "Init"}, {"expect", "SDK_OK"}}});
    for (const Json& step : session.steps) steps.push_back(step);
    std::string description = "Application " + std::to_string(client) + " of nxaccount-emulator, as saved";
    if (session.cut) {
        steps.push_back(NoteStep("The emulator kept no more of the session from here: it had kept " +
                                 std::to_string(cap_) + " steps."));
        description += " (cut short)";
    }
    steps.push_back({{"call", "Uninit"}, {"expect", "SDK_OK"}});
    Json scenario = {{"description", description}, {"service", service}, {"steps", steps}};
    std::vector<std::string> secrets = secrets_;
    secrets.push_back(session.start.accessCode);  // the one the file holds, however many came since
    ReplaceSecrets(scenario, secrets);
    return SavedScenario{std::move(scenario), client, session.cut};
}

}  // namespace nxemulator
