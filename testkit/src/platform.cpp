/*
 * Answers the kit's questions to the operating system through two sets of function bodies, one for
 * Windows and one for POSIX, of which _WIN32 picks one at compile time. On Windows, text is
 * converted between UTF-8 and UTF-16 here, so callers handle UTF-8 alone; elsewhere the bytes pass
 * through unchanged.
 */
#include "platform.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <stdlib.h>
#include <windows.h>

#include <cwchar>
#else
#include <unistd.h>

#include <cstdlib>
#endif

namespace nxtestkit::detail {

#if defined(_WIN32)

namespace {

std::string Utf8Of(const wchar_t* text) {
    // A length of -1 makes the size count the terminating null: "abc" gives 4, an empty text 1 and
    // a failed conversion 0. The last two both end as an empty string.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return std::string();
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &utf8[0], size, nullptr, nullptr);
    // Cuts off the terminator that the second call wrote, so that "abc" has size 3 again.
    utf8.resize(static_cast<std::size_t>(size - 1));
    return utf8;
}

std::wstring WideOf(const std::string& text) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    if (size <= 1) return std::wstring();
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &wide[0], size);
    wide.resize(static_cast<std::size_t>(size - 1));
    return wide;
}

}  // namespace

std::uint32_t OwnProcessId() { return GetCurrentProcessId(); }

const char* PlatformName() { return "windows"; }

std::uint32_t OwnSessionId() {
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    return session;
}

std::string EnvironmentValue(const char* name) {
    const std::wstring wideName = WideOf(name);
    const wchar_t* value = _wgetenv(wideName.c_str());
    return value != nullptr ? Utf8Of(value) : std::string();
}

// Binary mode: a line feed is written as it is, not widened to CR LF.
std::FILE* OpenForWriting(const std::string& path) { return _wfopen(WideOf(path).c_str(), L"wb"); }

#else

std::uint32_t OwnProcessId() { return static_cast<std::uint32_t>(getpid()); }

const char* PlatformName() { return "linux"; }

std::uint32_t OwnSessionId() { return static_cast<std::uint32_t>(getsid(0)); }

std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

std::FILE* OpenForWriting(const std::string& path) { return std::fopen(path.c_str(), "wb"); }

#endif

}  // namespace nxtestkit::detail
