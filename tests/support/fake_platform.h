// The unit tests' platform layer: a process id and session id that tests
// choose, so that the library's failure paths of the operating system can be
// reached.
#ifndef NX_TESTS_FAKE_PLATFORM_H
#define NX_TESTS_FAKE_PLATFORM_H

#include <cstdint>
#include <optional>

namespace fake_platform {

constexpr std::uint32_t kProcessId = 4242;
constexpr std::uint32_t kSessionId = 1;

void SetProcessId(std::uint32_t processId);
// nullopt: the session lookup fails.
void SetSessionId(std::optional<std::uint32_t> sessionId);
// Back to kProcessId and kSessionId.
void Reset();

}  // namespace fake_platform

#endif  // NX_TESTS_FAKE_PLATFORM_H
