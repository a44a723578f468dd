/*
 * Answers the library's process and session lookups from atomics that tests set, so a value may be
 * changed while other threads are looking it up.
 */
#include "support/fake_platform.h"

#include <atomic>

#include "frame/platform.h"

namespace {

std::atomic<std::uint32_t> g_processId{fake_platform::kProcessId};
std::atomic<bool> g_sessionFound{true};
std::atomic<std::uint32_t> g_sessionId{fake_platform::kSessionId};

}  // namespace

namespace fake_platform {

void SetProcessId(std::uint32_t processId) { g_processId = processId; }

void SetSessionId(std::optional<std::uint32_t> sessionId) {
    g_sessionFound = sessionId.has_value();
    // The 0 stored for nullopt is never handed out, since SessionIdOf returns false before reading
    // it.
    g_sessionId = sessionId.value_or(0);
}

void Reset() {
    SetProcessId(kProcessId);
    SetSessionId(kSessionId);
}

}  // namespace fake_platform

namespace nx::frame::platform {

std::uint32_t CurrentProcessId() { return g_processId; }

bool SessionIdOf(std::uint32_t, std::uint32_t* sessionId) {
    if (!g_sessionFound) return false;
    *sessionId = g_sessionId;
    return true;
}

}  // namespace nx::frame::platform
