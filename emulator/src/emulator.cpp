#include "emulator.h"

#include <algorithm>
#include <set>
#include <utility>

#include "NxAccountSdk.h"
#include "account_protocol.h"
#include "nx_service_model.h"
#include "nx_testkit.h"

namespace nxemulator {

namespace {

using nxtestkit::model::Caller;
using nxtestkit::model::Dumped;
using nxtestkit::model::OutgoingBroadcast;
using nxtestkit::model::PageKind;
using nxtestkit::model::UserAction;

// Absent and wrongly typed members both give nullopt, so a caller that must tell them apart checks
// contains first. A number written as 1.0 is a float in JSON and is refused too.
std::optional<int> IntegerIn(const Json& target, const char* name) {
    const auto member = target.find(name);
    if (member == target.end() || !member->is_number_integer()) return std::nullopt;
    return member->get<int>();
}

std::string ApiName(const std::string& headerText) {
    // With exceptions off, a malformed header parses to a discarded value, which is no object and
    // so gives an empty name. Forward then shows "request" in its place. The prefix is cut only at
    // the start: "Account.X" becomes "X", and "X" stays as it is.
    const Json header = Json::parse(headerText, nullptr, false);
    const std::string name = header.is_object() ? header.value("api_name", "") : "";
    const std::string prefix = "Account.";
    return name.compare(0, prefix.size(), prefix) == 0 ? name.substr(prefix.size()) : name;
}

const char* BroadcastName(int messageId) {
    switch (messageId) {
        case nx::base_link::kLoginStatusBroadcastId:
            return "login status";
        case nx::base_link::kAccessCodeBroadcastId:
            return "access code";
        case nx::base_link::kSignInPageClosedBroadcastId:
            return "sign-in page closed";
        case nx::base_link::kRealNameClosedBroadcastId:
            return "real-name page closed";
        case nx::base_link::kPasswordCheckDoneBroadcastId:
            return "password check done";
        case nx::base_link::kAccountCenterClosedBroadcastId:
            return "account centre closed";
        case nx::base_link::kChildGrowthDoneBroadcastId:
            return "child growth done";
        default:
            return "broadcast";
    }
}

// A login status broadcast that says the user logged in; its body may be
// JSON text inside the message.
bool IsLogin(const OutgoingBroadcast& broadcast) {
    if (broadcast.messageId != nx::base_link::kLoginStatusBroadcastId) return false;
    const Json message = Json::parse(broadcast.text, nullptr, false);
    if (!message.is_object() || !message.contains("body")) return false;
    const Json body = message["body"].is_string()
                          ? Json::parse(message["body"].get<std::string>(), nullptr, false)
                          : message["body"];
    return body.is_object() && body.value("status", Json()) == 1;
}

}  // namespace

// The page shows no whole access code, nor one inside a member's JSON.
Json ServiceJson(const nxtestkit::ServiceState& state) {
    // Masking works on the dumped text, which is how it reaches codes inside strings that
    // themselves hold JSON. The result is parsed without a fallback, so masking has to leave valid
    // JSON.
    return Json::parse(nxtestkit::MaskAccessCodes(Dumped(nxtestkit::model::ServiceObjectOf(state))));
}

nxtestkit::ServiceState InteractiveState() {
    // Members not set below keep the defaults of ServiceState.
    nxtestkit::ServiceState state;
    state.signedIn = false;
    state.signInPage = nxtestkit::SignInPageAction::Ignore;
    state.accountCenterClosed = false;
    state.realNameAuthStatus = -1;
    state.passwordCheckFinished = false;
    state.childGrowthFinished = false;
    return state;
}

Emulator::Emulator(nxtestkit::ServiceState state, Limits limits)
    : limits_(limits),
      model_(std::move(state), nxtestkit::model::ModelOptions{true}),
      session_(limits.savedSteps, limits.connectedClients + limits.keptDisconnected, limits.storedText) {
    worker_ = std::thread([this] { Run(); });
}

Emulator::~Emulator() { Stop(); }

void Emulator::Stop() {
    {
        // The flag is set under the lock so that a waiter can't test it, miss the notification and
        // then go to sleep. The block ends before the join because the worker needs the mutex to
        // leave its wait.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // After a first Stop the thread is no longer joinable, so the destructor can call Stop again
    // without harm.
    if (worker_.joinable()) worker_.join();
}

std::optional<Refusal> Emulator::Connect(const Json& hello, int& client) {
    if (!hello.is_object() || !hello.contains("processId") || !hello["processId"].is_number_unsigned() ||
        !hello.contains("sessionId") || !hello["sessionId"].is_number_unsigned()) {
        return Refusal{400, "\"processId\" and \"sessionId\" must be unsigned integers"};
    }
    std::lock_guard<std::mutex> lock(mutex_);
    const std::size_t connected = static_cast<std::size_t>(std::count_if(
        clients_.begin(), clients_.end(), [](const auto& entry) { return entry.second.connected; }));
    if (connected >= limits_.connectedClients) return Refusal{503, "too many applications are connected"};
    Client fresh;
    fresh.id = ++lastClient_;
    fresh.processId = hello["processId"].get<std::uint32_t>();
    fresh.sessionId = hello["sessionId"].get<std::uint32_t>();
    fresh.clientId = hello.value("clientId", "");
    fresh.platform = hello.value("platform", "");
    fresh.lastSeen = Clock::now();
    clients_[fresh.id] = fresh;
    client = fresh.id;
    session_.Connected(client, model_.State());
    // The oldest disconnected ones go first.
    std::size_t gone = clients_.size() - connected - 1;
    for (auto it = clients_.begin(); it != clients_.end() && gone > limits_.keptDisconnected;) {
        if (it->second.connected) {
            ++it;
            continue;
        }
        session_.Forget(it->first);
        it = clients_.erase(it);
        --gone;
    }
    Record({{"kind", "connect"},
            {"client", client},
            {"text", "connected: process " + std::to_string(fresh.processId) + ", session " +
                         std::to_string(fresh.sessionId) + ", client id " + fresh.clientId +
                         (fresh.platform.empty() ? "" : ", " + fresh.platform)}});
    Changed();
    return std::nullopt;
}

// Call with the lock held, and use the pointer only while it stays held: once a client is
// disconnected, a later Connect may erase its entry.
Emulator::Client* Emulator::Connected(int client) {
    const auto found = clients_.find(client);
    if (found == clients_.end() || !found->second.connected) return nullptr;
    return &found->second;
}

std::optional<Refusal> Emulator::Forward(int client, const Json& request, Json& answer) {
    if (!request.is_object() || !request.contains("header") || !request["header"].is_string() ||
        !request.contains("body") || !request["body"].is_string()) {
        return Refusal{400, "\"header\" and \"body\" must be strings"};
    }
    const std::string header = request["header"].get<std::string>();
    const std::string bodyText = request["body"].get<std::string>();
    const Json body = Json::parse(bodyText, nullptr, false);
    const std::string api = ApiName(header);
    std::lock_guard<std::mutex> lock(mutex_);
    Client* from = Connected(client);
    if (from == nullptr) return Refusal{404, "no connected application " + std::to_string(client)};
    from->lastSeen = Clock::now();
    Record({{"kind", "request"},
            {"client", client},
            {"text", api.empty() ? "request" : api},
            {"detail", bodyText}});
    if (body.is_object() && body.contains("appId") && body["appId"].is_string()) {
        from->appId = body["appId"].get<std::string>();
    }
    const std::optional<Json> result =
        body.is_object() ? model_.Answer(body, Caller{from->processId, from->sessionId, client})
                         : std::nullopt;
    session_.Answered(client, api, body, result);
    if (result) {
        const std::string text = Dumped(*result);
        answer = {{"retCode", 0}, {"extra", ""}, {"header", nxtestkit::model::kAnswerHeader}, {"body", text}};
        Record({{"kind", "answer"},
                {"client", client},
                {"text", "answer to " + (api.empty() ? std::string("request") : api)},
                {"detail", text}});
    } else {
        const int code = nxtestkit::model::kUnknownRequestError;
        answer = {{"retCode", code}, {"extra", ""}, {"header", ""}, {"body", ""}};
        Record({{"kind", "answer"},
                {"client", client},
                {"text", "unknown request: base-library error " + std::to_string(code)}});
    }
    Changed();  // a page may have opened, with a step of its user
    return std::nullopt;
}

std::optional<Refusal> Emulator::Poll(int client, std::vector<std::string>& broadcasts) {
    std::unique_lock<std::mutex> lock(mutex_);
    Client* polling = Connected(client);
    if (polling == nullptr) return Refusal{404, "no connected application " + std::to_string(client)};
    // While this count is above zero the client isn't taken for silent, even if a poll is held
    // longer than the silence limit.
    ++polling->polls;
    const Clock::time_point until = Clock::now() + limits_.pollWait;
    // The wait releases the mutex, so the client may be dropped or even erased meanwhile. The
    // predicate therefore looks it up by id each time instead of using the pointer from before. A
    // dropped client ends the wait and gets 404; a timeout or a stop gives an empty list.
    changed_.wait_until(lock, until, [this, client] {
        const Client* waiting = Connected(client);
        return stopping_ || waiting == nullptr || !waiting->inbox.empty();
    });
    polling = Connected(client);
    if (polling == nullptr) return Refusal{404, "no connected application " + std::to_string(client)};
    --polling->polls;
    // The silence period starts when the poll ends, so the application has the whole of it to send
    // its next one.
    polling->lastSeen = Clock::now();
    broadcasts.assign(polling->inbox.begin(), polling->inbox.end());
    // Cleared under the same lock as the copy, so no broadcast is lost in between or given twice.
    // Of two polls held for one client, the first to wake takes everything and the other goes on
    // waiting.
    polling->inbox.clear();
    return std::nullopt;
}

std::optional<Refusal> Emulator::Told(int client, const Json& report) {
    const std::optional<int> type = report.is_object() ? IntegerIn(report, "notification") : std::nullopt;
    if (!type) return Refusal{400, "\"notification\" must be an integer"};
    std::lock_guard<std::mutex> lock(mutex_);
    Client* told = Connected(client);
    if (told == nullptr) return Refusal{404, "no connected application " + std::to_string(client)};
    told->lastSeen = Clock::now();
    session_.Told(client, *type);
    Record({{"kind", "told"},
            {"client", client},
            {"notification", *type},
            {"text", "told: notification " + std::to_string(*type) + " " + NxAccountNotifyName(*type)}});
    return std::nullopt;
}

std::optional<Refusal> Emulator::Disconnect(int client) {
    std::lock_guard<std::mutex> lock(mutex_);
    Client* leaving = Connected(client);
    if (leaving == nullptr) return Refusal{404, "no connected application " + std::to_string(client)};
    Drop(*leaving, "disconnected");
    return std::nullopt;
}

// Under the lock.
void Emulator::Drop(Client& client, const std::string& why) {
    // The entry is marked, not erased, so the state can still show it and a loop over clients_ may
    // call this. Connect removes old entries later.
    client.connected = false;
    client.inbox.clear();
    const bool hadPages = model_.DropPagesOf(client.id);
    Record({{"kind", "disconnect"},
            {"client", client.id},
            {"text", why + ": process " + std::to_string(client.processId) +
                         (hadPages ? "; its open pages and pending sign-in dropped" : "")}});
    // Also wakes a poll held for this client, which then finds it disconnected.
    Changed();
}

std::optional<Refusal> Emulator::Act(const std::string& name, const Json& target) {
    const std::optional<UserAction> action = nxtestkit::model::ActionNamed(name);
    if (!action) return Refusal{404, "unknown action \"" + name + "\""};
    if (!target.is_object()) return Refusal{400, "the target must be a JSON object"};
    std::vector<OutgoingBroadcast> out;
    std::lock_guard<std::mutex> lock(mutex_);
    const bool bySession =
        (*action == UserAction::LogOut) || (*action == UserAction::LogIn && !target.contains("page") &&
                                            !target.contains("client") && !target.contains("processId"));
    std::string said;
    Caller acted;
    if (bySession) {
        const std::optional<std::uint32_t> session = SessionOf(target);
        if (!session) return Refusal{400, "name the session: \"sessionId\""};
        acted.sessionId = *session;
        if (*action == UserAction::LogIn) {
            model_.LogIn(Caller{0, *session, 0}, 1, out);
        } else {
            model_.LogOut(*session, out);
        }
        said = std::string("user: ") + name + " in session " + std::to_string(*session);
    } else {
        if (std::optional<Refusal> refusal = ActOnPage(*action, target, out, acted)) return refusal;
        said = std::string("user: ") + name + " (" + nxtestkit::MaskAccessCodes(Dumped(target)) + ")";
    }
    Record({{"kind", "user"}, {"client", 0}, {"text", said}});
    RecordAction(*action, acted, target);
    Deliver(out);
    Changed();
    return std::nullopt;
}

// Under the lock: the action for the sessions saved as scenarios. A login
// reaches every application of its session; any other page action, the
// page's own.
void Emulator::RecordAction(UserAction action, const Caller& on, const Json& target) {
    if (action == UserAction::LogIn || action == UserAction::LogOut) {
        for (const auto& [id, client] : clients_) {
            if (!client.connected || client.sessionId != on.sessionId) continue;
            if (action == UserAction::LogIn) {
                session_.LoggedIn(id);
            } else {
                session_.LoggedOut(id);
            }
        }
        return;
    }
    const auto message = target.find("message");
    session_.ActedOnPage(on.owner, action,
                         message != target.end() ? std::optional<Json>(*message) : std::nullopt);
}

// Under the lock: the page named, or the oldest open page of the action's
// kind of the client or process named.
std::optional<Refusal> Emulator::ActOnPage(UserAction action, const Json& target,
                                           std::vector<OutgoingBroadcast>& out, Caller& acted) {
    const auto& pages = model_.Pages();
    int pageId = 0;
    if (target.contains("page")) {
        const std::optional<int> page = IntegerIn(target, "page");
        if (!page) return Refusal{400, "\"page\" must be an integer"};
        pageId = *page;
    } else {
        const std::optional<int> client = IntegerIn(target, "client");
        const std::optional<int> process = IntegerIn(target, "processId");
        if (!client && !process) return Refusal{400, "name the page: \"page\", \"client\" or \"processId\""};
        // LeaveOpen, done on any page, looks for a sign-in page here.
        const PageKind kind = nxtestkit::model::PageOfAction(action).value_or(PageKind::SignIn);
        const auto found = std::find_if(pages.begin(), pages.end(), [&](const auto& page) {
            const bool who = client ? page.caller.owner == *client
                                    : page.caller.processId == static_cast<std::uint32_t>(*process);
            return who && page.kind == kind;
        });
        if (found == pages.end()) {
            return Refusal{404,
                           std::string("no open ") + nxtestkit::model::PageKindName(kind) + " page there"};
        }
        pageId = found->id;
    }
    const std::optional<Json> message =
        target.contains("message") ? std::optional<Json>(target["message"]) : std::nullopt;
    const auto page =
        std::find_if(pages.begin(), pages.end(), [pageId](const auto& open) { return open.id == pageId; });
    if (page != pages.end()) acted = page->caller;
    if (!model_.Act(pageId, action, message, out)) {
        return Refusal{404, "page " + std::to_string(pageId) + " is not open, or is no page for this action"};
    }
    return std::nullopt;
}

// Under the lock: the session named, else the one session of all connected applications.
std::optional<std::uint32_t> Emulator::SessionOf(const Json& target) const {
    const auto member = target.find("sessionId");
    if (member != target.end()) {
        // A "sessionId" that is present but unusable gives nullopt; guessing another session could
        // act on the wrong one.
        if (!member->is_number_unsigned()) return std::nullopt;
        return member->get<std::uint32_t>();
    }
    std::optional<std::uint32_t> only;
    for (const auto& [id, client] : clients_) {
        if (!client.connected) continue;
        // Clients in sessions 2 and 2 give 2, but 2 and 3 are ambiguous and give nullopt, as does
        // having no connected client.
        if (only && *only != client.sessionId) return std::nullopt;
        only = client.sessionId;
    }
    return only;
}

std::optional<Refusal> Emulator::ChangeService(const std::string& serviceJson) {
    std::lock_guard<std::mutex> lock(mutex_);
    nxtestkit::ServiceState state = model_.State();
    if (std::optional<std::string> problem = nxtestkit::model::ReadServiceText(serviceJson, state)) {
        return Refusal{400, *problem};
    }
    if (std::optional<Refusal> refusal = OverLimit(state)) return refusal;
    model_.SetState(state);
    std::set<int> connected;
    for (const auto& [id, client] : clients_) {
        if (client.connected) connected.insert(id);
    }
    const Json changed = Json::parse(serviceJson);
    std::string members;
    for (const auto& [name, value] : changed.items()) members += (members.empty() ? "" : ", ") + name;
    session_.ServiceChanged(connected, members);
    session_.KnowSecret(state.accessCode);
    // The members as read, without the padding a body may have had.
    Record({{"kind", "service"},
            {"client", 0},
            {"text", "service state changed"},
            {"detail", Dumped(Json::parse(serviceJson))}});
    Changed();
    return std::nullopt;
}

// Under the lock: each broadcast to the applications it is for.
void Emulator::Deliver(const std::vector<OutgoingBroadcast>& broadcasts) {
    for (const OutgoingBroadcast& broadcast : broadcasts) {
        Json to = Json::array();
        for (auto& [id, client] : clients_) {
            if (!client.connected) continue;
            if (!broadcast.forEveryProcess && client.processId != broadcast.processId) continue;
            if (client.inbox.size() >= limits_.inbox) client.inbox.pop_front();
            client.inbox.push_back(broadcast.text);
            to.push_back(id);
            if (IsLogin(broadcast)) session_.LoginArrived(id);
        }
        const std::string whom = broadcast.forEveryProcess
                                     ? "every process (session " + std::to_string(broadcast.sessionId) + ")"
                                     : "process " + std::to_string(broadcast.processId);
        Record({{"kind", "broadcast"},
                {"client", 0},
                {"to", to},
                {"text", std::string(BroadcastName(broadcast.messageId)) + " (" +
                             std::to_string(broadcast.messageId) + ") to " + whom +
                             (to.empty() ? ": no application takes it" : "")},
                {"detail", broadcast.text}});
    }
    if (!broadcasts.empty()) Changed();
}

// Under the lock: what a client sent is bounded before the service keeps it.
std::optional<Refusal> Emulator::OverLimit(const nxtestkit::ServiceState& state) const {
    // Pointers, so that checking copies none of the texts. A new text member of the state needs an
    // entry here to be bounded.
    const std::pair<const char*, const std::string*> texts[] = {
        {"userId", &state.userId},
        {"accessCode", &state.accessCode},
        {"accountInfo", &state.accountInfo},
        {"oauthDomain", &state.oauthDomain},
        {"logoutRegistration", &state.logoutRegistration},
        {"passwordCheckMessage", &state.passwordCheckMessage},
        {"childGrowthMessage", &state.childGrowthMessage},
    };
    const std::string most = " (at most " + std::to_string(limits_.storedText) + " bytes)";
    for (const auto& [name, text] : texts) {
        if (text->size() > limits_.storedText)
            return Refusal{400, std::string("\"") + name + "\" is too long" + most};
    }
    for (const std::string& country : state.supportedCountries) {
        if (country.size() > limits_.storedText)
            return Refusal{400, "\"supportedCountries\": an item is too long" + most};
    }
    // One comparison covers both lists. If both are too long, the error names
    // "supportedCountries".
    const std::size_t items = std::max(state.supportedCountries.size(), state.signInPageSteps.size());
    if (items > limits_.storedItems) {
        const char* name =
            state.supportedCountries.size() > limits_.storedItems ? "supportedCountries" : "signInPageSteps";
        return Refusal{400, std::string("\"") + name + "\" has too many items (at most " +
                                std::to_string(limits_.storedItems) + ")"};
    }
    return std::nullopt;
}

// A text as the timeline keeps it: access codes masked (before any cut, which
// could split one), then at most the limit's bytes of its start, never
// inside a UTF-8 sequence, and how long it was.
std::string Emulator::Shown(const std::string& text) const {
    std::string masked = nxtestkit::MaskAccessCodes(text);
    if (masked.size() <= limits_.detail) return masked;
    // The byte at end is the first one cut off. While it is a UTF-8 continuation byte the cut
    // moves back, so a three-byte character at bytes 1023 to 1025 is left out whole and the text
    // ends after byte 1022. The size in the suffix is that of the masked text.
    std::size_t end = limits_.detail;
    while (end > 0 && (static_cast<unsigned char>(masked[end]) & 0xC0) == 0x80) --end;
    return masked.substr(0, end) + "... (" + std::to_string(masked.size()) + " bytes)";
}

// Under the lock. Every event goes through here, and so every text the
// timeline shows is masked and bounded here.
void Emulator::Record(Json event) {
    for (const char* member : {"text", "detail"}) {
        const auto found = event.find(member);
        if (found != event.end() && found->is_string()) *found = Shown(found->get<std::string>());
    }
    // Numbers rise by one without gaps and are not reused when old events are dropped, so a reader
    // can continue from the last number it saw.
    event["seq"] = ++lastSeq_;
    event["ms"] = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count();
    timeline_.push_back({lastSeq_, std::move(event)});
    while (timeline_.size() > limits_.timeline) {
        timeline_.pop_front();
        // A running total since the start, which EventsAfter reports so that a reader can tell the
        // history is incomplete.
        ++dropped_;
    }
    changed_.notify_all();
}

// Under the lock.
void Emulator::Changed() {
    ++stateVersion_;
    changed_.notify_all();
}

// The worker: the scripted user's steps when they are due, and the
// applications that have gone silent.
void Emulator::Run() {
    // Held for the whole loop except during the wait at its end, so the helpers called here must
    // not lock the mutex again.
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        const Clock::time_point now = Clock::now();
        std::vector<OutgoingBroadcast> out;
        // Runs every step that is due by the same moment, and gathers their broadcasts for one
        // Deliver.
        while (model_.RunDueStep(now, out)) {
        }
        if (!out.empty()) {
            Record({{"kind", "user"}, {"client", 0}, {"text", "user: as the scenario says"}});
            Deliver(out);
        }
        NoticeSilentClients(now);
        // Wakes at least every 250 ms to look for silent clients, or sooner for a due step: one
        // due in 40 ms shortens the wait to 40 ms.
        Clock::time_point wake = now + std::chrono::milliseconds(250);
        if (const auto due = model_.NextDue()) wake = std::min(wake, *due);
        // No predicate: any notification starts a new round. That is how a step scheduled by a
        // request during the wait is picked up, though it may be due before the planned wake.
        changed_.wait_until(lock, wake);
    }
}

// Under the lock.
void Emulator::NoticeSilentClients(Clock::time_point now) {
    for (auto& [id, client] : clients_) {
        // With the default limit of 2500 ms, a client last seen 2600 ms ago is dropped unless a
        // poll is being held for it.
        if (client.connected && client.polls == 0 && now - client.lastSeen > limits_.silence) {
            Drop(client, "gone silent (no poll for " + std::to_string(limits_.silence.count()) + " ms)");
        }
    }
}

std::optional<SavedScenario> Emulator::Scenario(std::optional<int> client) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::optional<int> saved = client ? client : session_.FirstClient();
    if (!saved) return std::nullopt;
    return session_.Scenario(*saved);
}

Json Emulator::StateJson() const {
    std::lock_guard<std::mutex> lock(mutex_);
    Json clients = Json::array();
    for (const auto& [id, client] : clients_) {
        Json pages = Json::array();
        bool pendingSignIn = false;
        for (const auto& page : model_.Pages()) {
            // The model keeps the pages of all clients in one list; the owner is the client id
            // that Forward passed as the caller.
            if (page.caller.owner != id) continue;
            pendingSignIn |= page.kind == PageKind::SignIn;
            pages.push_back({{"page", page.id},
                             {"kind", nxtestkit::model::PageKindName(page.kind)},
                             {"scripted", page.scheduledStep != 0}});
        }
        clients.push_back({{"client", id},
                           {"processId", client.processId},
                           {"sessionId", client.sessionId},
                           {"clientId", client.clientId},
                           {"appId", client.appId.empty() ? client.clientId : client.appId},
                           {"platform", client.platform},
                           {"connected", client.connected},
                           {"pendingSignIn", pendingSignIn},
                           {"pages", pages}});
    }
    // State and version are read under one lock, so passing this version to WaitForChange misses
    // no later change.
    return {{"service", ServiceJson(model_.State())}, {"clients", clients}, {"version", stateVersion_}};
}

std::uint64_t Emulator::StateVersion() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stateVersion_;
}

std::vector<Event> Emulator::EventsAfter(std::uint64_t seq, std::uint64_t* dropped) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (dropped != nullptr) *dropped = dropped_;
    std::vector<Event> events;
    for (const Event& event : timeline_) {
        // Strictly greater, so passing the last number seen repeats nothing, and 0 gives all
        // events still kept.
        if (event.seq > seq) events.push_back(event);
    }
    return events;
}

bool Emulator::WaitForChange(std::uint64_t stateVersion, std::uint64_t seq,
                             std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    // Compares for difference, so outdated marks return at once: with version 5 passed and 6
    // reached, there is no wait. A timeout also returns true, so the caller has to compare the
    // marks itself to know whether anything changed.
    changed_.wait_for(lock, timeout,
                      [&] { return stopping_ || stateVersion_ != stateVersion || lastSeq_ != seq; });
    return !stopping_;
}

}  // namespace nxemulator
