#include "json/text_buffer.h"

#include "json/json_walk.h"

namespace nx::json {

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
    const std::string_view inner = raw.substr(1, raw.size() - 2);
    if (inner.find('\\') == std::string_view::npos) {
        out.Append(inner);
        return;
    }
    // No escape is shorter than what it stands for: the text takes at most
    // inner.size() bytes.
    const std::size_t start = out.Size();
    char* const first = out.Grow(inner.size());
    out.Truncate(start + static_cast<std::size_t>(DecodeInto(inner, first) - first));
}

}  // namespace nx::json
