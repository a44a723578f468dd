// The kit's control interface in plain C (nx_testkit_c.h), on top of the
// C++ one: every function catches what the C++ side throws and turns it
// into a result and nx_testkit_last_error().
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "builders.h"
#include "kit_log.h"
#include "kit_service.h"
#include "nx_testkit.h"
#include "nx_testkit_c.h"
#include "scenario_reader.h"

namespace {

using Json = nlohmann::json;
using nxtestkit::detail::Dumped;
using nxtestkit::detail::LevelName;

// Typed int so that a lambda returning both this and Fail() deduces a single return type.
constexpr int kOk = NXTESTKIT_OK;

// One per thread, so a failure on one thread never shows up on another. Only Fail() writes it: a
// successful call leaves the previous text in place.
thread_local std::string t_lastError;

// Hands the result straight back, so a caller can store the reason and leave with one return
// statement.
int Fail(int result, std::string why) noexcept {
    try {
        t_lastError = std::move(why);
    } catch (...) {
        // An empty text is better than the reason of an earlier failure, which would be taken for
        // this one's.
        t_lastError.clear();
    }
    return result;
}

// Runs a control function: its result, or the failure of what it threw.
template <typename Body>
int Guarded(Body&& body) noexcept {
    // bad_alloc is itself a std::exception, so its handler has to come first; behind the general
    // one it would be reported as NXTESTKIT_ERR_ARGUMENT. Nothing may pass this point, as the
    // callers are C.
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return Fail(NXTESTKIT_ERR_MEMORY, "out of memory");
    } catch (const std::exception& error) {
        return Fail(NXTESTKIT_ERR_ARGUMENT, error.what());
    } catch (...) {
        return Fail(NXTESTKIT_ERR_ARGUMENT, "unknown failure");
    }
}

// A copy of the text that the caller releases with nx_testkit_free().
char* CallersCopy(const std::string& text) {
    // malloc, because nx_testkit_free() releases with free(). The extra byte holds the terminating
    // null: "ok" takes 3 bytes.
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy == nullptr) throw std::bad_alloc();
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Runs a function that returns text for the caller: null on failure.
template <typename Body>
char* GuardedText(Body&& body) noexcept {
    // Stays null when body() or the copy throws. The int that Guarded() returns is dropped, so
    // null is the caller's only sign of failure and the reason is in t_lastError.
    char* text = nullptr;
    Guarded([&] {
        text = CallersCopy(body());
        return kOk;
    });
    return text;
}

// Keeps null and "" apart: null becomes an absent value, "" a present but empty one.
std::optional<std::string> TextOrNull(const char* text) {
    return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}

}  // namespace

extern "C" {

const char* nx_testkit_notice(void) {
    return "nxtestkit: this is the NxAccountSdk test kit, not the real account service";
}

// The pointer leads into this thread's own string: a later failure on the same thread may
// invalidate it, so copy the text to keep it. Look at a call's result first, since success does
// not clear an old text.
const char* nx_testkit_last_error(void) { return t_lastError.c_str(); }

void nx_testkit_free(char* text) { std::free(text); }

// Returns nothing, so a failure can be seen only in nx_testkit_last_error().
void nx_testkit_reset(void) {
    Guarded([] {
        nxtestkit::Reset();
        return kOk;
    });
}

int nx_testkit_load_service(const char* service_json) {
    return Guarded([service_json] {
        if (service_json == nullptr) return Fail(NXTESTKIT_ERR_ARGUMENT, "service: NULL");
        // Filled in before anything is started: a text that ReadServiceText() refuses never
        // reaches StartKitService().
        nxtestkit::ServiceState state;
        if (std::optional<std::string> problem = nxtestkit::detail::ReadServiceText(service_json, state)) {
            return Fail(NXTESTKIT_ERR_ARGUMENT, *problem);
        }
        nxtestkit::detail::StartKitService(state);
        return kOk;
    });
}

void nx_testkit_stop_service(void) {
    Guarded([] {
        nxtestkit::detail::StopKitService();
        return kOk;
    });
}

// Header and body may each be null, which queues them as absent rather than empty. Both are
// copied, so the caller may release its texts afterwards.
int nx_testkit_queue_answer(int ret_code, const char* header, const char* body) {
    return Guarded([=] {
        nxtestkit::Response response;
        response.retCode = ret_code;
        response.extra = "";
        response.header = TextOrNull(header);
        response.body = TextOrNull(body);
        nxtestkit::QueueResponse(std::move(response));
        return kOk;
    });
}

// Return code 0 with the kit's usual header; a null body is still queued, as an absent one.
int nx_testkit_queue_ok(const char* body) {
    return nx_testkit_queue_answer(0, nxtestkit::detail::kAnswerHeader, body);
}

// Takes a place in the queue like any answer, but the request that meets it gets no callback.
int nx_testkit_queue_no_answer(void) {
    return Guarded([] {
        nxtestkit::QueueResponse(nxtestkit::Response::NoCallBack());
        return kOk;
    });
}

int nx_testkit_set_client_id(const char* client_id) {
    return Guarded([client_id] {
        if (client_id == nullptr) return Fail(NXTESTKIT_ERR_ARGUMENT, "client id: NULL");
        nxtestkit::SetClientId(client_id);
        return kOk;
    });
}

void nx_testkit_set_init_status(int status) { nxtestkit::SetInitStatus(status); }

int nx_testkit_post_broadcast(const char* message) {
    return Guarded([message] {
        if (message == nullptr) return Fail(NXTESTKIT_ERR_ARGUMENT, "message: NULL");
        nxtestkit::PostBroadcast(message);
        return kOk;
    });
}

// Unlike nx_testkit_post_broadcast(), passes a null message on instead of refusing it, and reports
// whether a receiver was there to take it.
int nx_testkit_deliver_broadcast(const char* message) {
    return Guarded([message] {
        if (nxtestkit::DeliverBroadcast(message)) return kOk;
        return Fail(NXTESTKIT_ERR_NOT_DELIVERED, "no receiver is registered: the library is not initialised");
    });
}

int nx_testkit_wait(int timeout_ms) {
    return Guarded([timeout_ms] {
        if (timeout_ms < 0) return Fail(NXTESTKIT_ERR_ARGUMENT, "timeout: negative");
        // The timeout limits this wait alone. WaitForBroadcasts() takes no limit and runs even
        // after a timeout, so the call can last longer than timeout_ms. Zero is accepted.
        const bool delivered = nxtestkit::detail::WaitForKitService(std::chrono::milliseconds(timeout_ms));
        nxtestkit::WaitForBroadcasts();
        if (delivered) return kOk;
        return Fail(NXTESTKIT_ERR_TIMEOUT, "the service still has broadcasts to send");
    });
}

int nx_testkit_has_receiver(void) { return nxtestkit::HasReceiver() ? 1 : 0; }

char* nx_testkit_requests_json(void) {
    return GuardedText([] {
        // Starts as an array so that no requests gives "[]"; a default Json would give "null".
        Json requests = Json::array();
        for (const nxtestkit::Request& request : nxtestkit::SentRequests()) {
            requests.push_back({{"header", request.header}, {"body", request.body}});
        }
        return Dumped(requests);
    });
}

char* nx_testkit_logs_json(void) {
    return GuardedText([] {
        Json lines = Json::array();
        for (const nxtestkit::LogLine& line : nxtestkit::Logs()) {
            lines.push_back({{"level", LevelName(line.level)}, {"tag", line.tag}, {"text", line.text}});
        }
        return Dumped(lines);
    });
}

char* nx_testkit_sign_in_code_body(const char* access_code, const char* account_info) {
    return GuardedText([=] {
        // Thrown rather than passed to Fail(), because this body returns text, not a result:
        // Guarded() turns it into NXTESTKIT_ERR_ARGUMENT and the caller gets null.
        if (access_code == nullptr) throw std::invalid_argument("access code: NULL");
        return Dumped(
            nxtestkit::detail::SignInCodeBody(access_code, account_info != nullptr ? account_info : ""));
    });
}

char* nx_testkit_sign_in_state_body(int account_state) {
    return GuardedText([account_state] { return Dumped(nxtestkit::detail::SignInStateBody(account_state)); });
}

// A null body stands for an empty JSON object, "{}".
char* nx_testkit_broadcast(int message_id, const char* body_json) {
    return GuardedText(
        [=] { return nxtestkit::Broadcast(message_id, body_json != nullptr ? body_json : "{}"); });
}

}  // extern "C"
