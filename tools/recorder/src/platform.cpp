// Loading the real base library: dlopen on POSIX, LoadLibraryW on Windows.
#include "platform.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <vector>
#else
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#endif

namespace nxrecord {

#if defined(_WIN32)

namespace {

std::wstring WideOf(const std::string& text) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    if (size <= 1) return std::wstring();
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &wide[0], size);
    wide.resize(static_cast<std::size_t>(size - 1));
    return wide;
}

std::string Utf8Of(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return std::string();
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &utf8[0], size, nullptr, nullptr);
    utf8.resize(static_cast<std::size_t>(size - 1));
    return utf8;
}

}  // namespace

void* OpenLibrary(const std::string& path, std::string& error) {
    // The base library's own dependencies are looked for beside it first.
    HMODULE library = LoadLibraryExW(WideOf(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (library == nullptr) error = "Windows error " + std::to_string(GetLastError());
    return reinterpret_cast<void*>(library);
}

void* FindSymbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

std::string EnvironmentValue(const char* name) {
    const std::wstring wideName = WideOf(name);
    const DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (size == 0) return std::string();
    std::vector<wchar_t> value(size);
    if (GetEnvironmentVariableW(wideName.c_str(), value.data(), size) >= size) return std::string();
    return Utf8Of(value.data());
}

std::uint32_t OwnProcessId() { return static_cast<std::uint32_t>(GetCurrentProcessId()); }

std::FILE* OpenForWriting(const std::string& path) { return _wfopen(WideOf(path).c_str(), L"wb"); }

#else

// RTLD_LOCAL: the base library's symbols, which are this recorder's names
// too, do not join the global scope.
void* OpenLibrary(const std::string& path, std::string& error) {
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* text = dlerror();
        error = text != nullptr ? text : "dlopen failed";
    }
    return library;
}

void* FindSymbol(void* library, const char* name) { return dlsym(library, name); }

std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::uint32_t OwnProcessId() { return static_cast<std::uint32_t>(getpid()); }

std::FILE* OpenForWriting(const std::string& path) { return std::fopen(path.c_str(), "wb"); }

#endif

}  // namespace nxrecord
