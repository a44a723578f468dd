#include "http_api.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "nx_service_model.h"
#include "web_assets.h"

namespace nxemulator {

namespace {

HttpReply JsonReply(int status, const Json& body) {
    return HttpReply{status, "application/json", nxtestkit::model::Dumped(body), {}, {}};
}

HttpReply Outcome(const std::optional<Refusal>& refusal, int okStatus, const Json& ok) {
    return refusal ? ErrorReply(refusal->status, refusal->error) : JsonReply(okStatus, ok);
}

std::optional<Json> Parsed(const std::string& text) {
    Json body = Json::parse(text, nullptr, false);
    if (body.is_discarded()) return std::nullopt;
    return body;
}

HttpReply NotJson() { return ErrorReply(400, "the body is not JSON"); }

std::optional<int> ClientOf(const std::smatch& match) {
    try {
        return std::stoi(match[1].str());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

HttpReply NoSuchClient() { return ErrorReply(404, "no such application"); }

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

    std::optional<Refusal> Check(const HttpRequest& head) const {
        // Only the first of several would be looked at: one, or none is taken.
        if (head.Count("Host") != 1 || !Holds(hosts_, *head.Field("Host"))) {
            return Refusal{421, "this emulator answers only to " + hosts_[0] + " and " + hosts_[1]};
        }
        const bool reads = head.method == "GET" || head.method == "HEAD";
        if (!reads && head.method != "POST" && head.method != "DELETE")
            return Refusal{405, "not allowed here"};
        const std::size_t origins = head.Count("Origin");
        if (!reads && (origins > 1 || (origins == 1 && !Holds(origins_, *head.Field("Origin"))))) {
            return Refusal{403, "changes come only from this emulator's own page"};
        }
        if (head.hasBody && head.method != "POST") return Refusal{400, "a GET, HEAD or DELETE has no body"};
        return std::nullopt;
    }

private:
    // Compares whole texts, with no parsing: a host without its port, or an origin with a slash at
    // the end, does not match.
    static bool Holds(const std::vector<std::string>& allowed, const std::string& value) {
        return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
    }

    std::vector<std::string> hosts_;
    std::vector<std::string> origins_;
};

// One server-sent event, ended by the blank line. An id of 0 leaves the id line out, so a state
// event does not change the Last-Event-ID that the browser sends when it reconnects; only timeline
// events move it. The data has to fit on one line, as there is a single "data:" prefix.
std::string EventText(const char* kind, std::uint64_t id, const Json& data) {
    std::string text = "event: " + std::string(kind) + "\n";
    if (id != 0) text += "id: " + std::to_string(id) + "\n";
    return text + "data: " + nxtestkit::model::Dumped(data) + "\n\n";
}

// One of the event streams served at once; its place is given back when the
// stream is dropped.
class StreamSlot {
public:
    explicit StreamSlot(std::shared_ptr<std::atomic<int>> streams) : streams_(std::move(streams)) {}
    ~StreamSlot() { --*streams_; }
    StreamSlot(const StreamSlot&) = delete;
    StreamSlot& operator=(const StreamSlot&) = delete;

private:
    std::shared_ptr<std::atomic<int>> streams_;
};

// One browser's live timeline: the state whenever it changes, and each new
// event; a comment now and then shows whether the browser is still there.
HttpReply EventStream(Emulator& emulator, const HttpRequest& req, std::shared_ptr<StreamSlot> slot) {
    struct Cursor {
        std::uint64_t seq = 0;
        std::uint64_t version = 0;
    };
    auto cursor = std::make_shared<Cursor>();
    try {
        if (std::optional<std::string> last = req.Field("Last-Event-ID")) cursor->seq = std::stoull(*last);
    } catch (const std::exception&) {
    }
    HttpReply reply{200, "text/event-stream", "", {{"Cache-Control", "no-store"}}, {}};
    reply.stream = [&emulator, cursor, slot]() -> std::optional<std::string> {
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
                return std::nullopt;
            text = ": still here\n\n";
        }
        return text;
    };
    return reply;
}

using RouteHandler = std::function<HttpReply(const HttpRequest&, const std::smatch&)>;

struct Route {
    const char* method;
    std::regex path;
    RouteHandler handle;
};

std::vector<Route> KitRoutes(Emulator& emulator) {
    return {
        {"GET", std::regex("/kit/v1/hello"),
         [](const HttpRequest&, const std::smatch&) {
             return JsonReply(200, {{"emulator", "nxaccount-emulator"}, {"version", 1}});
         }},
        {"POST", std::regex("/kit/v1/clients"),
         [&emulator](const HttpRequest& req, const std::smatch&) {
             const std::optional<Json> hello = Parsed(req.body);
             if (!hello) return NotJson();
             int client = 0;
             const std::optional<Refusal> refusal = emulator.Connect(*hello, client);
             return Outcome(refusal, 201, {{"client", client}});
         }},
        {"POST", std::regex(R"(/kit/v1/clients/(\d+)/requests)"),
         [&emulator](const HttpRequest& req, const std::smatch& match) {
             const std::optional<int> client = ClientOf(match);
             if (!client) return NoSuchClient();
             const std::optional<Json> request = Parsed(req.body);
             if (!request) return NotJson();
             Json answer;
             const std::optional<Refusal> refusal = emulator.Forward(*client, *request, answer);
             return Outcome(refusal, 200, answer);
         }},
        {"POST", std::regex(R"(/kit/v1/clients/(\d+)/poll)"),
         [&emulator](const HttpRequest&, const std::smatch& match) {
             const std::optional<int> client = ClientOf(match);
             if (!client) return NoSuchClient();
             std::vector<std::string> broadcasts;
             const std::optional<Refusal> refusal = emulator.Poll(*client, broadcasts);
             return Outcome(refusal, 200, {{"broadcasts", broadcasts}});
         }},
        {"POST", std::regex(R"(/kit/v1/clients/(\d+)/told)"),
         [&emulator](const HttpRequest& req, const std::smatch& match) {
             const std::optional<int> client = ClientOf(match);
             if (!client) return NoSuchClient();
             const std::optional<Json> report = Parsed(req.body);
             if (!report) return NotJson();
             return Outcome(emulator.Told(*client, *report), 200, Json::object());
         }},
        {"DELETE", std::regex(R"(/kit/v1/clients/(\d+))"),
         [&emulator](const HttpRequest&, const std::smatch& match) {
             const std::optional<int> client = ClientOf(match);
             if (!client) return NoSuchClient();
             return Outcome(emulator.Disconnect(*client), 200, Json::object());
         }},
    };
}

HttpReply Timeline(Emulator& emulator, const HttpRequest& req) {
    std::uint64_t after = 0;
    try {
        if (std::optional<std::string> value = req.Param("after")) after = std::stoull(*value);
    } catch (const std::exception&) {
        return ErrorReply(400, "\"after\" must be an event's number");
    }
    std::uint64_t dropped = 0;
    Json events = Json::array();
    for (const Event& event : emulator.EventsAfter(after, &dropped)) events.push_back(event.json);
    return JsonReply(200, {{"events", events}, {"dropped", dropped}});
}

// One application's session as a scenario file to save: ?client=N, or the
// first application remembered. A session cut short by the cap says so in
// its description, a note, and the X-Scenario-Cut header.
HttpReply ScenarioFile(const Emulator& emulator, const HttpRequest& req) {
    std::optional<int> client;
    try {
        if (std::optional<std::string> value = req.Param("client")) client = std::stoi(*value);
    } catch (const std::exception&) {
        return ErrorReply(400, "\"client\" must be an application's number");
    }
    const std::optional<SavedScenario> saved = emulator.Scenario(client);
    if (!saved) return ErrorReply(404, "no session of that application is kept");
    const std::string file = "nxaccount-session-" + std::to_string(saved->client) + ".json";
    return HttpReply{200,
                     "application/json",
                     saved->scenario.dump(2, ' ', false, Json::error_handler_t::replace) + "\n",
                     {{"Cache-Control", "no-store"},
                      {"Content-Disposition", "attachment; filename=\"" + file + "\""},
                      {"X-Scenario-Cut", saved->cut ? "yes" : "no"}},
                     {}};
}

std::vector<Route> ApiRoutes(Emulator& emulator) {
    auto streams = std::make_shared<std::atomic<int>>(0);
    return {
        {"GET", std::regex("/api/v1/state"),
         [&emulator](const HttpRequest&, const std::smatch&) {
             return JsonReply(200, emulator.StateJson());
         }},
        {"GET", std::regex("/api/v1/scenario"),
         [&emulator](const HttpRequest& req, const std::smatch&) { return ScenarioFile(emulator, req); }},
        {"GET", std::regex("/api/v1/timeline"),
         [&emulator](const HttpRequest& req, const std::smatch&) { return Timeline(emulator, req); }},
        {"POST", std::regex("/api/v1/service"),
         [&emulator](const HttpRequest& req, const std::smatch&) {
             const std::optional<Refusal> refusal = emulator.ChangeService(req.body);
             return Outcome(refusal, 200, emulator.StateJson());  // the state after the change
         }},
        {"POST", std::regex("/api/v1/actions/([A-Za-z]+)"),
         [&emulator](const HttpRequest& req, const std::smatch& match) {
             const std::optional<Json> target =
                 req.body.empty() ? std::optional<Json>(Json::object()) : Parsed(req.body);
             if (!target) return NotJson();
             const std::optional<Refusal> refusal = emulator.Act(match[1].str(), *target);
             return Outcome(refusal, 200, emulator.StateJson());
         }},
        {"GET", std::regex("/api/v1/events"),
         [&emulator, streams](const HttpRequest& req, const std::smatch&) {
             if (++*streams > kMaxEventStreams) {
                 --*streams;
                 return ErrorReply(503, "too many pages are open");
             }
             return EventStream(emulator, req, std::make_shared<StreamSlot>(streams));
         }},
    };
}

std::optional<HttpReply> PageFile(const std::string& path) {
    for (const WebAsset& asset : WebAssets()) {
        if (path != asset.path) continue;
        return HttpReply{200,
                         asset.type,
                         asset.content,
                         {{"Cache-Control", "no-store"},
                          {"X-Content-Type-Options", "nosniff"},
                          {"Content-Security-Policy", "default-src 'self'; frame-ancestors 'none'"}},
                         {}};
    }
    return std::nullopt;
}

class Service : public HttpService {
public:
    Service(Emulator& emulator, int port) : gate_(port), routes_(KitRoutes(emulator)) {
        std::vector<Route> api = ApiRoutes(emulator);
        std::move(api.begin(), api.end(), std::back_inserter(routes_));
    }

    std::optional<Refusal> Admit(const HttpRequest& head) const override { return gate_.Check(head); }

    HttpReply Handle(const HttpRequest& req) override {
        // A HEAD is answered as its GET, and the server leaves the body out.
        const std::string method = req.method == "HEAD" ? "GET" : req.method;
        std::smatch match;
        for (const Route& route : routes_) {
            if (method == route.method && std::regex_match(req.path, match, route.path)) {
                return route.handle(req, match);
            }
        }
        if (method == "GET") {
            if (std::optional<HttpReply> file = PageFile(req.path)) return *file;
        }
        return ErrorReply(404, "no such thing here");
    }

private:
    const Gate gate_;
    std::vector<Route> routes_;
};

}  // namespace

std::unique_ptr<HttpService> EmulatorService(Emulator& emulator, int port) {
    return std::make_unique<Service>(emulator, port);
}

}  // namespace nxemulator
