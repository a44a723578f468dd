#include "frame/log.h"

#include <cstring>
#include <string>

#include "base_link/qvscore_base.h"
#include "frame/platform.h"

namespace nx {
namespace {

// The line "message(function:line)", built in one allocation of its exact
// size, and moved into the base library's log.
void WritePieces(LogLevel level, const char* function, int line, const std::string_view* first,
                 const std::string_view* last) noexcept {
    try {
        char number[16];
        const std::to_chars_result end = std::to_chars(number, number + sizeof number, line);
        const std::string_view lineText(number, static_cast<std::size_t>(end.ptr - number));
        const std::string_view functionText(function);
        std::size_t size = functionText.size() + lineText.size() + 3;
        for (const std::string_view* piece = first; piece != last; ++piece) size += piece->size();
        std::string text(size, '\0');
        char* out = text.data();
        const auto put = [&out](std::string_view piece) {
            if (piece.empty()) return;
            std::memcpy(out, piece.data(), piece.size());
            out += piece.size();
        };
        for (const std::string_view* piece = first; piece != last; ++piece) put(*piece);
        *out++ = '(';
        put(functionText);
        *out++ = ':';
        put(lineText);
        *out = ')';
        switch (level) {
            case LogLevel::Info:
                QVSLOGI("Account", std::move(text));
                break;
            case LogLevel::Warning:
                QVSLOGW("Account", std::move(text));
                break;
            case LogLevel::Error:
                QVSLOGE("Account", std::move(text));
                break;
        }
    } catch (...) {
    }
}

}  // namespace

void WriteLog(LogLevel level, const char* function, int line, std::string_view message) noexcept {
    WritePieces(level, function, line, &message, &message + 1);
}

void WriteLog(LogLevel level, const char* function, int line, const LogText& message) noexcept {
    WritePieces(level, function, line, message.begin(), message.end());
}

}  // namespace nx

void OnLibraryLoad() { initQvsLog(10, 10); }
