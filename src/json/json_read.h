// Reading JSON without building it: a text is checked once, in one pass, to
// be one well-formed value, and is then read where it lies. Values are views
// of the checked text; nothing is copied until a caller asks for a string's
// content. The rules: a leading byte order mark is allowed, a zero byte
// behind the value ends the text, strings are valid UTF-8 (json/utf8.h) with
// paired surrogate escapes, numbers fit a double, arrays and objects nest at
// most kMaxJsonNesting levels, and a member named twice counts by its last
// occurrence.
#ifndef NX_JSON_READ_H
#define NX_JSON_READ_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nx::json {

// Arrays and objects nested deeper than this are refused as not JSON.
constexpr int kMaxJsonNesting = 512;

enum class JsonType { Null, Boolean, Integer, Unsigned, Float, String, Array, Object };

// One value of a checked text: exactly its bytes, without white space around.
class JsonValue {
public:
    JsonValue() = default;

    JsonType Type() const;
    bool IsString() const { return !text_.empty() && text_[0] == '"'; }
    bool IsObject() const { return !text_.empty() && text_[0] == '{'; }
    bool IsNull() const { return !text_.empty() && text_[0] == 'n'; }
    bool IsNumber() const;
    // A number without fraction or exponent that fits 64 bits.
    bool IsInteger() const;
    std::string_view Raw() const { return text_; }

private:
    friend class JsonReader;
    explicit JsonValue(std::string_view text) : text_(text) {}
    std::string_view text_;
};

// The root value of a text that is, as a whole, one well-formed JSON value.
std::optional<JsonValue> ParseJson(std::string_view text);

// The members of one object, in their order, found in one pass over it; a
// value that is no object has none.
class JsonObject {
public:
    struct Member {
        std::string_view key;  // as written, without quotes
        bool escaped;          // the key holds an escape
        JsonValue value;
        // The value is written in its compact form (json/json_write.h), as
        // far as the check that recorded it could tell; false says nothing.
        bool compact = false;
    };

    explicit JsonObject(const JsonValue& value);
    // No members, until a recording check fills it (RecordedRoot).
    JsonObject() = default;

    const JsonValue& Value() const { return value_; }
    // The value of the last member so named, or null.
    const JsonValue* Find(std::string_view name) const;
    // The last member so named, or null.
    const Member* FindEntry(std::string_view name) const;
    std::size_t Size() const { return size_; }
    const Member& operator[](std::size_t index) const {
        return index < near_.size() ? near_[index] : far_[index - near_.size()];
    }

    JsonObject(const JsonObject&) = delete;
    JsonObject& operator=(const JsonObject&) = delete;

private:
    friend class RootRecorder;
    friend class MemberRecorder;
    void Add(const Member& member);
    void Clear();

    JsonValue value_;
    // The first members in place, so that a usual object costs no allocation.
    std::array<Member, 16> near_{};
    std::vector<Member> far_;
    std::size_t size_ = 0;
};

// What a recording check keeps of a root object as it passes it, for each of
// two member names: the value of the last member so named and, when that
// value is an object, its members. Nothing is walked again to find them.
struct RecordedRoot {
    RecordedRoot(std::string_view first, std::string_view second) : names{first, second} {}

    std::array<std::string_view, 2> names;
    std::array<std::optional<JsonValue>, 2> values;
    std::array<JsonObject, 2> objects;  // of a value that is an object; else meaningless
};

// ParseJson, recording into record the members it names; what it records is
// meaningless when the text is refused.
std::optional<JsonValue> ParseJson(std::string_view text, RecordedRoot& record);

// ParseJson, with the root's members recorded into members as the check
// passes them (none when the root is no object); they are meaningless when
// the text is refused.
std::optional<JsonValue> ParseJson(std::string_view text, JsonObject& members);

// The member of an object, or null when it lacks one or is no object.
inline const JsonValue* FindMember(const JsonObject& object, std::string_view name) {
    return object.Find(name);
}
// The same for an object not read into a JsonObject, by one pass over it.
std::optional<JsonValue> FindMember(const JsonValue& object, std::string_view name);

// The content of a string value, escapes decoded.
std::string TextOf(const JsonValue& string);
// Whether a string value's content is exactly text.
bool TextEquals(const JsonValue& string, std::string_view text);
// A key's content as JsonObject::Member holds it.
std::string KeyText(const JsonObject::Member& member);

// A JSON number (integer, unsigned, or floating-point truncated toward zero)
// cut to 32 bits; with allowBool also false 0 and true 1. Empty for any other
// type.
std::optional<std::int32_t> ReadInt32(const JsonValue& value, bool allowBool);

// Whether the value is a number equal to the given one, as JSON numbers of
// different kinds compare: integers exactly, a floating-point number as a double.
bool NumberEquals(const JsonValue& value, std::int32_t number);

// The value of a checked number token: a signed or unsigned 64-bit integer
// when it is written as one (no fraction, no exponent) and fits, else the
// nearest double.
struct JsonNumber {
    JsonType type;
    std::int64_t integer;
    std::uint64_t unsigned_;
    double floating;
};
JsonNumber ReadNumber(const JsonValue& number);

}  // namespace nx::json

#endif  // NX_JSON_READ_H
