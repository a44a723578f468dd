#include "json/text_buffer.h"

#include <cstring>

namespace nx::json {

namespace {

// The value of four hex digits that the reader has checked.
unsigned long Hex4(const char* p) {
    unsigned long value = 0;
    for (int index = 0; index < 4; ++index) {
        const char c = p[index];
        const int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        value = (value << 4) | static_cast<unsigned long>(digit);
    }
    return value;
}

// The UTF-8 bytes of a code point, written at out: the end of them.
char* PutUtf8(char* out, unsigned long point) {
    if (point < 0x80) {
        *out++ = static_cast<char>(point);
    } else if (point < 0x800) {
        *out++ = static_cast<char>(0xC0 | (point >> 6));
        *out++ = static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (point >> 12));
        *out++ = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (point & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (point >> 18));
        *out++ = static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (point & 0x3F));
    }
    return out;
}

// The byte that a one-letter escape stands for.
char EscapedByte(char letter) {
    switch (letter) {
        case 'b':
            return '\b';
        case 'f':
            return '\f';
        case 'n':
            return '\n';
        case 'r':
            return '\r';
        case 't':
            return '\t';
        default:
            return letter;  // '"', '\\' and '/'
    }
}

// Decodes the checked escape at *in, with the low half of a surrogate pair
// behind it when it has one, to out; both move past what they took.
void DecodeEscape(const char*& in, char*& out) {
    if (in[1] != 'u') {
        *out++ = EscapedByte(in[1]);
        in += 2;
        return;
    }
    const unsigned long point = Hex4(in + 2);
    in += 6;
    if (point < 0xD800 || point > 0xDBFF) {
        out = PutUtf8(out, point);
        return;
    }
    const unsigned long low = Hex4(in + 2);
    in += 6;
    out = PutUtf8(out, 0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00));
}

}  // namespace

void TextBuffer::AppendLong(std::string_view text) {
    if (!isLong_) {
        long_.reserve(size_ + text.size());
        long_.assign(storage_, size_);
        isLong_ = true;
    }
    long_.append(text);
    size_ += text.size();
}

void TextBuffer::Truncate(std::size_t size) {
    if (size >= size_) return;
    size_ = size;
    if (isLong_) long_.resize(size);
}

const char* TextBuffer::CStr() {
    if (isLong_) return long_.c_str();
    storage_[size_] = '\0';
    return storage_;
}

char* TextBuffer::Grow(std::size_t size) {
    const std::size_t at = size_;
    if (!isLong_ && size < capacity_ - size_) {
        size_ += size;
        return storage_ + at;
    }
    if (!isLong_) {
        long_.assign(storage_, size_);
        isLong_ = true;
    }
    long_.resize(at + size);
    size_ = at + size;
    return long_.data() + at;
}

void AppendTextOf(TextBuffer& out, const JsonValue& string) {
    const std::string_view raw = string.Raw();
    const char* in = raw.data() + 1;
    const char* const end = raw.data() + raw.size() - 1;
    const std::size_t size = static_cast<std::size_t>(end - in);
    const char* escape = static_cast<const char*>(std::memchr(in, '\\', size));
    if (escape == nullptr) {
        out.Append(std::string_view(in, size));
        return;
    }
    // No escape is shorter than what it stands for: the text takes at most
    // size bytes. Escapes come close together in the usual texts, which are
    // short, so the rest is taken byte by byte.
    const std::size_t start = out.Size();
    char* const first = out.Grow(size);
    std::memcpy(first, in, static_cast<std::size_t>(escape - in));
    char* put = first + (escape - in);
    in = escape;
    while (in != end) {
        if (*in == '\\') {
            DecodeEscape(in, put);
        } else {
            *put++ = *in++;
        }
    }
    out.Truncate(start + static_cast<std::size_t>(put - first));
}

}  // namespace nx::json
