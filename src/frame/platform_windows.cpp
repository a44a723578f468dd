// Process services on Windows, and DllMain as the entry point.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "frame/platform.h"

namespace nx::frame::platform {

std::uint32_t CurrentProcessId() { return GetCurrentProcessId(); }

bool SessionIdOf(std::uint32_t processId, std::uint32_t* sessionId) {
    DWORD sid = 0;
    const BOOL found = ProcessIdToSessionId(processId, &sid);
    *sessionId = sid;
    return found != FALSE;
}

}  // namespace nx::frame::platform

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) nx::frame::OnLibraryLoad();
    return TRUE;
}
