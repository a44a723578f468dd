#include "frame/log.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base_link/qvscore_base.h"
#include "frame/platform.h"

namespace nx {
namespace {

constexpr std::size_t kEscapeSize = 4;  // "\xNN"
constexpr std::string_view kCutOpen = "... (";
constexpr std::string_view kCutClose = " bytes)";

bool NeedsEscape(char byte) {
    const unsigned char value = static_cast<unsigned char>(byte);
    return value < 0x20 || value == 0x7F;
}

// The length of the UTF-8 sequence that a lead byte starts; 1 for any other byte.
std::size_t SequenceLength(unsigned char byte) {
    if ((byte & 0xE0) == 0xC0) return 2;
    if ((byte & 0xF0) == 0xE0) return 3;
    if ((byte & 0xF8) == 0xF0) return 4;
    return 1;
}

// The first end bytes of text, less a UTF-8 sequence that they would split.
std::size_t WithoutSplitSequence(std::string_view text, std::size_t end) {
    for (std::size_t back = 1; back <= 3 && back <= end; ++back) {
        const unsigned char byte = static_cast<unsigned char>(text[end - back]);
        if ((byte & 0xC0) == 0x80) continue;
        return SequenceLength(byte) > back ? end - back : end;
    }
    return end;
}

// How a value from outside appears in a line: which of its bytes, what they
// take once escaped, and whether the value is cut after them.
struct ValueLayout {
    std::size_t shownBytes = 0;
    std::size_t writtenSize = 0;
    bool cut = false;
    char sizeDigits[24];
    std::size_t sizeDigitCount = 0;

    std::size_t LineSize() const {
        return writtenSize + (cut ? kCutOpen.size() + sizeDigitCount + kCutClose.size() : 0);
    }
    bool Plain() const { return !cut && writtenSize == shownBytes; }
};

// Only the bytes that may be shown are looked at, however long the value.
ValueLayout LayOut(const LogPiece& value) {
    ValueLayout layout;
    const std::string_view start = value.text;
    std::size_t at = 0;
    for (; at < start.size(); ++at) {
        const std::size_t width = NeedsEscape(start[at]) ? kEscapeSize : 1;
        if (layout.writtenSize + width > kMaxLoggedValue) break;
        layout.writtenSize += width;
    }
    layout.shownBytes = at;
    if (at == value.valueSize) return layout;
    // Cut: the bytes given back are never escaped, one byte written each.
    layout.shownBytes = WithoutSplitSequence(start, at);
    layout.writtenSize -= at - layout.shownBytes;
    layout.cut = true;
    const std::to_chars_result end =
        std::to_chars(layout.sizeDigits, layout.sizeDigits + sizeof layout.sizeDigits, value.valueSize);
    layout.sizeDigitCount = static_cast<std::size_t>(end.ptr - layout.sizeDigits);
    return layout;
}

char* Put(char* out, std::string_view text) {
    if (text.empty()) return out;
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

char* PutEscaped(char* out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (const char byte : text) {
        if (!NeedsEscape(byte)) {
            *out++ = byte;
            continue;
        }
        const unsigned char value = static_cast<unsigned char>(byte);
        *out++ = '\\';
        *out++ = 'x';
        *out++ = kHex[value >> 4];
        *out++ = kHex[value & 0x0F];
    }
    return out;
}

// A value that needs neither escape nor cut is copied as it is.
char* PutValue(char* out, const LogPiece& value, const ValueLayout& layout) {
    const std::string_view shown = value.text.substr(0, layout.shownBytes);
    if (layout.Plain()) return Put(out, shown);
    out = PutEscaped(out, shown);
    if (!layout.cut) return out;
    out = Put(out, kCutOpen);
    out = Put(out, std::string_view(layout.sizeDigits, layout.sizeDigitCount));
    return Put(out, kCutClose);
}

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
            if (piece->isValue) layout = LayOut(*piece);
            size += piece->isValue ? layout.LineSize() : piece->text.size();
        }
        std::string text(size, '\0');
        char* out = text.data();
        for (const LogPiece* piece = first; piece != last; ++piece) {
            const ValueLayout& layout = layouts[static_cast<std::size_t>(piece - first)];
            out = piece->isValue ? PutValue(out, *piece, layout) : Put(out, piece->text);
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

}  // namespace nx

void OnLibraryLoad() { initQvsLog(10, 10); }
