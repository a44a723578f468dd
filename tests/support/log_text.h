// The form of every log line's text, "message(Function:line)", taken apart
// for the unit tests and the fuzz targets alike.
#ifndef NX_TESTS_LOG_TEXT_H
#define NX_TESTS_LOG_TEXT_H

#include <cstddef>
#include <string>

namespace log_text {

// Splits "message(Function:line)"; false when the text has another form.
inline bool Split(const std::string& text, std::string& message, std::string& function) {
    const std::size_t open = text.rfind('(');
    const std::size_t colon = text.rfind(':');
    if (open == std::string::npos || colon == std::string::npos || colon < open || text.back() != ')') {
        return false;
    }
    const std::string line = text.substr(colon + 1, text.size() - colon - 2);
    if (line.empty() || line.find_first_not_of("0123456789") != std::string::npos) return false;
    message = text.substr(0, open);
    function = text.substr(open + 1, colon - open - 1);
    return !function.empty();
}

inline bool HasForm(const std::string& text) {
    std::string message;
    std::string function;
    return Split(text, message, function);
}

}  // namespace log_text

#endif  // NX_TESTS_LOG_TEXT_H
