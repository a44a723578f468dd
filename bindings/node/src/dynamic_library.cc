/*
 * Opens a shared library by its UTF-8 path and looks up symbols in it, through the Win32 loader or
 * dlopen. Open keeps the handle in handle_ for Symbol, so it must succeed first. On failure it
 * returns false and fills error with a text that Load puts in its message.
 */
#include "dynamic_library.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace nxaccount_node {

#if defined(_WIN32)

namespace {

// A length of -1 makes both calls count the terminator: "abc" gives 4, and the resize cuts it to
// 3.
std::wstring Widen(const std::string& text) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &wide[0], length);
    wide.resize(static_cast<size_t>(length - 1));
    return wide;
}

// Must run straight after the failing call, before another API call replaces the thread's last
// error.
std::string LastErrorText() {
    const DWORD code = GetLastError();
    char* message = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, 0, reinterpret_cast<char*>(&message), 0, nullptr);
    std::string text = length > 0 ? std::string(message, length) : std::string();
    if (message != nullptr) LocalFree(message);
    // System messages end in a line break, which would split the caller's one-line list.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return "error " + std::to_string(code) + (text.empty() ? "" : ": " + text);
}

bool IsFullPath(const std::string& path) {
    return path.find('\\') != std::string::npos || path.find('/') != std::string::npos;
}

}  // namespace

bool DynamicLibrary::Open(const std::string& path, std::string& error) {
    const std::wstring wide = Widen(path);
    // With a full path, the DLLs it imports (qvscore_base.dll) are looked
    // for in its own folder first.
    const DWORD flags = IsFullPath(path) ? LOAD_WITH_ALTERED_SEARCH_PATH : 0;
    HMODULE module = LoadLibraryExW(wide.c_str(), nullptr, flags);
    if (module == nullptr) {
        error = LastErrorText();
        return false;
    }
    handle_ = module;
    return true;
}

void* DynamicLibrary::Symbol(const char* name) const {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

#else

bool DynamicLibrary::Open(const std::string& path, std::string& error) {
    // RTLD_NOW makes unresolved functions fail here and not at a later call; RTLD_LOCAL keeps the
    // library's symbols from later-loaded ones.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* reason = dlerror();
        error = reason != nullptr ? reason : "unknown error";
        return false;
    }
    return true;
}

void* DynamicLibrary::Symbol(const char* name) const { return dlsym(handle_, name); }

#endif

}  // namespace nxaccount_node
