// The emulator over HTTP: the kit's routes (/kit/v1/...), the REST API
// (/api/v1/...), the live timeline as server-sent events and the web page.
#ifndef NX_EMULATOR_HTTP_API_H
#define NX_EMULATOR_HTTP_API_H

#include <cstddef>

#include "emulator.h"

namespace httplib {
class Server;
}

namespace nxemulator {

inline constexpr std::size_t kMaxBodyBytes = 64 * 1024;
inline constexpr int kMaxEventStreams = 16;

// Lets no other program listen on the port beside this server (the server
// would otherwise share it, and requests would split between the two).
// Before the server binds.
void ListenAlone(httplib::Server& server);

// Sets up the routes and the safety checks of a server that listens on
// 127.0.0.1:port; the emulator must outlive the server.
void ServeEmulator(httplib::Server& server, Emulator& emulator, int port);

}  // namespace nxemulator

#endif  // NX_EMULATOR_HTTP_API_H
