#include "kit_log.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string_view>

#include "frame/log_bound.h"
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

// A value from outside as the library's own log lines show it.
std::string Traced(std::string_view value) {
    const nx::frame::log_bound::ValueLayout layout = nx::frame::log_bound::LayOut(value, value.size());
    std::string out(layout.LineSize(), '\0');
    nx::frame::log_bound::PutValue(out.data(), value, layout);
    return out;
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
