// The emulator's HTTP/1.1 server, on Boost.Beast: each request framed one way
// or refused, a deadline for its header and one for its body, and every
// refusal answered with Connection: close and its connection closed unread,
// so that nothing a refused request carries is ever taken as a request. The
// sockets are served by one thread; the handlers run on worker threads, since
// some of them wait (a poll, an event stream).
#ifndef NX_EMULATOR_HTTP_SERVER_H
#define NX_EMULATOR_HTTP_SERVER_H

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "emulator.h"

namespace nxemulator {

using Fields = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method;  // as sent: "GET", "POST", ...
    std::string path;    // percent-decoded
    std::string query;   // as sent, without its "?"
    Fields fields;       // every header field, in order, as sent
    bool hasBody = false;
    std::string body;

    // Names are matched regardless of case.
    std::size_t Count(std::string_view name) const;
    std::optional<std::string> Field(std::string_view name) const;  // the first of that name
    std::optional<std::string> Param(std::string_view name) const;  // a decoded query parameter
};

struct HttpReply {
    int status = 200;
    std::string type;
    std::string body;
    Fields fields;
    // An endless body instead, sent in chunks: each call waits for the next
    // piece and returns it, or nothing once the stream is over. Called on a
    // worker thread, one call at a time; dropped when the client is gone.
    std::function<std::optional<std::string>()> stream;
};

// {"error": why} with the status.
HttpReply ErrorReply(int status, const std::string& why);

struct HttpLimits {
    std::size_t header = 16 * 1024;
    std::size_t body = 64 * 1024;
    std::chrono::milliseconds headerDeadline{5000};  // from the connection, or the last reply
    std::chrono::milliseconds bodyDeadline{5000};    // from the end of the header
    std::chrono::milliseconds writeDeadline{5000};   // each reply, each piece of a stream
    std::size_t connections = 256;                   // open at once; more get 503
    int workers = 96;  // enough for each application's poll, the event streams and the rest
};

// What the server serves. Both are called for every request.
class HttpService {
public:
    virtual ~HttpService() = default;
    // Once the header is in, before any of the body is read: a refusal, or
    // nothing to read the body and handle the request. On the sockets' thread.
    virtual std::optional<Refusal> Admit(const HttpRequest& head) const = 0;
    // On a worker thread; a throw becomes a 500.
    virtual HttpReply Handle(const HttpRequest& request) = 0;
};

class HttpServer {
public:
    explicit HttpServer(HttpLimits limits = {});
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Listens on 127.0.0.1:port (0: a free port), alone: a port that another
    // socket listens on is not shared. The port, or 0.
    int Listen(int port);
    // Serves until Stop; the service must outlive the server.
    void Run(HttpService& service);
    // From any thread.
    void Stop();

    struct Impl;  // with its connections, in http_server.cpp

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace nxemulator

#endif  // NX_EMULATOR_HTTP_SERVER_H
