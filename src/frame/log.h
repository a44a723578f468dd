// The one logging helper: a line is the message, then "(function:line)",
// passed to the base library's log under the tag "Account".
#ifndef NX_FRAME_LOG_H
#define NX_FRAME_LOG_H

#include <string_view>

namespace nx {

enum class LogLevel { Info, Warning, Error };

// Never throws: a line that cannot be built or written is lost.
void WriteLog(LogLevel level, const char* function, int line, std::string_view message) noexcept;

}  // namespace nx

#define NX_LOGI(function, message) \
    ::nx::WriteLog(::nx::LogLevel::Info, function, __LINE__, message)
#define NX_LOGW(function, message) \
    ::nx::WriteLog(::nx::LogLevel::Warning, function, __LINE__, message)
#define NX_LOGE(function, message) \
    ::nx::WriteLog(::nx::LogLevel::Error, function, __LINE__, message)

#endif  // NX_FRAME_LOG_H
