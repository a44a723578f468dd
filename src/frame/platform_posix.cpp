// Process services on POSIX systems: getpid, and the POSIX session id in
// place of the Windows session id. A load-time constructor is the entry point.
#include <unistd.h>

#include "frame/compiler.h"
#include "frame/platform.h"

namespace nx::frame {

#ifndef NX_RUN_ON_LOAD
#error "frame/compiler.h knows no load-time function for this compiler"
#endif

namespace platform {

std::uint32_t CurrentProcessId() { return static_cast<std::uint32_t>(getpid()); }

bool SessionIdOf(std::uint32_t processId, std::uint32_t* sessionId) {
    const pid_t sid = getsid(static_cast<pid_t>(processId));
    if (sid < 0) return false;
    *sessionId = static_cast<std::uint32_t>(sid);
    return true;
}

}  // namespace platform

NX_RUN_ON_LOAD static void LibraryEntryPoint() { OnLibraryLoad(); }

}  // namespace nx::frame
