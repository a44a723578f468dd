// The few process services the library needs from the operating system.
// One implementation per platform (platform_windows.cpp, platform_posix.cpp);
// each also provides the library's entry point, which calls OnLibraryLoad.
#ifndef NX_FRAME_PLATFORM_H
#define NX_FRAME_PLATFORM_H

#include <cstdint>

namespace nx::frame {

namespace platform {

std::uint32_t CurrentProcessId();
// The login session of the given process; false when it cannot be found.
bool SessionIdOf(std::uint32_t processId, std::uint32_t* sessionId);

}  // namespace platform

// Run once when the library is loaded into a process.
void OnLibraryLoad();

}  // namespace nx::frame

#endif  // NX_FRAME_PLATFORM_H
