// The log that NXTESTKIT_LOG asks for: every library log line and all the
// traffic between the library and the kit, written as it happens.
#ifndef NX_TESTKIT_KIT_LOG_H
#define NX_TESTKIT_KIT_LOG_H

#include <atomic>
#include <cstdio>
#include <string>

#include "nx_testkit.h"

namespace nxtestkit::detail {

// The log's target: "stderr", or a file's path (UTF-8), which is emptied.
// Null when the file cannot be opened.
std::FILE* OpenLogTarget(const std::string& target);
// Starts writing to the target, once per process. The log is never closed,
// so lines written while the process exits still go out; Reset() leaves it.
void StartLog(std::FILE* target);

// "info", "warning", "error": in the log and in nx_testkit_logs_json().
const char* LevelName(LogLevel level);

// Read on every log line and request: whether there is a log to write to.
extern std::atomic<bool> g_logOpen;

// Each writes one line, when the log is open. Access codes are masked.
void LogLibraryLine(LogLevel level, const std::string& tag, const std::string& text) noexcept;
void LogRequest(const Request& request) noexcept;
// The answer handed to the response callback.
void LogAnswer(const Response& response) noexcept;
// SendRequest returns without calling back: scripted so, or nothing answers.
void LogNoAnswer(bool scripted) noexcept;
void LogBroadcast(const char* text) noexcept;

}  // namespace nxtestkit::detail

#endif  // NX_TESTKIT_KIT_LOG_H
