#include "http_api.h"

#include <httplib.h>

#include <atomic>
#include <memory>
#include <string>

#include "nx_service_model.h"
#include "web_assets.h"

namespace nxemulator {

namespace {

void SendJson(httplib::Response& res, int status, const Json& body) {
    res.status = status;
    res.set_content(nxtestkit::model::Dumped(body), "application/json");
}

void SendError(httplib::Response& res, int status, const std::string& error) {
    SendJson(res, status, {{"error", error}});
}

const char* StatusText(int status) {
    switch (status) {
        case 400:
            return "bad request";
        case 404:
            return "no such thing here";
        case 405:
            return "not allowed here";
        case 413:
            return "the body is too large";
        case 414:
            return "the address is too long";
        default:
            return "refused";
    }
}

void SendOutcome(httplib::Response& res, const std::optional<Refusal>& refusal, int okStatus,
                 const Json& ok) {
    if (refusal) {
        SendError(res, refusal->status, refusal->error);
    } else {
        SendJson(res, okStatus, ok);
    }
}

// The body as JSON, or a 400 already sent.
std::optional<Json> BodyJson(const httplib::Request& req, httplib::Response& res) {
    Json body = Json::parse(req.body, nullptr, false);
    if (body.is_discarded()) {
        SendError(res, 400, "the body is not JSON");
        return std::nullopt;
    }
    return body;
}

std::optional<int> ClientOf(const httplib::Request& req, httplib::Response& res) {
    try {
        return std::stoi(req.matches[1].str());
    } catch (const std::exception&) {
        SendError(res, 404, "no such application");
        return std::nullopt;
    }
}

// Requests from anywhere but this emulator's own address are refused: a Host
// of another name is a page that rebinds its name to 127.0.0.1, and an
// Origin of another site must not change anything.
class Gate {
public:
    explicit Gate(int port) {
        const std::string at = ":" + std::to_string(port);
        hosts_ = {"127.0.0.1" + at, "localhost" + at};
        origins_ = {"http://127.0.0.1" + at, "http://localhost" + at};
    }

    std::optional<Refusal> Check(const httplib::Request& req) const {
        if (!Holds(hosts_, req.get_header_value("Host"))) {
            return Refusal{421, "this emulator answers only to " + hosts_[0] + " and " + hosts_[1]};
        }
        const bool reads = req.method == "GET" || req.method == "HEAD";
        if (!reads && req.has_header("Origin") && !Holds(origins_, req.get_header_value("Origin"))) {
            return Refusal{403, "changes come only from this emulator's own page"};
        }
        return std::nullopt;
    }

private:
    static bool Holds(const std::vector<std::string>& allowed, const std::string& value) {
        return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
    }

    std::vector<std::string> hosts_;
    std::vector<std::string> origins_;
};

std::string EventText(const char* kind, std::uint64_t id, const Json& data) {
    std::string text = "event: " + std::string(kind) + "\n";
    if (id != 0) text += "id: " + std::to_string(id) + "\n";
    return text + "data: " + nxtestkit::model::Dumped(data) + "\n\n";
}

// One browser's live timeline: the state whenever it changes, and each new
// event; a comment now and then shows whether the browser is still there.
void StreamEvents(Emulator& emulator, const httplib::Request& req, httplib::Response& res,
                  std::shared_ptr<std::atomic<int>> streams) {
    std::uint64_t after = 0;
    try {
        if (req.has_header("Last-Event-ID")) after = std::stoull(req.get_header_value("Last-Event-ID"));
    } catch (const std::exception&) {
    }
    struct Cursor {
        std::uint64_t seq;
        std::uint64_t version = 0;
    };
    auto cursor = std::make_shared<Cursor>(Cursor{after});
    res.set_header("Cache-Control", "no-store");
    res.set_chunked_content_provider(
        "text/event-stream",
        [&emulator, cursor](std::size_t, httplib::DataSink& sink) {
            std::string text;
            const std::uint64_t version = emulator.StateVersion();
            if (version != cursor->version) {
                cursor->version = version;
                text += EventText("state", 0, emulator.StateJson());
            }
            for (const Event& event : emulator.EventsAfter(cursor->seq)) {
                cursor->seq = event.seq;
                text += EventText("timeline", event.seq, event.json);
            }
            if (text.empty()) {
                if (!emulator.WaitForChange(cursor->version, cursor->seq, std::chrono::seconds(5)))
                    return false;
                text = ": still here\n\n";
            }
            return sink.write(text.data(), text.size());
        },
        [streams](bool) { --*streams; });
}

void ServeKit(httplib::Server& server, Emulator& emulator) {
    server.Get("/kit/v1/hello", [](const httplib::Request&, httplib::Response& res) {
        SendJson(res, 200, {{"emulator", "nxaccount-emulator"}, {"version", 1}});
    });
    server.Post("/kit/v1/clients", [&emulator](const httplib::Request& req, httplib::Response& res) {
        const std::optional<Json> hello = BodyJson(req, res);
        if (!hello) return;
        int client = 0;
        const std::optional<Refusal> refusal = emulator.Connect(*hello, client);
        SendOutcome(res, refusal, 201, {{"client", client}});
    });
    server.Post(R"(/kit/v1/clients/(\d+)/requests)",
                [&emulator](const httplib::Request& req, httplib::Response& res) {
                    const std::optional<int> client = ClientOf(req, res);
                    const std::optional<Json> request = client ? BodyJson(req, res) : std::nullopt;
                    if (!request) return;
                    Json answer;
                    const std::optional<Refusal> refusal = emulator.Forward(*client, *request, answer);
                    SendOutcome(res, refusal, 200, answer);
                });
    server.Post(R"(/kit/v1/clients/(\d+)/poll)",
                [&emulator](const httplib::Request& req, httplib::Response& res) {
                    const std::optional<int> client = ClientOf(req, res);
                    if (!client) return;
                    std::vector<std::string> broadcasts;
                    const std::optional<Refusal> refusal = emulator.Poll(*client, broadcasts);
                    SendOutcome(res, refusal, 200, {{"broadcasts", broadcasts}});
                });
    server.Post(R"(/kit/v1/clients/(\d+)/told)",
                [&emulator](const httplib::Request& req, httplib::Response& res) {
                    const std::optional<int> client = ClientOf(req, res);
                    const std::optional<Json> report = client ? BodyJson(req, res) : std::nullopt;
                    if (!report) return;
                    SendOutcome(res, emulator.Told(*client, *report), 200, Json::object());
                });
    server.Delete(R"(/kit/v1/clients/(\d+))",
                  [&emulator](const httplib::Request& req, httplib::Response& res) {
                      const std::optional<int> client = ClientOf(req, res);
                      if (!client) return;
                      SendOutcome(res, emulator.Disconnect(*client), 200, Json::object());
                  });
}

void ServeApi(httplib::Server& server, Emulator& emulator) {
    server.Get("/api/v1/state", [&emulator](const httplib::Request&, httplib::Response& res) {
        SendJson(res, 200, emulator.StateJson());
    });
    server.Get("/api/v1/timeline", [&emulator](const httplib::Request& req, httplib::Response& res) {
        std::uint64_t after = 0;
        try {
            if (req.has_param("after")) after = std::stoull(req.get_param_value("after"));
        } catch (const std::exception&) {
            return SendError(res, 400, "\"after\" must be an event's number");
        }
        Json events = Json::array();
        for (const Event& event : emulator.EventsAfter(after)) events.push_back(event.json);
        SendJson(res, 200, {{"events", events}});
    });
    server.Post("/api/v1/service", [&emulator](const httplib::Request& req, httplib::Response& res) {
        SendOutcome(res, emulator.ChangeService(req.body), 200, emulator.StateJson());
    });
    server.Post(R"(/api/v1/actions/([A-Za-z]+))",
                [&emulator](const httplib::Request& req, httplib::Response& res) {
                    const std::optional<Json> target =
                        req.body.empty() ? std::optional<Json>(Json::object()) : BodyJson(req, res);
                    if (!target) return;
                    SendOutcome(res, emulator.Act(req.matches[1].str(), *target), 200, emulator.StateJson());
                });
    auto streams = std::make_shared<std::atomic<int>>(0);
    server.Get("/api/v1/events", [&emulator, streams](const httplib::Request& req, httplib::Response& res) {
        if (++*streams > kMaxEventStreams) {
            --*streams;
            return SendError(res, 503, "too many pages are open");
        }
        StreamEvents(emulator, req, res, streams);
    });
}

void ServePage(httplib::Server& server) {
    for (const WebAsset& asset : WebAssets()) {
        server.Get(asset.path, [&asset](const httplib::Request&, httplib::Response& res) {
            res.set_header("Cache-Control", "no-store");
            res.set_header("X-Content-Type-Options", "nosniff");
            res.set_header("Content-Security-Policy", "default-src 'self'; frame-ancestors 'none'");
            res.set_content(asset.content, asset.type);
        });
    }
}

}  // namespace

void ServeEmulator(httplib::Server& server, Emulator& emulator, int port) {
    auto gate = std::make_shared<Gate>(port);
    server.set_payload_max_length(kMaxBodyBytes);
    server.set_read_timeout(std::chrono::seconds(5));
    server.set_write_timeout(std::chrono::seconds(5));
    server.set_keep_alive_timeout(2);
    // Threads for every connected application's poll, the browsers' event
    // streams and the requests in between.
    server.new_task_queue = [] { return new httplib::ThreadPool(96); };
    server.set_pre_routing_handler([gate](const httplib::Request& req, httplib::Response& res) {
        if (std::optional<Refusal> refusal = gate->Check(req)) {
            SendError(res, refusal->status, refusal->error);
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // The library's own refusals (too large, not found, ...) as JSON too.
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty()) SendError(res, res.status, StatusText(res.status));
    });
    server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        SendError(res, 500, "the emulator failed on this request");
    });
    ServeKit(server, emulator);
    ServeApi(server, emulator);
    ServePage(server);
}

}  // namespace nxemulator
