/*
 * Sends one HTTP request to a port on loopback and blocks until the reply is complete, the
 * deadline passes or a step fails. Connect, write and read are chained asynchronous steps on a
 * private io_context, which is what lets a single stream timeout cover them; each step starts the
 * next only on success. Every failure ends as an empty result.
 */
#include "http_client.h"

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace nxtestkit::detail {

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;

// Enough for many broadcasts at once; the emulator sends nothing larger.
constexpr std::uint64_t kMaxReplyBytes = 16 * 1024 * 1024;

// Anything other than "GET" is sent as a POST.
http::verb VerbOf(const char* method) {
    const std::string name = method;
    if (name == "GET") return http::verb::get;
    return http::verb::post;
}

}  // namespace

std::optional<HttpReply> HttpExchange(unsigned short port, const char* method, const std::string& target,
                                      const std::string& jsonBody,
                                      std::chrono::milliseconds timeout) noexcept {
    try {
        net::io_context context;
        beast::tcp_stream stream(context);
        const net::ip::tcp::endpoint endpoint(net::ip::make_address_v4("127.0.0.1"), port);
        // 11 is Beast's notation for HTTP/1.1.
        http::request<http::string_body> request(VerbOf(method), target, 11);
        request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
        request.set(http::field::connection, "close");
        if (request.method() != http::verb::get) {
            request.set(http::field::content_type, "application/json");
            request.body() = jsonBody;
        }
        // Derives Content-Length from the body, so it must follow the body's assignment.
        request.prepare_payload();
        beast::flat_buffer buffer;
        http::response_parser<http::string_body> parser;
        // A larger reply makes the read fail, and so gives nothing.
        parser.body_limit(kMaxReplyBytes);
        beast::error_code failure;
        // One deadline for the whole exchange: the stream cancels what is left when it passes.
        stream.expires_after(timeout);
        stream.async_connect(endpoint, [&](beast::error_code connected) {
            if (connected) {
                failure = connected;
                return;
            }
            http::async_write(stream, request, [&](beast::error_code written, std::size_t) {
                if (written) {
                    failure = written;
                    return;
                }
                http::async_read(stream, buffer, parser,
                                 [&](beast::error_code read, std::size_t) { failure = read; });
            });
        });
        // Returns once no handler is left to run, so the locals that the handlers hold by
        // reference outlive them.
        context.run();
        // The status is not judged here: a 404 is returned as a reply like any other.
        if (failure || !parser.is_done()) return std::nullopt;
        return HttpReply{static_cast<int>(parser.get().result_int()), parser.get().body()};
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace nxtestkit::detail
