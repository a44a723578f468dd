// Windows: the folders searched after the application's, a child process
// with its output on a pipe, and LoadLibraryEx for --load.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <cwctype>
#include <iterator>
#include <string>

#include "platform.h"

namespace nxdoctor {
namespace {

// Lists the folders Windows searches, runs this program again with its output on a pipe, and loads
// a library to find its two calls. Text is UTF-16 at the system calls: Utf8 converts the folder
// names on the way out, while Wide converts arguments and the library's path on the way in.
// RunSelf joins the arguments through Quoted, waits for the child to end or kills it at the time
// limit, and only then reads the pipe.
std::string Utf8(const std::wstring& text) {
    if (text.empty()) return std::string();
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr,
                        nullptr);
    return out;
}

// Takes the text to be in the system's ANSI code page. The first call measures and the second
// writes; as the length is passed, no NUL is counted.
std::wstring Wide(const std::string& text) {
    if (text.empty()) return std::wstring();
    const int size = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

// An argument as CommandLineToArgvW reads it back.
std::wstring Quoted(const std::wstring& arg) {
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special only before a quote: there each is doubled and one more escapes
        // the quote, so one backslash and a quote become three and the quote. Elsewhere they stay
        // as they are.
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

// The system's text of an error code, on one line.
std::string SystemMessage(DWORD code) {
    wchar_t buffer[512];
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        code, 0, buffer, static_cast<DWORD>(std::size(buffer)), nullptr);
    std::string text = Utf8(std::wstring(buffer, length));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text.empty() ? "no text for it" : text;
}

// Windows searches a folder once, however often PATH repeats it.
bool SameFolder(std::wstring a, std::wstring b) {
    for (std::wstring* text : {&a, &b}) {
        while (!text->empty() && (text->back() == L'\\' || text->back() == L'/')) text->pop_back();
        for (wchar_t& c : *text) c = static_cast<wchar_t>(std::towlower(c));
    }
    return a == b;
}

}  // namespace

std::vector<std::string> WindowsSearchFolders() {
    std::vector<std::wstring> wide;
    const auto add = [&wide](const std::wstring& folder) {
        if (folder.empty()) return;
        for (const std::wstring& known : wide)
            if (SameFolder(known, folder)) return;
        wide.push_back(folder);
    };
    wchar_t buffer[MAX_PATH];
    UINT length = GetSystemDirectoryW(buffer, MAX_PATH);
    if (length > 0 && length < MAX_PATH) add(std::wstring(buffer, length));
    length = GetWindowsDirectoryW(buffer, MAX_PATH);
    if (length > 0 && length < MAX_PATH) add(std::wstring(buffer, length));
    const DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (size > 0) {
        std::wstring path(size, L'\0');
        path.resize(GetEnvironmentVariableW(L"PATH", path.data(), size));
        size_t start = 0;
        while (start <= path.size()) {
            const size_t end = path.find(L';', start);
            add(path.substr(start, end - start));
            if (end == std::wstring::npos) break;
            start = end + 1;
        }
    }
    std::vector<std::string> folders;
    for (const std::wstring& folder : wide) folders.push_back(Utf8(folder));
    return folders;
}

std::vector<std::string> LinuxSystemFolders() { return {}; }

ChildResult RunSelf(const std::vector<std::string>& args, int timeout_seconds) {
    ChildResult result;
    wchar_t self[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
    if (length == 0 || length >= MAX_PATH * 4) return result;
    std::wstring command = Quoted(self);
    for (const std::string& arg : args) command += L" " + Quoted(Wide(arg));

    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherit, 1 << 16)) return result;
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = write_end;
    startup.hStdError = write_end;
    PROCESS_INFORMATION process = {};
    const BOOL started = CreateProcessW(self, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                        nullptr, nullptr, &startup, &process);
    CloseHandle(write_end);
    if (!started) {
        CloseHandle(read_end);
        return result;
    }
    result.started = true;
    // The child writes a few lines, far less than the pipe holds.
    if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(timeout_seconds) * 1000) != WAIT_OBJECT_0) {
        result.timed_out = true;
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        if (result.output.size() < (1u << 20)) result.output.append(buffer, got);
    }
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    result.exit_code = static_cast<int>(code);
    char hex[16];
    std::snprintf(hex, sizeof hex, code > 0xffff ? "0x%08lx" : "%lu", static_cast<unsigned long>(code));
    result.ending = std::string("exited with status ") + hex;
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(read_end);
    return result;
}

LibraryCalls LoadForCheck(const std::string& library, std::string& error) {
    LibraryCalls calls;
    // No dialog when a DLL is missing: the error comes back to the caller.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    // The library's own folder first, as for a program beside it.
    HMODULE module = LoadLibraryExW(Wide(library).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) {
        // The loader's own words; what the static checks found explains them.
        const DWORD code = GetLastError();
        error = "Windows error " + std::to_string(code) + ": " + SystemMessage(code);
        const size_t insert = error.find("%1");
        if (insert != std::string::npos)
            error.replace(insert, 2, library.substr(library.find_last_of("/\\") + 1));
        return calls;
    }
    calls.get_service_status =
        reinterpret_cast<int (*)()>(reinterpret_cast<void*>(GetProcAddress(module, "GetServiceStatus")));
    calls.uninit = reinterpret_cast<int (*)()>(reinterpret_cast<void*>(GetProcAddress(module, "Uninit")));
    return calls;
}

}  // namespace nxdoctor
