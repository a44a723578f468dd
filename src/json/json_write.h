// Writing JSON straight into one string, in one compact form: no white
// space, members in ascending byte order of their names, strings as UTF-8
// with only '"', '\' and control bytes escaped, integers as written and
// other numbers in the form of json/json_double.h, so that one value is
// given one written form.
#ifndef NX_JSON_WRITE_H
#define NX_JSON_WRITE_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "json/json_read.h"

namespace nx::json {

// The text as a JSON string, quoted and escaped; false (with out partly
// written) when it is not valid UTF-8.
bool AppendEscaped(std::string& out, std::string_view text);

// The compact form of a checked value.
void AppendCompact(std::string& out, const JsonValue& value);
std::string DumpParsed(const JsonValue& value);
// The compact form of a recorded member's value: its text as it is when the
// check found it compact.
std::string DumpParsed(const JsonObject::Member& member);

// Where the compact form goes when it is not built as one string: a writer
// that may keep only part of it, such as a log line's value.
class CompactSink {
public:
    virtual void Append(std::string_view text) = 0;
    // The length of all that was appended, kept or not.
    virtual std::size_t Size() const = 0;
    // Takes back what was appended after the first size bytes.
    virtual void Truncate(std::size_t size) = 0;

protected:
    ~CompactSink() = default;
};
void AppendCompact(CompactSink& sink, const JsonValue& value);

// One member of an object the library writes.
class JsonMember {
public:
    JsonMember() : JsonMember(std::string_view(), std::int64_t{0}) {}
    JsonMember(std::string_view key, std::int64_t number) : key_(key), kind_(Kind::Number), number_(number) {}
    JsonMember(std::string_view key, std::string_view text) : key_(key), kind_(Kind::Text), text_(text) {}
    JsonMember(std::string_view key, const char* text) : JsonMember(key, std::string_view(text)) {}
    JsonMember(std::string_view key, const std::string& text) : JsonMember(key, std::string_view(text)) {}
    // A value read from JSON; null when value is.
    JsonMember(std::string_view key, const JsonValue* value) : key_(key), kind_(Kind::Value), value_(value) {}

    std::string_view Key() const { return key_; }
    // The member as "key":value; false when its text is not valid UTF-8.
    bool Append(std::string& out) const;
    bool Append(CompactSink& out) const;

private:
    template <typename Out>
    bool AppendTo(Out& out) const;

    enum class Kind { Number, Text, Value };
    std::string_view key_;
    Kind kind_;
    std::int64_t number_ = 0;
    std::string_view text_;
    const JsonValue* value_ = nullptr;
};

// An object of the members, which come in ascending order of their plain
// names, merged with the members of base when base is an object: a name both
// have takes the given member. Empty when a text is not valid UTF-8.
std::optional<std::string> WriteObject(std::initializer_list<JsonMember> members,
                                       const JsonValue* base = nullptr);
bool AppendObject(std::string& out, const JsonMember* first, const JsonMember* last, const JsonValue* base);
bool AppendObject(CompactSink& out, const JsonMember* first, const JsonMember* last, const JsonValue* base);

}  // namespace nx::json

#endif  // NX_JSON_WRITE_H
