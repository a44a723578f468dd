// The few operating-system services the kit needs, one implementation per
// platform in platform.cpp.
#ifndef NX_TESTKIT_PLATFORM_H
#define NX_TESTKIT_PLATFORM_H

#include <cstdint>
#include <cstdio>
#include <string>

namespace nxtestkit::detail {

std::uint32_t OwnProcessId();
// The Windows session of this process; the POSIX session elsewhere, as the
// library takes it.
std::uint32_t OwnSessionId();

// "windows" or "linux": what nxaccount-emulator shows of the platform.
const char* PlatformName();

// The value of an environment variable as UTF-8; empty when it is not set.
std::string EnvironmentValue(const char* name);

// Opens a file (UTF-8 path) for writing, emptying it; null when it cannot be.
std::FILE* OpenForWriting(const std::string& path);

}  // namespace nxtestkit::detail

#endif  // NX_TESTKIT_PLATFORM_H
