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

namespace nx {

enum class LogLevel { Info, Warning, Error };

// A message of texts and decimal numbers, joined only when its line is built,
// so that the line is the one allocation: NX_LOGI(f, nx::LogText("MessageId: ", id)).
// It refers to its texts: use it within the statement that writes the line.
class LogText {
public:
    template <typename... Pieces>
    explicit LogText(const Pieces&... pieces) {
        static_assert(sizeof...(Pieces) <= kMaxPieces, "too many pieces in one log message");
        (Add(pieces), ...);
    }
    LogText(const LogText&) = delete;
    LogText& operator=(const LogText&) = delete;

    const std::string_view* begin() const { return pieces_.data(); }
    const std::string_view* end() const { return pieces_.data() + count_; }

private:
    static constexpr std::size_t kMaxPieces = 6;
    static constexpr std::size_t kDigits = 24;  // any 64-bit number and its sign

    void Add(std::string_view text) { pieces_[count_++] = text; }
    void Add(const std::string& text) { Add(std::string_view(text)); }
    void Add(const char* text) { Add(std::string_view(text)); }
    template <typename Integer,
              typename = std::enable_if_t<std::is_integral_v<Integer> && !std::is_same_v<Integer, bool> &&
                                          !std::is_same_v<Integer, char>>>
    void Add(Integer number) {
        char* const first = digits_[count_].data();
        const std::to_chars_result end = std::to_chars(first, first + kDigits, number);
        Add(std::string_view(first, static_cast<std::size_t>(end.ptr - first)));
    }

    std::array<std::string_view, kMaxPieces> pieces_{};
    std::size_t count_ = 0;
    std::array<std::array<char, kDigits>, kMaxPieces> digits_;
};

// Never throws: a line that cannot be built or written is lost.
void WriteLog(LogLevel level, const char* function, int line, std::string_view message) noexcept;
void WriteLog(LogLevel level, const char* function, int line, const LogText& message) noexcept;

}  // namespace nx

#define NX_LOGI(function, message) ::nx::WriteLog(::nx::LogLevel::Info, function, __LINE__, message)
#define NX_LOGW(function, message) ::nx::WriteLog(::nx::LogLevel::Warning, function, __LINE__, message)
#define NX_LOGE(function, message) ::nx::WriteLog(::nx::LogLevel::Error, function, __LINE__, message)

#endif  // NX_FRAME_LOG_H
