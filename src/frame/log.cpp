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

// The message's pieces written at out, in sizes the caller counted.
char* PutPieces(char* out, const LogPiece* first, const LogPiece* last, const ValueLayout* layouts) {
    for (const LogPiece* piece = first; piece != last; ++piece) {
        const ValueLayout* layout = layouts + (piece - first);
        out = piece->isValue ? PutValue(out, piece->text, *layout) : Put(out, piece->text);
    }
    return out;
}

// The size of the message's pieces; values are laid out only in a line that
// has them.
std::size_t PiecesSize(const LogPiece* first, const LogPiece* last,
                       std::array<ValueLayout, kMaxLogPieces>& layouts) {
    std::size_t size = 0;
    for (const LogPiece* piece = first; piece != last; ++piece) {
        if (!piece->isValue) {
            size += piece->text.size();
            continue;
        }
        ValueLayout& layout = layouts[static_cast<std::size_t>(piece - first)];
        layout = LayOut(piece->text, piece->valueSize);
        size += layout.LineSize();
    }
    return size;
}

// Writes "(function:line)" at out, the end of every line.
void PutPlace(char* out, std::string_view function, std::string_view lineEnd) {
    *out++ = '(';
    out = Put(out, function);
    Put(out, lineEnd);
}

void Hand(LogLevel level, std::string&& text) {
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
}

// The line "message(function:line)", built in one allocation of its exact
// size, and moved into the base library's log.
void WritePieces(LogLevel level, std::string_view function, std::string_view lineEnd, const LogPiece* first,
                 const LogPiece* last) noexcept {
    try {
        std::array<ValueLayout, kMaxLogPieces> layouts;
        const std::size_t size = PiecesSize(first, last, layouts) + function.size() + lineEnd.size() + 1;
        std::string text(size, '\0');
        PutPlace(PutPieces(text.data(), first, last, layouts.data()), function, lineEnd);
        Hand(level, std::move(text));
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

// Most lines are one text of the library's own: no pieces to lay out.
void WriteLine(LogLevel level, std::string_view function, std::string_view lineEnd,
               std::string_view message) noexcept {
    try {
        std::string text(message.size() + function.size() + lineEnd.size() + 1, '\0');
        PutPlace(Put(text.data(), message), function, lineEnd);
        Hand(level, std::move(text));
    } catch (...) {
    }
}

void WriteLine(LogLevel level, std::string_view function, std::string_view lineEnd,
               const LogText& message) noexcept {
    WritePieces(level, function, lineEnd, message.begin(), message.end());
}

void OnLibraryLoad() { initQvsLog(10, 10); }

}  // namespace nx::frame
