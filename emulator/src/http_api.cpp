/*
 * Puts an Emulator behind an httplib server. ServeEmulator installs a Gate that looks at a request
 * before it is routed, then registers the kit's routes, the REST API, the page's files and, last,
 * a catch-all. A request's body comes in through Bounded, under a size limit; BodyJson and
 * ClientOf then pick out what a route needs, and set the error reply themselves when they return
 * nothing. The Emulator's optional Refusal goes to SendOutcome, which turns it into an error or
 * sends the result. Handlers run on the server's pool threads and share the one Emulator by
 * reference.
 */
#include "http_api.h"

#include <httplib.h>

#include <atomic>
#include <functional>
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

// The shape of an error reply is {"error": "..."}, whichever route or check it comes from.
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

// An empty refusal means success. The ok body is built by the caller in either case and dropped
// when there is a refusal.
void SendOutcome(httplib::Response& res, const std::optional<Refusal>& refusal, int okStatus,
                 const Json& ok) {
    if (refusal) {
        SendError(res, refusal->status, refusal->error);
    } else {
        SendJson(res, okStatus, ok);
    }
}

// The body as JSON, or a 400 already sent.
std::optional<Json> BodyJson(const std::string& text, httplib::Response& res) {
    // With false as the third argument the parser throws nothing and marks bad input as discarded,
    // so broken JSON ends in a 400 and not in the exception handler's 500.
    Json body = Json::parse(text, nullptr, false);
    if (body.is_discarded()) {
        SendError(res, 400, "the body is not JSON");
        return std::nullopt;
    }
    return body;
}

// A handler of a request with a body: the body as read, at most kMaxBodyBytes.
using BodyHandler = std::function<void(const httplib::Request&, const std::string&, httplib::Response&)>;

// Reads the body however it is framed (a Content-Length, or chunks, for
// which the server has no limit of its own), counting while it reads, so
// that no body beyond the limit is ever held. The reply asks the client to
// close: what it has not sent of a refused body is no request.
httplib::Server::HandlerWithContentReader Bounded(BodyHandler handler) {
    // The closure owns the handler, as the server keeps it for as long as the route exists. The
    // handler runs only after the whole body has been read, so it never sees a part of one.
    return [handler = std::move(handler)](const httplib::Request& req, httplib::Response& res,
                                          const httplib::ContentReader& reader) {
        std::string body;
        bool tooLarge = false;
        const bool read = reader([&body, &tooLarge](const char* data, std::size_t size) {
            // The body never grows past kMaxBodyBytes, so the subtraction cannot wrap below zero.
            // With 65000 bytes held, 536 are left of 65536: a piece of 536 is taken, one of 537
            // ends the reading. A body of exactly 65536 bytes still passes.
            tooLarge = size > kMaxBodyBytes - body.size();
            if (tooLarge) return false;
            body.append(data, size);
            return true;
        });
        if (!read) {
            res.set_header("Connection", "close");
            // There are two ways to be too large: the count above, or the library's own 413 for a
            // Content-Length over its limit, where the receiver is not called and tooLarge stays
            // false. Any other failed read, such as a timeout, becomes a 400.
            const int status = tooLarge || res.status == 413 ? 413 : 400;
            return SendError(res, status, status == 413 ? StatusText(413) : "the body cannot be read");
        }
        handler(req, body, res);
    };
}

// Takes the route's first capture group as the client's number, so it is only for routes whose
// pattern has one. The pattern lets through digits alone, but 99999999999 is too big for an int:
// stoi throws, and the client gets a 404 as for an unknown application. An empty result means that
// the reply is set and the caller must just return.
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

    // Returns nothing when the request may go on to the routes. The lists are not changed after
    // construction, so many server threads can check at once without a lock.
    std::optional<Refusal> Check(const httplib::Request& req) const {
        // Only the first of several would be looked at: one, or none is taken.
        if (req.get_header_value_count("Host") != 1 || !Holds(hosts_, req.get_header_value("Host"))) {
            return Refusal{421, "this emulator answers only to " + hosts_[0] + " and " + hosts_[1]};
        }
        const bool reads = req.method == "GET" || req.method == "HEAD";
        // The server would read the bodies of these without a limit; no route takes them.
        if (req.method == "PUT" || req.method == "PATCH" || req.method == "PRI") {
            return Refusal{405, StatusText(405)};
        }
        // A request without an Origin passes, which is how scripts and the kit get through.
        // Reading is left out of this check, and any method but GET and HEAD counts as a change.
        if (!reads && req.has_header("Origin") && !Holds(origins_, req.get_header_value("Origin"))) {
            return Refusal{403, "changes come only from this emulator's own page"};
        }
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

// One browser's live timeline: the state whenever it changes, and each new
// event; a comment now and then shows whether the browser is still there.
void StreamEvents(Emulator& emulator, const httplib::Request& req, httplib::Response& res,
                  std::shared_ptr<std::atomic<int>> streams) {
    // Without the header, or with one that cannot be read as a number, the stream starts after
    // event 0.
    std::uint64_t after = 0;
    try {
        if (req.has_header("Last-Event-ID")) after = std::stoull(req.get_header_value("Last-Event-ID"));
    } catch (const std::exception&) {
    }
    struct Cursor {
        std::uint64_t seq;
        std::uint64_t version = 0;
    };
    // The server calls the provider again and again after this function has returned, so the
    // position lives on the heap, owned by the provider. A version of 0 makes the first call send
    // the whole state as soon as StateVersion is anything else.
    auto cursor = std::make_shared<Cursor>(Cursor{after});
    res.set_header("Cache-Control", "no-store");
    res.set_chunked_content_provider(
        "text/event-stream",
        [&emulator, cursor](std::size_t, httplib::DataSink& sink) {
            std::string text;
            // The version is read before the state. If a change falls between the two, the newer
            // state goes out under the older version and is sent once more on the next call; the
            // other way round that change could be missed.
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
                // With nothing to send, waits up to five seconds for a change. Even when one
                // comes, this call writes only the comment line, and the next call picks the
                // change up. A false from WaitForChange ends the stream.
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
    server.Post("/kit/v1/clients", Bounded([&emulator](const httplib::Request&, const std::string& body,
                                                       httplib::Response& res) {
                    const std::optional<Json> hello = BodyJson(body, res);
                    if (!hello) return;
                    int client = 0;
                    // Connect stands in a statement of its own, so that client is filled in before
                    // the answer is built from it.
                    const std::optional<Refusal> refusal = emulator.Connect(*hello, client);
                    SendOutcome(res, refusal, 201, {{"client", client}});
                }));
    server.Post(
        R"(/kit/v1/clients/(\d+)/requests)",
        Bounded([&emulator](const httplib::Request& req, const std::string& body, httplib::Response& res) {
            const std::optional<int> client = ClientOf(req, res);
            // The body is parsed only when the client number was good; otherwise a 400 from
            // BodyJson could overwrite the 404 that ClientOf has set.
            const std::optional<Json> request = client ? BodyJson(body, res) : std::nullopt;
            if (!request) return;
            Json answer;
            const std::optional<Refusal> refusal = emulator.Forward(*client, *request, answer);
            SendOutcome(res, refusal, 200, answer);
        }));
    server.Post(R"(/kit/v1/clients/(\d+)/poll)",
                Bounded([&emulator](const httplib::Request& req, const std::string&, httplib::Response& res) {
                    const std::optional<int> client = ClientOf(req, res);
                    if (!client) return;
                    std::vector<std::string> broadcasts;
                    const std::optional<Refusal> refusal = emulator.Poll(*client, broadcasts);
                    SendOutcome(res, refusal, 200, {{"broadcasts", broadcasts}});
                }));
    server.Post(
        R"(/kit/v1/clients/(\d+)/told)",
        Bounded([&emulator](const httplib::Request& req, const std::string& body, httplib::Response& res) {
            const std::optional<int> client = ClientOf(req, res);
            const std::optional<Json> report = client ? BodyJson(body, res) : std::nullopt;
            if (!report) return;
            SendOutcome(res, emulator.Told(*client, *report), 200, Json::object());
        }));
    server.Delete(
        R"(/kit/v1/clients/(\d+))",
        Bounded([&emulator](const httplib::Request& req, const std::string&, httplib::Response& res) {
            const std::optional<int> client = ClientOf(req, res);
            if (!client) return;
            SendOutcome(res, emulator.Disconnect(*client), 200, Json::object());
        }));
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
        std::uint64_t dropped = 0;
        Json events = Json::array();
        // EventsAfter also fills in dropped, which is sent beside the events, so the loop has to
        // come before the reply.
        for (const Event& event : emulator.EventsAfter(after, &dropped)) events.push_back(event.json);
        SendJson(res, 200, {{"events", events}, {"dropped", dropped}});
    });
    server.Post("/api/v1/service", Bounded([&emulator](const httplib::Request&, const std::string& body,
                                                       httplib::Response& res) {
                    SendOutcome(res, emulator.ChangeService(body), 200, emulator.StateJson());
                }));
    server.Post(
        R"(/api/v1/actions/([A-Za-z]+))",
        Bounded([&emulator](const httplib::Request& req, const std::string& body, httplib::Response& res) {
            // An empty body stands for an empty object, so an action that needs no details can be
            // posted without one.
            const std::optional<Json> target =
                body.empty() ? std::optional<Json>(Json::object()) : BodyJson(body, res);
            if (!target) return;
            SendOutcome(res, emulator.Act(req.matches[1].str(), *target), 200, emulator.StateJson());
        }));
    // Counts the open event streams. It is shared by the route and the release callback of each
    // stream, which can run on different threads, so it is atomic.
    auto streams = std::make_shared<std::atomic<int>>(0);
    server.Get("/api/v1/events", [&emulator, streams](const httplib::Request& req, httplib::Response& res) {
        // Counts first and checks afterwards, so two requests at once cannot both take the last
        // place. With 16 streams open the next one makes 17, takes itself off again and gets a
        // 503. A stream holds a pool thread for as long as it is open, so the limit of 16 leaves
        // 80 of the 96 for other requests.
        if (++*streams > kMaxEventStreams) {
            --*streams;
            return SendError(res, 503, "too many pages are open");
        }
        StreamEvents(emulator, req, res, streams);
    });
}

void ServePage(httplib::Server& server) {
    for (const WebAsset& asset : WebAssets()) {
        // The handler keeps a reference to the asset, so the list behind WebAssets() must stay in
        // place while the server runs.
        server.Get(asset.path, [&asset](const httplib::Request&, httplib::Response& res) {
            res.set_header("Cache-Control", "no-store");
            res.set_header("X-Content-Type-Options", "nosniff");
            // The page may load only from this server, so inline scripts and styles are blocked,
            // and no other page may put it in a frame.
            res.set_header("Content-Security-Policy", "default-src 'self'; frame-ancestors 'none'");
            res.set_content(asset.content, asset.type);
        });
    }
}

}  // namespace

void ListenAlone(httplib::Server& server) {
    // SO_REUSEADDR only: a port left in TIME_WAIT may be taken again, a port
    // that another socket listens on may not.
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
}

void ServeEmulator(httplib::Server& server, Emulator& emulator, int port) {
    auto gate = std::make_shared<Gate>(port);
    server.set_payload_max_length(kMaxBodyBytes);
    server.set_read_timeout(std::chrono::seconds(5));
    server.set_write_timeout(std::chrono::seconds(5));
    // An idle connection keeps its pool thread, so it is given up after two seconds.
    server.set_keep_alive_timeout(2);
    // Threads for every connected application's poll, the browsers' event
    // streams and the requests in between.
    server.new_task_queue = [] { return new httplib::ThreadPool(96); };
    // Runs before routing and before a body is read, so a refused request reaches no handler.
    server.set_pre_routing_handler([gate](const httplib::Request& req, httplib::Response& res) {
        if (std::optional<Refusal> refusal = gate->Check(req)) {
            SendError(res, refusal->status, refusal->error);
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // The library's own refusals (too large, not found, ...) as JSON too.
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // Replies that already have a body come from SendError in a handler and keep their own,
        // more exact text.
        if (res.body.empty()) SendError(res, res.status, StatusText(res.status));
    });
    server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        SendError(res, 500, "the emulator failed on this request");
    });
    ServeKit(server, emulator);
    ServeApi(server, emulator);
    ServePage(server);
    // Last, after every route: a body sent anywhere else is read within the limit too.
    const auto nowhere = Bounded([](const httplib::Request&, const std::string&, httplib::Response& res) {
        SendError(res, 404, StatusText(404));
    });
    // The pattern matches every path and routes are tried in the order they were registered, so
    // placed earlier it would take the kit's and the API's requests.
    server.Post(".*", nowhere);
    server.Delete(".*", nowhere);
}

}  // namespace nxemulator
