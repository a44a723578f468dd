// The one logging helper: a line is the message, then "(function:line)",
// passed to the base library's log under the tag "Account".
#ifndef NX_FRAME_LOG_H
#define NX_FRAME_LOG_H

#include <array>
#include <charconv>
#include <cstddef>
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

// One piece of a message: a text of the library's own, or the start of a
// value from outside with the value's length.
struct LogPiece {
    std::string_view text;
    std::size_t valueSize;
    bool isValue;
};

// A message of texts, decimal numbers and values from outside, joined only
// when its line is built, so that the line is the one allocation:
// NX_LOGI(f, LogText("MessageId: ", id)).
// It refers to its texts: use it within the statement that writes the line.
class LogText {
public:
    template <typename... Pieces>
    explicit LogText(const Pieces&... pieces) {
        static_assert(sizeof...(Pieces) <= kMaxLogPieces, "too many pieces in one log message");
        (Add(pieces), ...);
    }
    LogText(const LogText&) = delete;
    LogText& operator=(const LogText&) = delete;

    const LogPiece* begin() const { return pieces_.data(); }
    const LogPiece* end() const { return pieces_.data() + count_; }

private:
    static constexpr std::size_t kDigits = 24;  // any 64-bit number and its sign

    void Add(std::string_view text) { pieces_[count_++] = {text, 0, false}; }
    void Add(const std::string& text) { Add(std::string_view(text)); }
    void Add(const char* text) { Add(std::string_view(text)); }
    void Add(const LogValue& value) { pieces_[count_++] = {value.Start(), value.Size(), true}; }
    template <typename Integer,
              typename = std::enable_if_t<std::is_integral_v<Integer> && !std::is_same_v<Integer, bool> &&
                                          !std::is_same_v<Integer, char>>>
    void Add(Integer number) {
        char* const first = digits_[count_].data();
        const std::to_chars_result end = std::to_chars(first, first + kDigits, number);
        Add(std::string_view(first, static_cast<std::size_t>(end.ptr - first)));
    }

    std::array<LogPiece, kMaxLogPieces> pieces_{};
    std::size_t count_ = 0;
    std::array<std::array<char, kDigits>, kMaxLogPieces> digits_;
};

// Never throws: a line that cannot be built or written is lost. lineEnd is
// the line's last text, ":<line number>)".
void WriteLine(LogLevel level, std::string_view function, std::string_view lineEnd,
               std::string_view message) noexcept;
void WriteLine(LogLevel level, std::string_view function, std::string_view lineEnd,
               const LogText& message) noexcept;

// Inline, so that the length of a site's constant name is known where the
// line is logged rather than counted for every line.
inline void WriteLog(LogLevel level, const char* function, std::string_view lineEnd,
                     std::string_view message) noexcept {
    WriteLine(level, function, lineEnd, message);
}
inline void WriteLog(LogLevel level, const char* function, std::string_view lineEnd,
                     const LogText& message) noexcept {
    WriteLine(level, function, lineEnd, message);
}

// The text ":<line>)" of the line the macro is used on, written by the
// compiler rather than for every line logged.
#define NX_LOG_TEXT_OF(number) #number
#define NX_LOG_TEXT(number) NX_LOG_TEXT_OF(number)
#define NX_LOG_LINE_END ":" NX_LOG_TEXT(__LINE__) ")"

#define NX_LOGI(function, message) \
    ::nx::frame::WriteLog(::nx::frame::LogLevel::Info, function, NX_LOG_LINE_END, message)
#define NX_LOGW(function, message) \
    ::nx::frame::WriteLog(::nx::frame::LogLevel::Warning, function, NX_LOG_LINE_END, message)
#define NX_LOGE(function, message) \
    ::nx::frame::WriteLog(::nx::frame::LogLevel::Error, function, NX_LOG_LINE_END, message)

}  // namespace nx::frame

#endif  // NX_FRAME_LOG_H
