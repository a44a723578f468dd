// The emulator over HTTP: the kit's routes (/kit/v1/...), the REST API
// (/api/v1/...), the live timeline as server-sent events and the web page.
#ifndef NX_EMULATOR_HTTP_API_H
#define NX_EMULATOR_HTTP_API_H

#include <cstddef>
#include <memory>

#include "emulator.h"
#include "http_server.h"

namespace nxemulator {

inline constexpr std::size_t kMaxBodyBytes = 64 * 1024;
inline constexpr int kMaxEventStreams = 16;

// The routes and the safety checks of a server that listens on
// 127.0.0.1:port; the emulator must outlive the service.
std::unique_ptr<HttpService> EmulatorService(Emulator& emulator, int port);

}  // namespace nxemulator

#endif  // NX_EMULATOR_HTTP_API_H
