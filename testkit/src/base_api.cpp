// The base-library exports, answered from the kit's state.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "emulator_link.h"
#include "environment.h"
#include "kit_log.h"
#include "kit_state.h"
#include "nx_testkit_c.h"

using nxtestkit::LogLevel;
using nxtestkit::Request;
using nxtestkit::Response;
using nxtestkit::Traffic;
using nxtestkit::detail::KitState;
using nxtestkit::detail::State;

namespace {

// The standing response, else the next queued one, else the responder's,
// else nxaccount-emulator's; nothing when there is none of them.
// The responder runs without the kit's lock, so it may use the control interface.
std::optional<Response> NextResponse(const Request& request) {
    KitState& state = State();
    if (const Response* standing = state.switches.standing) return *standing;
    std::function<Response(const Request&)> responder;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (!state.script.responses.empty()) {
            Response response = std::move(state.script.responses.front());
            state.script.responses.pop_front();
            return response;
        }
        responder = state.script.responder;
    }
    if (!responder) {
        return nxtestkit::detail::AnswerFromEmulator(request);  // nothing without an emulator
    }
    return responder(request);
}

const char* TextOrNull(const std::optional<std::string>& text) { return text ? text->c_str() : nullptr; }

// A test build must never be mistaken for production: the first
// initialisation in a process says what answers it, once, whatever Reset does.
void AnnounceTestKitOnce() {
    static std::atomic<bool> announced{false};
    if (!announced.exchange(true)) {
        std::fprintf(stderr, "%s\n", nx_testkit_notice());
        std::fflush(stderr);
    }
}

// A program that meets the kit with nothing set up gets -1 from every call;
// once per process the kit says why.
void HintOnceThatNothingAnswers() {
    static std::atomic<bool> hinted{false};
    if (!hinted.exchange(true)) {
        std::fputs(
            "nxtestkit: nothing answers the library's requests: set NXTESTKIT_SCENARIO=FILE.json for the "
            "simulated service, or script the answers (docs/testing-with-the-kit.md)\n",
            stderr);
        std::fflush(stderr);
    }
}

void KeepLog(LogLevel level, std::string&& tag, std::string&& text) noexcept {
    nxtestkit::detail::PrepareEnvironment();
    nxtestkit::detail::LogLibraryLine(level, tag, text);
    nxtestkit::detail::ReportToEmulator(text);
    try {
        KitState& state = State();
        if (!state.switches.keepLogs) return;
        std::lock_guard<std::mutex> lock(state.mutex);
        nxtestkit::detail::KeepNewest(state.script.logs,
                                      nxtestkit::LogLine{level, std::move(tag), std::move(text)});
    } catch (...) {
    }
}

}  // namespace

BaseSDKCallBack::BaseSDKCallBack() {}

BaseSDKBroadcastCallBack::BaseSDKBroadcastCallBack() {}

// Returns -1 only when something threw (memory ran out, or a responder threw).
int SendRequest(const char* header, const char* body, BaseSDKCallBack* callback) {
    try {
        Request request{header != nullptr ? header : "", body != nullptr ? body : ""};
        KitState& state = State();
        if (state.switches.recordRequests) {
            std::lock_guard<std::mutex> lock(state.mutex);
            nxtestkit::detail::KeepNewest(state.script.requests, Request{request});
        }
        const bool observing = state.switches.observing;
        if (observing) nxtestkit::detail::Observe({Traffic::Kind::Request, request.header, request.body});
        nxtestkit::detail::LogRequest(request);
        const std::optional<Response> response = NextResponse(request);
        if (!response || !response->callBack || callback == nullptr) {
            if (!response) HintOnceThatNothingAnswers();
            nxtestkit::detail::LogNoAnswer(response.has_value());
        } else {
            nxtestkit::detail::LogAnswer(*response);
            if (observing) {
                nxtestkit::detail::Observe({Traffic::Kind::Response, response->header.value_or(""),
                                            response->body.value_or(""), response->retCode});
            }
            callback->CallBack(response->retCode, TextOrNull(response->extra), TextOrNull(response->header),
                               TextOrNull(response->body));
        }
        return 0;
    } catch (...) {
        return -1;
    }
}

// Writes the id and a terminator when both fit; otherwise fills the buffer
// with the id's first bytes and no terminator.
int GetClientId(char* buffer, int size) {
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    KitState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    const std::string& id = state.script.clientId;
    const std::size_t capacity = static_cast<std::size_t>(size);
    const std::size_t copied = std::min(capacity, id.size());
    std::memcpy(buffer, id.data(), copied);
    if (copied < capacity) {
        buffer[copied] = '\0';
    }
    return 0;
}

// A kit set up by environment that cannot be used refuses to start, so that
// nothing runs half set up.
int BaseSDKInitWithSerStatus() {
    AnnounceTestKitOnce();
    const int environmentStatus = nxtestkit::detail::EnvironmentStatus();
    KitState& state = State();
    int status = 0;
    std::function<void(nxtestkit::StartStep)> hook;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        ++state.script.initCount;
        status = environmentStatus != 0 ? environmentStatus : state.script.initStatus;
        hook = state.script.startHook;
    }
    if (hook) hook(nxtestkit::StartStep::Init);
    return status;
}

int BaseSDKUnInit() {
    KitState& state = State();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        ++state.script.uninitCount;
    }
    nxtestkit::detail::StopDelivery();
    return 0;
}

int RegistBroadcastCallBack(BaseSDKBroadcastCallBack* callback) {
    KitState& state = State();
    std::function<void(nxtestkit::StartStep)> hook;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        ++state.script.registerCount;
        state.receiver = callback;
        hook = state.script.startHook;
    }
    if (hook) hook(nxtestkit::StartStep::Registered);
    return 0;
}

void initQvsLog(int, int) {
    KitState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    ++state.script.logInitCount;
}

void QVSLOGI(std::string tag, std::string message) {
    KeepLog(LogLevel::Info, std::move(tag), std::move(message));
}

void QVSLOGW(std::string tag, std::string message) {
    KeepLog(LogLevel::Warning, std::move(tag), std::move(message));
}

void QVSLOGE(std::string tag, std::string message) {
    KeepLog(LogLevel::Error, std::move(tag), std::move(message));
}
