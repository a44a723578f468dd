#include "http_server.h"

#include <algorithm>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cctype>

#include "nx_service_model.h"

namespace nxemulator {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// What a refused connection may still send is read and dropped, never parsed,
// for this long and this much at most, so that its client sees the answer
// rather than a reset while it is still sending.
constexpr std::chrono::milliseconds kLingerTime{1000};
constexpr std::size_t kLingerBytes = 1024 * 1024;

bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view ViewOf(beast::string_view text) { return {text.data(), text.size()}; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string Decoded(std::string_view text, bool plusIsSpace) {
    std::string out;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const int high = at + 2 < text.size() && text[at] == '%' ? HexValue(text[at + 1]) : -1;
        const int low = high >= 0 ? HexValue(text[at + 2]) : -1;
        if (low >= 0) {
            out += static_cast<char>(high * 16 + low);
            at += 2;
        } else {
            out += plusIsSpace && text[at] == '+' ? ' ' : text[at];
        }
    }
    return out;
}

// Only one way to find where a request ends: Beast takes two equal
// Content-Lengths as one, and a Transfer-Encoding other than chunked as no
// body at all, where another reader would frame the same bytes otherwise.
std::optional<std::string> FramingFault(const HttpRequest& head) {
    const std::size_t lengths = head.Count("Content-Length");
    const std::size_t encodings = head.Count("Transfer-Encoding");
    if (lengths > 1 || (lengths == 1 && head.Field("Content-Length")->find(',') != std::string::npos)) {
        return "more than one Content-Length";
    }
    if (lengths == 1 && encodings > 0) return "both a Content-Length and a Transfer-Encoding";
    if (encodings > 1 || (encodings == 1 && !SameText(*head.Field("Transfer-Encoding"), "chunked"))) {
        return "a Transfer-Encoding other than chunked";
    }
    return std::nullopt;
}

// The refusal for what the parser could not take; nothing where the client
// went away or ran out of time, which gets no answer.
std::optional<Refusal> ParseRefusal(const beast::error_code& failure) {
    if (failure == http::error::end_of_stream || failure == http::error::partial_message ||
        failure.category() != http::make_error_code(http::error::end_of_stream).category()) {
        return std::nullopt;
    }
    if (failure == http::error::body_limit) return Refusal{413, "the body is too large"};
    if (failure == http::error::header_limit) return Refusal{431, "the header is too large"};
    return Refusal{400, "the request is malformed (" + failure.message() + ")"};
}

HttpRequest HeadOf(const http::request_header<>& header) {
    HttpRequest head;
    head.method = std::string(ViewOf(header.method_string()));
    const std::string_view target = ViewOf(header.target());
    const std::size_t mark = target.find('?');
    head.path = Decoded(target.substr(0, mark), false);
    if (mark != std::string_view::npos) head.query = std::string(target.substr(mark + 1));
    for (const auto& field : header)
        head.fields.emplace_back(ViewOf(field.name_string()), ViewOf(field.value()));
    return head;
}

}  // namespace

std::size_t HttpRequest::Count(std::string_view name) const {
    return std::count_if(fields.begin(), fields.end(),
                         [name](const auto& field) { return SameText(field.first, name); });
}

std::optional<std::string> HttpRequest::Field(std::string_view name) const {
    for (const auto& field : fields) {
        if (SameText(field.first, name)) return field.second;
    }
    return std::nullopt;
}

std::optional<std::string> HttpRequest::Param(std::string_view name) const {
    std::string_view rest = query;
    while (!rest.empty()) {
        const std::string_view pair = rest.substr(0, rest.find('&'));
        rest.remove_prefix(std::min(rest.size(), pair.size() + 1));
        const std::size_t equals = pair.find('=');
        if (Decoded(pair.substr(0, equals), true) != name) continue;
        return equals == std::string_view::npos ? "" : Decoded(pair.substr(equals + 1), true);
    }
    return std::nullopt;
}

HttpReply ErrorReply(int status, const std::string& why) {
    return HttpReply{status, "application/json", nxtestkit::model::Dumped(Json{{"error", why}}), {}, {}};
}

struct HttpServer::Impl {
    explicit Impl(HttpLimits limits) : limits(limits), workers(limits.workers) {}

    void Accept();

    HttpService* service = nullptr;
    const HttpLimits limits;
    std::atomic<std::size_t> open{0};  // before io, whose handlers hold connections
    net::io_context io{1};
    tcp::acceptor acceptor{io};
    net::thread_pool workers;  // after io: destroyed, and so joined, first
};

namespace {

// One client's connection: requests one after the other, until one is
// refused or asks to close, a deadline passes or the client goes.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    using Impl = HttpServer::Impl;

    Connection(Impl& server, tcp::socket socket)
        : server_(server), stream_(std::move(socket)), buffer_(server.limits.header + server.limits.body) {
        ++server_.open;
    }
    ~Connection() { --server_.open; }

    void Start(bool tooMany) {
        if (tooMany) return Refuse({503, "too many connections are open"});
        ReadHeader();
    }

private:
    const HttpLimits& Limits() const { return server_.limits; }

    void ReadHeader() {
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(Limits().header));
        parser_->body_limit(Limits().body);
        stream_.expires_after(Limits().headerDeadline);
        http::async_read_header(
            stream_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code failure, std::size_t) { self->OnHeader(failure); });
    }

    void OnHeader(const beast::error_code& failure) {
        if (failure) return Fail(failure);
        request_ = HeadOf(parser_->get());
        if (std::optional<std::string> fault = FramingFault(request_)) return Refuse({400, *fault});
        request_.hasBody = parser_->chunked() || parser_->content_length().value_or(0) > 0;
        if (std::optional<Refusal> refusal = server_.service->Admit(request_)) return Refuse(*refusal);
        if (parser_->is_done()) return Dispatch();
        const std::optional<std::string> expect = request_.Field("Expect");
        if (expect && SameText(*expect, "100-continue")) return Continue();
        ReadBody();
    }

    // The client waits for this before it sends the body (curl does, for a large one).
    void Continue() {
        auto go = std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
        stream_.expires_after(Limits().writeDeadline);
        http::async_write(stream_, *go,
                          [self = shared_from_this(), go](beast::error_code failure, std::size_t) {
                              if (!failure) self->ReadBody();
                          });
    }

    void ReadBody() {
        stream_.expires_after(Limits().bodyDeadline);
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code failure, std::size_t) {
                             if (failure) return self->Fail(failure);
                             self->request_.body = std::move(self->parser_->get().body());
                             self->Dispatch();
                         });
    }

    void Fail(const beast::error_code& failure) {
        if (std::optional<Refusal> refusal = ParseRefusal(failure)) Refuse(*refusal);
    }

    void Dispatch() {
        stream_.expires_never();
        net::post(server_.workers, [self = shared_from_this()] {
            HttpReply reply = self->Handled();
            net::post(self->stream_.get_executor(),
                      [self, reply = std::move(reply)]() mutable { self->Send(std::move(reply)); });
        });
    }

    HttpReply Handled() {
        try {
            return server_.service->Handle(request_);
        } catch (...) {
            return ErrorReply(500, "the emulator failed on this request");
        }
    }

    void Send(HttpReply reply) {
        if (reply.stream) return StartStream(std::move(reply));
        const bool keepAlive = reply.status < 400 && parser_->get().keep_alive();
        auto response = std::make_shared<http::response<http::string_body>>(
            static_cast<http::status>(reply.status), parser_->get().version());
        for (const auto& [name, value] : reply.fields) response->set(name, value);
        if (!reply.type.empty()) response->set(http::field::content_type, reply.type);
        response->body() = std::move(reply.body);
        response->keep_alive(keepAlive);
        response->prepare_payload();
        if (request_.method == "HEAD") response->body().clear();  // the length stays that of the GET
        Write(response, keepAlive, reply.status >= 400);
    }

    void Refuse(const Refusal& refusal) {
        HttpReply reply = ErrorReply(refusal.status, refusal.error);
        auto response = std::make_shared<http::response<http::string_body>>(
            static_cast<http::status>(refusal.status), 11);
        response->set(http::field::content_type, reply.type);
        response->body() = std::move(reply.body);
        response->keep_alive(false);
        response->prepare_payload();
        Write(response, false, true);
    }

    template <typename Response>
    void Write(std::shared_ptr<Response> response, bool keepAlive, bool refused) {
        stream_.expires_after(Limits().writeDeadline);
        http::async_write(stream_, *response,
                          [self = shared_from_this(), response, keepAlive, refused](beast::error_code failure,
                                                                                    std::size_t) {
                              if (failure) return;
                              if (keepAlive) return self->ReadHeader();
                              if (refused) return self->Linger();
                              beast::error_code ignored;
                              self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
                          });
    }

    // The answer is out and nothing more will be; whatever the client still
    // sends is dropped until it closes, within the linger's bounds.
    void Linger() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.expires_after(kLingerTime);
        Drop(0);
    }

    void Drop(std::size_t dropped) {
        if (dropped > kLingerBytes) return;
        stream_.async_read_some(net::buffer(drain_), [self = shared_from_this(), dropped](
                                                         beast::error_code failure, std::size_t n) {
            if (!failure) self->Drop(dropped + n);
        });
    }

    void StartStream(HttpReply reply) {
        auto head = std::make_shared<http::response<http::empty_body>>(http::status::ok, 11);
        for (const auto& [name, value] : reply.fields) head->set(name, value);
        head->set(http::field::content_type, reply.type);
        head->chunked(true);
        head->keep_alive(false);
        auto serializer = std::make_shared<http::response_serializer<http::empty_body>>(*head);
        stream_.expires_after(Limits().writeDeadline);
        next_ = std::move(reply.stream);
        http::async_write_header(
            stream_, *serializer,
            [self = shared_from_this(), head, serializer](beast::error_code failure, std::size_t) {
                if (!failure && self->request_.method != "HEAD") self->NextPiece();
            });
    }

    void NextPiece() {
        net::post(server_.workers, [self = shared_from_this()] {
            std::optional<std::string> piece = self->next_();
            net::post(self->stream_.get_executor(),
                      [self, piece = std::move(piece)]() mutable { self->SendPiece(std::move(piece)); });
        });
    }

    void SendPiece(std::optional<std::string> piece) {
        stream_.expires_after(Limits().writeDeadline);
        if (!piece) {
            return net::async_write(stream_, http::make_chunk_last(),
                                    [self = shared_from_this()](beast::error_code, std::size_t) {});
        }
        auto text = std::make_shared<std::string>(std::move(*piece));
        net::async_write(stream_, http::make_chunk(net::buffer(*text)),
                         [self = shared_from_this(), text](beast::error_code failure, std::size_t) {
                             if (!failure) self->NextPiece();
                         });
    }

    Impl& server_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    HttpRequest request_;
    std::function<std::optional<std::string>()> next_;
    char drain_[4096];
};

}  // namespace

void HttpServer::Impl::Accept() {
    acceptor.async_accept(io, [this](beast::error_code failure, tcp::socket socket) {
        if (failure == net::error::operation_aborted) return;
        if (!failure) {
            const bool tooMany = open >= limits.connections;
            std::make_shared<Connection>(*this, std::move(socket))->Start(tooMany);
            return Accept();
        }
        // Out of descriptors, say: try again in a moment rather than at once.
        auto pause = std::make_shared<net::steady_timer>(io, std::chrono::milliseconds(100));
        pause->async_wait([this, pause](beast::error_code) { Accept(); });
    });
}

HttpServer::HttpServer(HttpLimits limits) : impl_(std::make_unique<Impl>(limits)) {}

HttpServer::~HttpServer() {
    impl_->workers.stop();
    impl_->workers.join();
}

int HttpServer::Listen(int port) {
    beast::error_code failure;
    tcp::acceptor& acceptor = impl_->acceptor;
    const tcp::endpoint at(net::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(port));
    // SO_REUSEADDR only: a port left in TIME_WAIT may be taken again, a port
    // that another socket listens on may not.
    acceptor.open(at.protocol(), failure);
    if (!failure) acceptor.set_option(net::socket_base::reuse_address(true), failure);
    if (!failure) acceptor.bind(at, failure);
    if (!failure) acceptor.listen(net::socket_base::max_listen_connections, failure);
    if (failure) return 0;
    return acceptor.local_endpoint().port();
}

void HttpServer::Run(HttpService& service) {
    impl_->service = &service;
    impl_->Accept();
    impl_->io.run();
}

void HttpServer::Stop() { impl_->io.stop(); }

}  // namespace nxemulator
