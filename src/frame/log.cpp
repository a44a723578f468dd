#include "frame/log.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base_link/qvscore_base.h"
#include "frame/platform.h"

namespace nx::frame {

namespace {

using log_bound::LayOut;
using log_bound::Put;
using log_bound::PutValue;
using log_bound::ValueLayout;

// The line "message(function:line)", built in one allocation of its exact
// size, and moved into the base library's log.
void WritePieces(LogLevel level, const char* function, int line, const LogPiece* first,
                 const LogPiece* last) noexcept {
    try {
        char number[16];
        const std::to_chars_result end = std::to_chars(number, number + sizeof number, line);
        const std::string_view lineText(number, static_cast<std::size_t>(end.ptr - number));
        const std::string_view functionText(function);
        std::array<ValueLayout, kMaxLogPieces> layouts;
        std::size_t size = functionText.size() + lineText.size() + 3;
        for (const LogPiece* piece = first; piece != last; ++piece) {
            ValueLayout& layout = layouts[static_cast<std::size_t>(piece - first)];
            if (piece->isValue) layout = LayOut(piece->text, piece->valueSize);
            size += piece->isValue ? layout.LineSize() : piece->text.size();
        }
        std::string text(size, '\0');
        char* out = text.data();
        for (const LogPiece* piece = first; piece != last; ++piece) {
            const ValueLayout& layout = layouts[static_cast<std::size_t>(piece - first)];
            out = piece->isValue ? PutValue(out, piece->text, layout) : Put(out, piece->text);
        }
        *out++ = '(';
        out = Put(out, functionText);
        *out++ = ':';
        out = Put(out, lineText);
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

void LogValue::Append(std::string_view part) noexcept {
    const std::size_t room = buffer_.size() - keptSize_;
    const std::size_t taken = std::min(room, part.size());
    if (taken != 0) std::memcpy(buffer_.data() + keptSize_, part.data(), taken);
    keptSize_ += taken;
    size_ += part.size();
}

void LogValue::Truncate(std::size_t size) noexcept {
    size_ = std::min(size_, size);
    keptSize_ = std::min(keptSize_, size);
}

void WriteLog(LogLevel level, const char* function, int line, std::string_view message) noexcept {
    const LogPiece piece{message, 0, false};
    WritePieces(level, function, line, &piece, &piece + 1);
}

void WriteLog(LogLevel level, const char* function, int line, const LogText& message) noexcept {
    WritePieces(level, function, line, message.begin(), message.end());
}

void OnLibraryLoad() { initQvsLog(10, 10); }

}  // namespace nx::frame
