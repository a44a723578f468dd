#include "frame/log.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "base_link/qvscore_base.h"
#include "frame/platform.h"

namespace nx::frame {

namespace {

using log_bound::LayOut;
using log_bound::Put;
using log_bound::PutValue;
using log_bound::ValueLayout;

// Where a line ends, "(function:line)": whole, or as the function and the
// text ":<line>)".
struct LineEnd {
    std::string_view function;
    std::string_view end;
    bool whole;

    std::size_t Size() const { return whole ? end.size() : function.size() + end.size() + 1; }
    void PutAt(char* out) const {
        if (!whole) {
            *out++ = '(';
            out = Put(out, function);
        }
        Put(out, end);
    }
};

// The line goes to the base library's log, which takes it by value: a text
// is made into that value in place, a string moved into it.
template <typename Text>
void Hand(LogLevel level, Text&& text) {
    switch (level) {
        case LogLevel::Info:
            QVSLOGI("Account", std::string(std::forward<Text>(text)));
            break;
        case LogLevel::Warning:
            QVSLOGW("Account", std::string(std::forward<Text>(text)));
            break;
        case LogLevel::Error:
            QVSLOGE("Account", std::string(std::forward<Text>(text)));
            break;
    }
}

// The line "message(function:line)", built in one allocation of its exact
// size, and moved into the base library's log.
void WriteText(LogLevel level, const LineEnd& lineEnd, std::string_view message) noexcept {
    try {
        std::string text(message.size() + lineEnd.Size(), '\0');
        lineEnd.PutAt(Put(text.data(), message));
        Hand(level, std::move(text));
    } catch (...) {
    }
}

}  // namespace

char* LogText::Room(std::size_t size) noexcept {
    try {
        if (!spilled_ && size_ + size <= buffer_.size()) {
            char* const room = buffer_.data() + size_;
            size_ += size;
            return room;
        }
        if (!spilled_) {
            spill_.assign(buffer_.data(), size_);
            spilled_ = true;
        }
        spill_.resize(spill_.size() + size);
        return spill_.data() + spill_.size() - size;
    } catch (...) {
        lost_ = true;
        return nullptr;
    }
}

void LogText::AddFar(std::string_view text) noexcept {
    if (char* const out = Room(text.size())) Put(out, text);
}

void LogText::Add(const LogValue& value) noexcept {
    const ValueLayout layout = LayOut(value.Start(), value.Size());
    if (char* const out = Room(layout.LineSize())) PutValue(out, value.Start(), layout);
}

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

void WriteLine(LogLevel level, std::string_view function, std::string_view lineEnd,
               std::string_view message) noexcept {
    WriteText(level, {function, lineEnd, false}, message);
}

void WriteLine(LogLevel level, std::string_view function, std::string_view lineEnd,
               const LogText& message) noexcept {
    if (message.Whole()) WriteText(level, {function, lineEnd, false}, message.Text());
}

void WriteLine(LogLevel level, std::string_view place, std::string_view message) noexcept {
    WriteText(level, {{}, place, true}, message);
}

void WriteLine(LogLevel level, std::string_view place, LogText&& message) noexcept {
    message.End(place);
    if (message.Whole()) WriteWholeLine(level, message.Text());
}

void WriteWholeLine(LogLevel level, std::string_view line) noexcept {
    try {
        Hand(level, line);
    } catch (...) {
    }
}

void OnLibraryLoad() { initQvsLog(10, 10); }

}  // namespace nx::frame
