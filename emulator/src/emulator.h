// The emulator's core: the service model shared by every connected
// application, the applications themselves, and the timeline of what passed.
// Thread-safe; the HTTP layer (http_api.cpp) only translates to and from it.
#ifndef NX_EMULATOR_EMULATOR_H
#define NX_EMULATOR_EMULATOR_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "nx_service_model.h"
#include "session_recorder.h"

namespace nxemulator {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// Limits that keep one misbehaving client from taking the emulator down.
struct Limits {
    std::size_t connectedClients = 64;
    std::size_t keptDisconnected = 32;
    std::size_t inbox = 1000;       // broadcasts waiting for one application
    std::size_t timeline = 2000;    // events kept; the oldest go first
    std::size_t detail = 1024;      // bytes of an event's text or detail, its start shown
    std::size_t savedSteps = 2000;  // steps kept for saving sessions as scenarios, over all applications
    // Each text the service keeps (a user id, a message), and the items of each list.
    std::size_t storedText = 4096;
    std::size_t storedItems = 64;
    std::chrono::milliseconds pollWait{1000};
    // An application that has not polled for this long is gone (killed, or hung).
    std::chrono::milliseconds silence{2500};
};

// A refusal: an HTTP status and why.
struct Refusal {
    int status;
    std::string error;
};

// One entry of the timeline; access codes are masked before it is kept, and
// a long text or detail is cut to its start.
struct Event {
    std::uint64_t seq;
    Json json;
};

class Emulator {
public:
    explicit Emulator(nxtestkit::ServiceState state, Limits limits = {});
    ~Emulator();
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    // --- the kit's side: one connected application per process ---
    // hello: {"processId", "sessionId", "clientId", "platform"}; the new client's id.
    std::optional<Refusal> Connect(const Json& hello, int& client);
    // The answer to one request: {"retCode", "extra", "header", "body"}.
    std::optional<Refusal> Forward(int client, const Json& request, Json& answer);
    // Waits up to the poll wait for broadcasts; takes those there are.
    std::optional<Refusal> Poll(int client, std::vector<std::string>& broadcasts);
    // What the library told the application: a notification's type.
    std::optional<Refusal> Told(int client, const Json& report);
    std::optional<Refusal> Disconnect(int client);

    // --- the user's side ---
    // An action by name, with its target: {"page"}, {"client"}, {"processId"} or {"sessionId"}.
    std::optional<Refusal> Act(const std::string& action, const Json& target);
    // Members of a scenario's "service" object over the current state.
    std::optional<Refusal> ChangeService(const std::string& serviceJson);

    // {"service", "clients", "pages", "version"}
    Json StateJson() const;
    std::uint64_t StateVersion() const;
    // With how many events the timeline has dropped so far, the oldest first.
    std::vector<Event> EventsAfter(std::uint64_t seq, std::uint64_t* dropped = nullptr) const;
    // Waits until the state or the timeline moves past the given marks, the
    // timeout passes or the emulator stops; false once it stops.
    bool WaitForChange(std::uint64_t stateVersion, std::uint64_t seq,
                       std::chrono::milliseconds timeout) const;

    // The session of one application (the first one remembered when none is
    // named) as a scenario of the kit; nothing when there is no such session.
    std::optional<SavedScenario> Scenario(std::optional<int> client) const;

    void Stop();

private:
    struct Client {
        int id = 0;
        std::uint32_t processId = 0;
        std::uint32_t sessionId = 0;
        std::string clientId;
        std::string appId;
        std::string platform;
        bool connected = true;
        int polls = 0;  // polls being held
        Clock::time_point lastSeen;
        std::deque<std::string> inbox;
    };

    Client* Connected(int client);
    void Deliver(const std::vector<nxtestkit::model::OutgoingBroadcast>& broadcasts);
    void Record(Json event);
    std::string Shown(const std::string& text) const;
    std::optional<Refusal> OverLimit(const nxtestkit::ServiceState& state) const;
    void Changed();
    void Run();
    void NoticeSilentClients(Clock::time_point now);
    void Drop(Client& client, const std::string& why);
    std::optional<std::uint32_t> SessionOf(const Json& target) const;
    std::optional<Refusal> ActOnPage(nxtestkit::model::UserAction action, const Json& target,
                                     std::vector<nxtestkit::model::OutgoingBroadcast>& out,
                                     nxtestkit::model::Caller& acted);
    void RecordAction(nxtestkit::model::UserAction action, const nxtestkit::model::Caller& on,
                      const Json& target);

    const Limits limits_;
    const Clock::time_point start_ = Clock::now();
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    nxtestkit::model::ServiceModel model_;
    std::map<int, Client> clients_;
    int lastClient_ = 0;
    std::deque<Event> timeline_;
    SessionRecorder session_;
    std::uint64_t dropped_ = 0;
    std::uint64_t lastSeq_ = 0;
    std::uint64_t stateVersion_ = 1;
    bool stopping_ = false;
    std::thread worker_;
};

// The "service" object of a scenario that reads back as this state.
Json ServiceJson(const nxtestkit::ServiceState& state);

// The state that the emulator starts with when no scenario is given: nobody
// signed in, and every page waits for the person at the emulator's page.
nxtestkit::ServiceState InteractiveState();

}  // namespace nxemulator

#endif  // NX_EMULATOR_EMULATOR_H
