// The kit's control interface (nx_testkit.h).
#include <memory>
#include <utility>

#include "builders.h"
#include "kit_service.h"
#include "kit_state.h"

namespace nxtestkit {

namespace {

using detail::KitState;
using detail::State;

// Runs a short read or write of the state under the kit's lock.
template <typename Body>
auto Locked(Body&& body) {
    KitState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Results are returned by value, so a getter's copy is complete before the lock goes. The
    // mutex is not recursive: a body must not call another function that locks.
    return body(state);
}

}  // namespace

Response Response::Ok(std::string body) {
    Response response;
    response.extra = "";
    response.header = detail::kAnswerHeader;
    response.body = std::move(body);
    return response;
}

// All three texts are set, so the callback gets pointers to empty texts rather than null pointers
// beside the error code.
Response Response::Error(int retCode) {
    Response response;
    response.retCode = retCode;
    response.extra = "";
    response.header = "";
    response.body = "";
    return response;
}

Response Response::NoCallBack() {
    Response response;
    // SendRequest still returns 0 but skips the callback; since a response exists, the hint that
    // nothing answers is not printed.
    response.callBack = false;
    return response;
}

void Reset() {
    detail::StopKitService();
    // Broadcasts still running can make the library log or send requests; waiting here keeps those
    // records out of the new script.
    detail::JoinPostedBroadcasts();
    State().switches.keepLogs = true;
    State().switches.recordRequests = true;
    State().switches.observing = false;
    // Takes the lock itself, so it must stay outside Locked.
    SetStandingResponse(std::nullopt);
    // The old script (and the responder's captures) is destroyed outside the lock.
    detail::Script old =
        Locked([](KitState& state) { return std::exchange(state.script, detail::Script{}); });
}

void QueueResponse(Response response) {
    // Each queued response answers one request, first in, first out, before the responder is
    // asked; a standing response goes ahead of both.
    Locked([&response](KitState& state) { state.script.responses.push_back(std::move(response)); });
}

void SetResponder(std::function<Response(const Request&)> responder) {
    // The swap leaves the old responder in the parameter, so its captures are destroyed after the
    // lock is released.
    Locked([&responder](KitState& state) { state.script.responder.swap(responder); });
}

void SetStandingResponse(std::optional<Response> response) {
    std::unique_ptr<const Response> standing;
    if (response) standing = std::make_unique<const Response>(std::move(*response));
    Locked([&standing](KitState& state) {
        // NextResponse reads this pointer without the lock. It points to the heap object, which
        // stays in place when the swap moves ownership; nullopt makes it null, which turns the
        // standing response off.
        state.switches.standing = standing.get();
        state.standingResponse.swap(standing);
    });
}

std::vector<Request> SentRequests() {
    return Locked([](KitState& state) {
        return std::vector<Request>(state.script.requests.begin(), state.script.requests.end());
    });
}

void SetClientId(std::string clientId) {
    Locked([&clientId](KitState& state) { state.script.clientId = std::move(clientId); });
}

void SetInitStatus(int status) {
    // A non-zero environment status takes precedence over this one at initialisation.
    Locked([status](KitState& state) { state.script.initStatus = status; });
}

void SetStartHook(std::function<void(StartStep)> hook) {
    Locked([&hook](KitState& state) { state.script.startHook.swap(hook); });
}

int InitCount() {
    return Locked([](KitState& state) { return state.script.initCount; });
}

int UninitCount() {
    return Locked([](KitState& state) { return state.script.uninitCount; });
}

int RegisterCount() {
    return Locked([](KitState& state) { return state.script.registerCount; });
}

int LogInitCount() {
    return Locked([](KitState& state) { return state.script.logInitCount; });
}

bool HasReceiver() {
    return Locked([](KitState& state) { return state.receiver != nullptr; });
}

std::vector<LogLine> Logs() {
    return Locked([](KitState& state) {
        return std::vector<LogLine>(state.script.logs.begin(), state.script.logs.end());
    });
}

void ClearLogs() {
    Locked([](KitState& state) { state.script.logs.clear(); });
}

// Lines already kept stay; only later ones are dropped.
void SetKeepLogs(bool keep) { State().switches.keepLogs = keep; }

void SetRecordRequests(bool record) { State().switches.recordRequests = record; }

bool DeliverBroadcast(const char* text) {
    bool delivered = false;
    // The references to locals stay valid because the join comes before the return.
    std::thread delivery([text, &delivered] { delivered = detail::RunBroadcast(text); });
    delivery.join();
    return delivered;
}

// The text ends at its first NUL, if it holds one.
bool DeliverBroadcast(const std::string& text) { return DeliverBroadcast(text.c_str()); }

void PostBroadcast(std::string text) { detail::StartPostedBroadcast(std::move(text)); }

void WaitForBroadcasts() { detail::JoinPostedBroadcasts(); }

void SetObserver(std::function<void(const Traffic&)> observer) {
    Locked([&observer](KitState& state) {
        // Set together with the observer under one lock; an empty function turns observing off.
        state.switches.observing = static_cast<bool>(observer);
        state.script.observer.swap(observer);
    });
}

}  // namespace nxtestkit
