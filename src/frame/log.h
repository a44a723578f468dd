// The one logging helper: a line is the message, then "(function:line)",
// passed to the base library's log under the tag "Account".
#ifndef NX_FRAME_LOG_H
#define NX_FRAME_LOG_H

#include <array>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "frame/log_bound.h"

namespace nx::frame {

enum class LogLevel { Info, Warning, Error };

// The most pieces of one message.
constexpr std::size_t kMaxLogPieces = 6;

// A value received from outside (a broadcast, an answer, an argument), as a
// piece of a LogText, written as frame/log_bound.h says: so no sender can
// add a line to the log or make one of any length. It refers to its text:
// use it within the statement that writes the line.
class LogValue {
public:
    explicit LogValue(std::string_view text) : text_(text), size_(text.size()) {}

    // A value that arrives in parts, such as a serialisation (Append): only
    // the start that a line can show is kept.
    LogValue() : kept_(true) {}
    void Append(std::string_view part) noexcept;
    // Takes back what was appended after the first size bytes.
    void Truncate(std::size_t size) noexcept;

    // The value's start, or all of it; at least as much as a line shows.
    std::string_view Start() const { return kept_ ? std::string_view(buffer_.data(), keptSize_) : text_; }
    std::size_t Size() const { return size_; }

private:
    std::string_view text_;
    std::size_t size_ = 0;
    bool kept_ = false;
    std::size_t keptSize_ = 0;
    std::array<char, kMaxLoggedValue> buffer_;
};

// A message of texts, decimal numbers and values from outside, written into
// a buffer of its own as it is made, so that the line is the one allocation:
// NX_LOGI(f, LogText("MessageId: ", id)). A message longer than the buffer
// goes on in a string; one that cannot be made is lost with its line. Never
// throws.
class LogText {
public:
    template <typename... Pieces>
    explicit LogText(const Pieces&... pieces) {
        static_assert(sizeof...(Pieces) <= kMaxLogPieces, "too many pieces in one log message");
        (Add(pieces), ...);
    }
    LogText(const LogText&) = delete;
    LogText& operator=(const LogText&) = delete;

    std::string_view Text() const {
        return spilled_ ? std::string_view(spill_) : std::string_view(buffer_.data(), size_);
    }
    // False when memory ran out making it.
    bool Whole() const { return !lost_; }
    // The line's end, "(function:line)", written behind the message, so that
    // the line is made whole here.
    void End(std::string_view place) noexcept { Add(place); }

private:
    static constexpr std::size_t kCapacity = 384;
    static constexpr std::size_t kDigits = 24;  // any 64-bit number and its sign

    // Texts that fit are copied inline; the rest go through AddFar.
    void Add(std::string_view text) noexcept {
        if (spilled_ || text.size() > buffer_.size() - size_) return AddFar(text);
        std::memcpy(buffer_.data() + size_, text.data(), text.size());
        size_ += text.size();
    }
    void Add(const std::string& text) { Add(std::string_view(text)); }
    void Add(const char* text) { Add(std::string_view(text)); }
    void Add(const LogValue& value) noexcept;
    template <typename Integer,
              typename = std::enable_if_t<std::is_integral_v<Integer> && !std::is_same_v<Integer, bool> &&
                                          !std::is_same_v<Integer, char>>>
    void Add(Integer number) {
        if (!spilled_ && buffer_.size() - size_ >= kDigits) {
            char* const first = buffer_.data() + size_;
            size_ += static_cast<std::size_t>(std::to_chars(first, first + kDigits, number).ptr - first);
            return;
        }
        char digits[kDigits];
        const std::to_chars_result end = std::to_chars(digits, digits + kDigits, number);
        AddFar(std::string_view(digits, static_cast<std::size_t>(end.ptr - digits)));
    }
    void AddFar(std::string_view text) noexcept;
    // Room for size more bytes at the end, in the buffer or the string; null
    // when memory ran out.
    char* Room(std::size_t size) noexcept;

    std::size_t size_ = 0;
    bool spilled_ = false;
    bool lost_ = false;
    std::string spill_;
    std::array<char, kCapacity> buffer_;
};

// Never throws: a line that cannot be built or written is lost. lineEnd is
// the line's last text, ":<line number>)".
void WriteLine(LogLevel level, std::string_view function, std::string_view lineEnd,
               std::string_view message) noexcept;
void WriteLine(LogLevel level, std::string_view function, std::string_view lineEnd,
               const LogText& message) noexcept;
// The same for a line whose end, "(function:line)", is known whole.
void WriteLine(LogLevel level, std::string_view place, std::string_view message) noexcept;
void WriteLine(LogLevel level, std::string_view place, LogText&& message) noexcept;
// A line known whole.
void WriteWholeLine(LogLevel level, std::string_view line) noexcept;

// Texts the compiler joins: a line of one constant message at a named site
// costs what a copy of its text does.
template <std::size_t Capacity>
struct JoinedText {
    std::array<char, Capacity> text{};
    std::size_t size = 0;

    // A C string of at most capacity bytes, up to its zero byte, as a text
    // passed at run time is read.
    constexpr void Add(const char* part, std::size_t capacity) {
        for (std::size_t i = 0; i < capacity && part[i] != '\0'; ++i) text[size++] = part[i];
    }
    constexpr std::string_view View() const { return std::string_view(text.data(), size); }
};

// "message(function:line)". Tag only defers the join to the one branch of
// NX_LOG_AT that uses it.
template <typename Tag, std::size_t M, std::size_t F, std::size_t E>
constexpr JoinedText<M + F + E> JoinLine(const char (&message)[M], const char (&function)[F],
                                         const char (&lineEnd)[E]) {
    JoinedText<M + F + E> joined;
    joined.Add(message, M - 1);
    joined.Add("(", 1);
    joined.Add(function, F - 1);
    joined.Add(lineEnd, E - 1);
    return joined;
}

// "(function:line)".
template <typename Tag, std::size_t F, std::size_t E>
constexpr JoinedText<F + E> JoinPlace(const char (&function)[F], const char (&lineEnd)[E]) {
    JoinedText<F + E> joined;
    joined.Add("(", 1);
    joined.Add(function, F - 1);
    joined.Add(lineEnd, E - 1);
    return joined;
}

template <typename T>
struct IsConstantText : std::false_type {};
template <std::size_t N>
struct IsConstantText<const char (&)[N]> : std::true_type {};

// The text ":<line>)" of the line the macro is used on, written by the
// compiler rather than for every line logged.
#define NX_LOG_TEXT_OF(number) #number
#define NX_LOG_TEXT(number) NX_LOG_TEXT_OF(number)
#define NX_LOG_LINE_END ":" NX_LOG_TEXT(__LINE__) ")"

// A site named by a constant (frame/log_sites.h) has its line's end joined by
// the compiler, and a constant message with it; a site named at run time
// (a function's parameter) is joined when the line is written.
#define NX_LOG_AT(level, function, message)                                                               \
    [&](auto tag) {                                                                                       \
        using Tag = decltype(tag);                                                                        \
        if constexpr (!::nx::frame::IsConstantText<decltype((function))>::value) {                        \
            ::nx::frame::WriteLine(level, function, NX_LOG_LINE_END, message);                            \
        } else if constexpr (::nx::frame::IsConstantText<decltype((message))>::value) {                   \
            static constexpr auto kLine = ::nx::frame::JoinLine<Tag>(message, function, NX_LOG_LINE_END); \
            ::nx::frame::WriteWholeLine(level, kLine.View());                                             \
        } else {                                                                                          \
            static constexpr auto kPlace = ::nx::frame::JoinPlace<Tag>(function, NX_LOG_LINE_END);        \
            ::nx::frame::WriteLine(level, kPlace.View(), message);                                        \
        }                                                                                                 \
    }(0)

#define NX_LOGI(function, message) NX_LOG_AT(::nx::frame::LogLevel::Info, function, message)
#define NX_LOGW(function, message) NX_LOG_AT(::nx::frame::LogLevel::Warning, function, message)
#define NX_LOGE(function, message) NX_LOG_AT(::nx::frame::LogLevel::Error, function, message)

}  // namespace nx::frame

#endif  // NX_FRAME_LOG_H
