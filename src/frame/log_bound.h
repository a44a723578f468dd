// How a value from outside appears in a log line: every byte below 0x20 and
// 0x7F as "\xNN" (two hex digits), every other byte as it is, at most
// kMaxLoggedValue bytes as written, and a longer value cut there (never
// inside an escape or a UTF-8 sequence) and followed by "... (N bytes)" with
// N its own length. Header-only and without the library's other code, so
// that the test kit's trace, which links none of it, shows values the same
// way as the library's lines.
#ifndef NX_FRAME_LOG_BOUND_H
#define NX_FRAME_LOG_BOUND_H

#include <charconv>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace nx::frame {

// The most of a value from outside that one line shows, in bytes as written.
constexpr std::size_t kMaxLoggedValue = 256;

namespace log_bound {

constexpr std::size_t kEscapeSize = 4;  // "\xNN"
constexpr std::string_view kCutOpen = "... (";
constexpr std::string_view kCutClose = " bytes)";

inline bool NeedsEscape(char byte) {
    const unsigned char value = static_cast<unsigned char>(byte);
    return value < 0x20 || value == 0x7F;
}

// The length of the UTF-8 sequence that a lead byte starts; 1 for any other byte.
inline std::size_t SequenceLength(unsigned char byte) {
    if ((byte & 0xE0) == 0xC0) return 2;
    if ((byte & 0xF0) == 0xE0) return 3;
    if ((byte & 0xF8) == 0xF0) return 4;
    return 1;
}

// The first end bytes of text, less a UTF-8 sequence that they would split.
inline std::size_t WithoutSplitSequence(std::string_view text, std::size_t end) {
    for (std::size_t back = 1; back <= 3 && back <= end; ++back) {
        const unsigned char byte = static_cast<unsigned char>(text[end - back]);
        if ((byte & 0xC0) == 0x80) continue;
        return SequenceLength(byte) > back ? end - back : end;
    }
    return end;
}

// Which of a value's bytes a line shows, what they take once escaped, and
// whether the value is cut after them. Left unset until laid out, so that a
// line without values pays nothing for its room.
struct ValueLayout {
    std::size_t shownBytes;
    std::size_t writtenSize;
    bool cut;
    char sizeDigits[24];
    std::size_t sizeDigitCount;

    std::size_t LineSize() const {
        return writtenSize + (cut ? kCutOpen.size() + sizeDigitCount + kCutClose.size() : 0);
    }
    bool Plain() const { return !cut && writtenSize == shownBytes; }
};

// start: the value's first bytes, at least as many as a line shows (or all
// of them); size: the whole value's length. Only the bytes that may be shown
// are looked at, however long the value.
inline ValueLayout LayOut(std::string_view start, std::size_t size) {
    ValueLayout layout{};
    std::size_t at = 0;
    for (; at < start.size(); ++at) {
        const std::size_t width = NeedsEscape(start[at]) ? kEscapeSize : 1;
        if (layout.writtenSize + width > kMaxLoggedValue) break;
        layout.writtenSize += width;
    }
    layout.shownBytes = at;
    if (at == size) return layout;
    // Cut: the bytes given back are never escaped, one byte written each.
    layout.shownBytes = WithoutSplitSequence(start, at);
    layout.writtenSize -= at - layout.shownBytes;
    layout.cut = true;
    const std::to_chars_result end =
        std::to_chars(layout.sizeDigits, layout.sizeDigits + sizeof layout.sizeDigits, size);
    layout.sizeDigitCount = static_cast<std::size_t>(end.ptr - layout.sizeDigits);
    return layout;
}

inline char* Put(char* out, std::string_view text) {
    if (text.empty()) return out;
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

inline char* PutEscaped(char* out, std::string_view text) {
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

// Writes the value as laid out, layout.LineSize() bytes; a value that needs
// neither escape nor cut is copied as it is.
inline char* PutValue(char* out, std::string_view start, const ValueLayout& layout) {
    const std::string_view shown = start.substr(0, layout.shownBytes);
    if (layout.Plain()) return Put(out, shown);
    out = PutEscaped(out, shown);
    if (!layout.cut) return out;
    out = Put(out, kCutOpen);
    out = Put(out, std::string_view(layout.sizeDigits, layout.sizeDigitCount));
    return Put(out, kCutClose);
}

}  // namespace log_bound

}  // namespace nx::frame

#endif  // NX_FRAME_LOG_BOUND_H
