// A text written piece by piece into storage of its owner, and into a string
// of its own only once it outgrows that storage: a sign-in's answer writes
// the texts it hands to the application on its stack, so that the usual
// short ones cost no allocation.
#ifndef NX_JSON_TEXT_BUFFER_H
#define NX_JSON_TEXT_BUFFER_H

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "json/json_read.h"
#include "json/json_write.h"

namespace nx::json {

class TextBuffer : public CompactSink {
public:
    void Append(std::string_view text) override {
        if (!isLong_ && text.size() < capacity_ - size_) {
            std::memcpy(storage_ + size_, text.data(), text.size());
            size_ += text.size();
            return;
        }
        AppendLong(text);
    }
    std::size_t Size() const override { return size_; }
    void Truncate(std::size_t size) override;
    // Lengthens the text by size bytes, left to the caller to write at the
    // place returned; Truncate takes back those it does not need.
    char* Grow(std::size_t size);

    std::string_view View() const { return std::string_view(isLong_ ? long_.data() : storage_, size_); }
    // The text with a zero byte behind it, valid until the next change.
    const char* CStr();

    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

protected:
    // capacity counts the zero byte that CStr() puts behind the text.
    TextBuffer(char* storage, std::size_t capacity) : storage_(storage), capacity_(capacity) {}
    ~TextBuffer() = default;

private:
    void AppendLong(std::string_view text);

    char* const storage_;
    const std::size_t capacity_;
    std::size_t size_ = 0;
    std::string long_;  // the whole text once it does not fit storage_
    bool isLong_ = false;
};

namespace detail {
// Comes first among InlineText's bases, so that its storage exists before
// TextBuffer refers to it.
template <std::size_t Capacity>
struct InlineStorage {
    std::array<char, Capacity> bytes;
};
}  // namespace detail

// A TextBuffer with Capacity bytes of its own, the zero byte included.
template <std::size_t Capacity>
class InlineText final : private detail::InlineStorage<Capacity>, public TextBuffer {
public:
    InlineText() : TextBuffer(this->bytes.data(), Capacity) {}
};

// Appends the content of a checked string value, escapes decoded: the bytes
// json::TextOf gives.
void AppendTextOf(TextBuffer& out, const JsonValue& string);

}  // namespace nx::json

#endif  // NX_JSON_TEXT_BUFFER_H
