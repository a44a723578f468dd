#include "frame/log.h"

#include <string>

#include "base_link/qvscore_base.h"

namespace nx {

void WriteLog(LogLevel level, const char* function, int line, std::string_view message) noexcept {
    try {
        std::string text;
        text.reserve(message.size() + 48);
        text.append(message).append("(").append(function).append(":");
        text.append(std::to_string(line)).append(")");
        switch (level) {
            case LogLevel::Info: QVSLOGI("Account", std::move(text)); break;
            case LogLevel::Warning: QVSLOGW("Account", std::move(text)); break;
            case LogLevel::Error: QVSLOGE("Account", std::move(text)); break;
        }
    } catch (...) {
    }
}

}  // namespace nx
