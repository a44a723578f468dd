#include "kit_log.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform.h"

namespace nxtestkit::detail {

std::atomic<bool> g_logOpen{false};

namespace {

struct Log {
    std::mutex mutex;
    std::FILE* file = nullptr;
    std::chrono::steady_clock::time_point start;
};

// Created on first use and never destroyed, as the kit's state.
Log& TheLog() {
    static Log* const log = new Log;
    return *log;
}

// A value from outside as a line shows it, by the rules of the library's own
// log lines (nx::LogValue), so that a reader meets one form: every byte
// below 0x20 and 0x7F as "\xNN", at most kMaxTracedValue bytes as written,
// and a longer value cut there (never inside an escape or a UTF-8 sequence)
// and followed by "... (N bytes)". Those rules live in the library's log
// code, which the kit does not link: they are written again here.
constexpr std::size_t kMaxTracedValue = 256;

bool NeedsEscape(char byte) {
    const unsigned char value = static_cast<unsigned char>(byte);
    return value < 0x20 || value == 0x7F;
}

std::string Traced(std::string_view value) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    std::size_t at = 0;
    for (; at < value.size(); ++at) {
        const unsigned char byte = static_cast<unsigned char>(value[at]);
        const std::size_t width = NeedsEscape(value[at]) ? 4 : 1;
        if (out.size() + width > kMaxTracedValue) break;
        if (width == 1) {
            out += value[at];
        } else {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    if (at == value.size()) return out;
    // Cut: a UTF-8 sequence that the cut would split goes whole (its bytes
    // were written one each, never escaped).
    for (std::size_t back = 1; back <= 3 && back <= at; ++back) {
        const unsigned char byte = static_cast<unsigned char>(value[at - back]);
        if ((byte & 0xC0) == 0x80) continue;
        const std::size_t length = (byte & 0xE0) == 0xC0   ? 2
                                   : (byte & 0xF0) == 0xE0 ? 3
                                   : (byte & 0xF8) == 0xF0 ? 4
                                                           : 1;
        if (length > back) out.resize(out.size() - back);
        break;
    }
    return out + "... (" + std::to_string(value.size()) + " bytes)";
}

// Masked first: a cut could split a code from its name.
std::string Shown(const std::string& text) { return Traced(MaskAccessCodes(text)); }

std::string Shown(const std::optional<std::string>& text) {
    return text ? Shown(*text) : std::string("(null)");
}

// One line: "nxtestkit", the seconds since the log was opened, the text.
void WriteLine(const std::string& text) noexcept {
    try {
        Log& log = TheLog();
        std::lock_guard<std::mutex> lock(log.mutex);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - log.start;
        std::fprintf(log.file, "nxtestkit %.3f %s\n", elapsed.count(), text.c_str());
        std::fflush(log.file);
    } catch (...) {
        // A line that cannot be built is lost; the call it reports goes on.
    }
}

}  // namespace

const char* LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "";
}

std::FILE* OpenLogTarget(const std::string& target) {
    return target == "stderr" ? stderr : OpenForWriting(target);
}

void StartLog(std::FILE* target) {
    Log& log = TheLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    if (log.file != nullptr) return;
    log.file = target;
    log.start = std::chrono::steady_clock::now();
    g_logOpen = true;
}

void LogLibraryLine(LogLevel level, const std::string& tag, const std::string& text) noexcept {
    if (!g_logOpen) return;
    try {
        WriteLine(std::string("log ") + LevelName(level) + " " + tag + " " + text);
    } catch (...) {
    }
}

void LogRequest(const Request& request) noexcept {
    if (!g_logOpen) return;
    try {
        WriteLine("request header " + Shown(request.header) + " body " + Shown(request.body));
    } catch (...) {
    }
}

void LogAnswer(const Response& response) noexcept {
    if (!g_logOpen) return;
    try {
        WriteLine("answer retCode " + std::to_string(response.retCode) + " header " + Shown(response.header) +
                  " body " + Shown(response.body));
    } catch (...) {
    }
}

void LogNoAnswer(bool scripted) noexcept {
    if (!g_logOpen) return;
    try {
        WriteLine(
            scripted
                ? "answer none: scripted, SendRequest returns without calling back"
                : "answer none: nothing queued and no service, SendRequest returns without calling back");
    } catch (...) {
    }
}

void LogBroadcast(const char* text) noexcept {
    if (!g_logOpen) return;
    try {
        WriteLine("broadcast " + (text != nullptr ? Shown(std::string(text)) : std::string("(null)")));
    } catch (...) {
    }
}

}  // namespace nxtestkit::detail
