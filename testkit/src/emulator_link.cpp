#include "emulator_link.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "builders.h"
#include "frame/log_sites.h"
#include "http_client.h"
#include "kit_state.h"
#include "platform.h"

namespace nxtestkit::detail {

namespace {

using Json = nlohmann::json;
using std::chrono::milliseconds;

constexpr milliseconds kRequestTimeout{10000};
// The emulator holds a poll for up to a second.
constexpr milliseconds kPollTimeout{6000};
constexpr milliseconds kRetryPause{250};

struct Link {
    std::atomic<bool> started{false};
    unsigned short port = 0;
    std::mutex mutex;
    int client = 0;  // the emulator's id for this process; 0 before it is known
    bool warned = false;
};

// Created on first use and never destroyed, as the kit's state.
Link& TheLink() {
    static Link* const link = new Link;
    return *link;
}

std::optional<Json> JsonReply(const std::optional<HttpReply>& reply, int status) {
    if (!reply || reply->status != status) return std::nullopt;
    Json body = Json::parse(reply->body, nullptr, false);
    if (body.is_discarded()) return std::nullopt;
    return body;
}

std::string ClientIdText() {
    KitState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.script.clientId;
}

// Under the link's lock.
int Register(Link& link) {
    const Json hello{{"processId", OwnProcessId()},
                     {"sessionId", OwnSessionId()},
                     {"clientId", ClientIdText()},
                     {"platform", PlatformName()}};
    const std::optional<Json> reply =
        JsonReply(HttpExchange(link.port, "POST", "/kit/v1/clients", Dumped(hello), kRequestTimeout), 201);
    link.client = reply && reply->value("client", 0) > 0 ? reply->value("client", 0) : 0;
    if (link.client == 0 && !link.warned) {
        link.warned = true;
        std::fprintf(stderr, "nxtestkit: the emulator at 127.0.0.1:%u does not answer\n", link.port);
        std::fflush(stderr);
    }
    return link.client;
}

// This process's id at the emulator: a stale one (the emulator forgot this
// process, or was started again) is replaced by connecting again.
int ClientId(int stale = 0) {
    Link& link = TheLink();
    std::lock_guard<std::mutex> lock(link.mutex);
    if (link.client != 0 && link.client != stale) return link.client;
    return Register(link);
}

std::string ClientPath(int client, const char* what) {
    return "/kit/v1/clients/" + std::to_string(client) + "/" + what;
}

// Posts to this process's route; once more after connecting again when the
// emulator no longer knows it.
std::optional<HttpReply> PostAsClient(const char* what, const std::string& body, milliseconds timeout) {
    int client = ClientId();
    for (int attempt = 0; attempt < 2 && client != 0; ++attempt) {
        std::optional<HttpReply> reply =
            HttpExchange(TheLink().port, "POST", ClientPath(client, what), body, timeout);
        if (!reply || reply->status != 404) return reply;
        client = ClientId(client);
    }
    return std::nullopt;
}

void Deliver(const Json& broadcasts) {
    if (!broadcasts.is_array()) return;
    for (const Json& text : broadcasts) {
        if (text.is_string()) RunBroadcast(text.get_ref<const std::string&>().c_str());
    }
}

// The link's thread: poll, deliver, poll again, for the rest of the process.
// Nothing it throws may leave the thread, which would end the process.
void PollForever() {
    for (;;) {
        try {
            const std::optional<Json> reply = JsonReply(PostAsClient("poll", "{}", kPollTimeout), 200);
            if (!reply) {
                std::this_thread::sleep_for(kRetryPause);
                continue;
            }
            Deliver(reply->value("broadcasts", Json::array()));
        } catch (...) {
            // A broadcast that cannot be copied out is lost, as a real one can be;
            // a poll that throws is made again after the pause, never in a spin.
            std::this_thread::sleep_for(kRetryPause);
        }
    }
}

// The library's line of a notification: "type is N(<notify site>:LINE)".
std::optional<int> NotifiedType(const std::string& text) {
    static const std::string prefix = "type is ";
    static const std::string writer = std::string("(") + nx::frame::site::kNotify + ":";
    if (text.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    const std::size_t paren = text.find('(', prefix.size());
    if (paren == std::string::npos || text.compare(paren, writer.size(), writer) != 0) return std::nullopt;
    const std::string number = text.substr(prefix.size(), paren - prefix.size());
    char* end = nullptr;
    const long type = std::strtol(number.c_str(), &end, 10);
    if (number.empty() || *end != '\0') return std::nullopt;
    return static_cast<int>(type);
}

}  // namespace

std::optional<unsigned short> EmulatorPort(const std::string& address) {
    const std::string host = "127.0.0.1:";
    if (address.compare(0, host.size(), host) != 0) return std::nullopt;
    const std::string digits = address.substr(host.size());
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const long port = std::strtol(digits.c_str(), nullptr, 10);
    if (port < 1 || port > 65535) return std::nullopt;
    return static_cast<unsigned short>(port);
}

bool EmulatorAnswers(unsigned short port) {
    const std::optional<Json> hello =
        JsonReply(HttpExchange(port, "GET", "/kit/v1/hello", "", kRequestTimeout), 200);
    return hello && hello->value("emulator", "") == "nxaccount-emulator";
}

void StartEmulatorLink(unsigned short port) {
    Link& link = TheLink();
    {
        std::lock_guard<std::mutex> lock(link.mutex);
        link.port = port;
        Register(link);
    }
    link.started = true;
    std::thread(PollForever).detach();
}

std::optional<Response> AnswerFromEmulator(const Request& request) {
    if (!TheLink().started) return std::nullopt;
    const Json forwarded{{"header", request.header}, {"body", request.body}};
    const std::optional<Json> answer =
        JsonReply(PostAsClient("requests", Dumped(forwarded), kRequestTimeout), 200);
    if (!answer) return std::nullopt;
    Response response;
    response.retCode = answer->value("retCode", 0);
    response.extra = answer->value("extra", "");
    response.header = answer->value("header", "");
    response.body = answer->value("body", "");
    return response;
}

void ReportToEmulator(const std::string& logText) noexcept {
    if (!TheLink().started) return;
    try {
        const std::optional<int> type = NotifiedType(logText);
        if (!type) return;
        PostAsClient("told", Json{{"notification", *type}}.dump(), kRequestTimeout);
    } catch (...) {
    }
}

}  // namespace nxtestkit::detail
