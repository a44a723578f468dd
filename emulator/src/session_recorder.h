// What each application did, kept so that its session can be saved as a
// scenario of the kit (GET /api/v1/scenario): the service's state when it
// connected, its export calls with their results, what the user did on its
// pages, and what it was told. Bounded: past the cap nothing more is kept,
// and the scenario says it was cut short. Not thread-safe: the emulator
// calls it under its lock.
#ifndef NX_EMULATOR_SESSION_RECORDER_H
#define NX_EMULATOR_SESSION_RECORDER_H

#include <cstddef>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "nx_service_model.h"
#include "nx_simulated_service.h"

namespace nxemulator {

// A saved scenario, and whether the cap cut its session short.
struct SavedScenario {
    nlohmann::json scenario;
    int client = 0;
    bool cut = false;
};

class SessionRecorder {
public:
    // cap: the steps kept, over every application; sessions: how many are
    // remembered; stepBytes: the most one call's step or a user's message may take.
    SessionRecorder(std::size_t cap, std::size_t sessions, std::size_t stepBytes);

    void Connected(int client, const nxtestkit::ServiceState& state);
    // The emulator no longer remembers the client.
    void Forget(int client);
    void Answered(int client, const std::string& api, const nlohmann::json& body,
                  const std::optional<nlohmann::json>& answer) noexcept;
    void Told(int client, int notification);
    // The user logged in for the client's session, by a page or by hand.
    void LoggedIn(int client);
    void LoggedOut(int client);
    // A login broadcast reached the client, however the user logged in.
    void LoginArrived(int client);
    // Any other action on one of the client's pages; message: the one sent in place of the state's.
    void ActedOnPage(int client, nxtestkit::model::UserAction action,
                     const std::optional<nlohmann::json>& message);
    void ServiceChanged(const std::set<int>& clients, const std::string& members);
    // Secrets the service held at some point: each is replaced when saving.
    void KnowSecret(const std::string& secret);

    // The client's session; nothing when it is not remembered.
    std::optional<SavedScenario> Scenario(int client) const;
    std::optional<int> FirstClient() const;

private:
    struct SignInOpening {
        std::optional<nxtestkit::SignInPageAction> action;
    };
    struct Session {
        nxtestkit::ServiceState start;
        std::vector<nlohmann::json> steps;
        std::vector<SignInOpening> openings;
        bool pendingSignIn = false;
        bool loginSince = false;  // a login reached it while its sign-in was pending
        bool diverged = false;    // the kit's service would no longer be in the emulator's state
        bool cut = false;         // a step was not kept: the cap was reached
        bool handSignIn = false;  // the user acted on a sign-in page by hand
        nlohmann::json pages = nlohmann::json::object();  // service members set by the user's actions
    };

    Session* Find(int client);
    static nlohmann::json SignInPageSteps(const Session& session);
    void KeepCall(Session& session, const std::string& api, const nlohmann::json& body,
                  const std::optional<nlohmann::json>& answer);
    void Add(Session& session, nlohmann::json step);
    void ActOnSignIn(Session& session, nxtestkit::SignInPageAction action, const char* note);
    void LeaveOut(Session& session, const std::string& what);
    void Diverge(Session& session, const std::string& what);

    const std::size_t cap_;
    const std::size_t sessionCap_;
    const std::size_t stepBytes_;
    std::size_t kept_ = 0;
    std::map<int, Session> sessions_;
    std::vector<std::string> secrets_;
};

}  // namespace nxemulator

#endif  // NX_EMULATOR_SESSION_RECORDER_H
