#include "frame/log_json.h"

#include "json/json_write.h"

namespace nx::frame {

namespace {

// Keeps in a LogValue only the start of the value that a log line shows, and
// counts the rest.
class LogSink final : public json::CompactSink {
public:
    explicit LogSink(LogValue& value) : value_(value) {}
    void Append(std::string_view text) override { value_.Append(text); }
    std::size_t Size() const override { return value_.Size(); }
    void Truncate(std::size_t size) override { value_.Truncate(size); }

private:
    LogValue& value_;
};

}  // namespace

LogValue LogJson(const json::JsonValue& value) noexcept {
    LogValue logged;
    LogSink sink(logged);
    try {
        json::AppendCompact(sink, value);
    } catch (...) {
        // Memory ran out decoding a string: the line shows what was written.
    }
    return logged;
}

}  // namespace nx::frame
