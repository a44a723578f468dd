// The kit's one HTTP client, for nxaccount-emulator: a JSON text posted, its
// reply read, each exchange on a connection of its own.
#ifndef NX_TESTKIT_HTTP_CLIENT_H
#define NX_TESTKIT_HTTP_CLIENT_H

#include <chrono>
#include <optional>
#include <string>

namespace nxtestkit::detail {

struct HttpReply {
    int status = 0;
    std::string body;
};

// To 127.0.0.1:port (the emulator listens on loopback only). Nothing when
// the emulator cannot be reached or does not reply within the timeout.
// method: "GET" or "POST"; a GET sends no body.
std::optional<HttpReply> HttpExchange(unsigned short port, const char* method, const std::string& target,
                                      const std::string& jsonBody,
                                      std::chrono::milliseconds timeout) noexcept;

}  // namespace nxtestkit::detail

#endif  // NX_TESTKIT_HTTP_CLIENT_H
