// The walks over checked JSON texts that reading and writing share; only
// their two sources include it.
#ifndef NX_JSON_WALK_H
#define NX_JSON_WALK_H

#include <cstring>
#include <string>
#include <string_view>

#include "json/json_read.h"

namespace nx::json {

inline bool IsSpace(unsigned char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

inline const char* SkipSpace(const char* p, const char* end) {
    while (p != end && IsSpace(static_cast<unsigned char>(*p))) ++p;
    return p;
}

// The content of checked string bytes (without quotes), escapes decoded.
std::string Decode(std::string_view inner);
// The same written at out, which has room for inner.size() bytes (no escape
// is shorter than what it stands for): the end of what was written.
char* DecodeInto(std::string_view inner, char* out);
// The double of a number token, read as the C library reads it in the
// process's locale (whose decimal point may not be '.').
double ParseDouble(std::string_view token);

// Checks texts and walks checked ones; a friend of JsonValue, which it makes.
class JsonReader {
public:
    static std::optional<JsonValue> Check(std::string_view text);
    // The length of the checked value that starts at p.
    static std::size_t Length(const char* p, const char* end);
    static JsonValue At(const char* p, const char* end) {
        return JsonValue(std::string_view(p, Length(p, end)));
    }
    // The value that is exactly these checked bytes.
    static JsonValue Of(const char* first, const char* last) {
        return JsonValue(std::string_view(first, static_cast<std::size_t>(last - first)));
    }
    // Calls visit(member) for each member of a checked object, in order.
    template <typename Visit>
    static void EachMember(const JsonValue& object, Visit&& visit);
    // Calls visit(element) for each element of a checked array, in order.
    template <typename Visit>
    static void EachElement(const JsonValue& array, Visit&& visit);
};

inline std::size_t JsonReader::Length(const char* const first, const char* const end) {
    const char* p = first;
    int depth = 0;
    do {
        switch (*p) {
            case '"':
                for (++p;; ++p) {
                    p = static_cast<const char*>(std::memchr(p, '"', static_cast<std::size_t>(end - p)));
                    // A quote ends the string unless an odd run of backslashes escapes it.
                    const char* back = p;
                    while (back[-1] == '\\') --back;
                    if ((p - back) % 2 == 0) break;
                }
                ++p;
                break;
            case '{':
            case '[':
                ++depth;
                ++p;
                break;
            case '}':
            case ']':
                --depth;
                ++p;
                break;
            case ',':
            case ':':
            case ' ':
            case '\n':
            case '\r':
            case '\t':
                ++p;
                break;
            default:
                while (p != end && *p != ',' && *p != '}' && *p != ']' &&
                       !IsSpace(static_cast<unsigned char>(*p)))
                    ++p;
                break;
        }
    } while (depth > 0);
    return static_cast<std::size_t>(p - first);
}

template <typename Visit>
void JsonReader::EachMember(const JsonValue& object, Visit&& visit) {
    if (!object.IsObject()) return;
    const char* p = object.text_.data();
    const char* const end = p + object.text_.size();
    p = SkipSpace(p + 1, end);
    if (*p == '}') return;
    for (;;) {
        const std::size_t keyLength = Length(p, end);
        const std::string_view key(p + 1, keyLength - 2);
        p = SkipSpace(SkipSpace(p + keyLength, end) + 1, end);
        const JsonValue value = At(p, end);
        visit(JsonObject::Member{key, key.find('\\') != std::string_view::npos, value});
        p = SkipSpace(p + value.text_.size(), end);
        if (*p == '}') return;
        p = SkipSpace(p + 1, end);
    }
}

template <typename Visit>
void JsonReader::EachElement(const JsonValue& array, Visit&& visit) {
    const char* p = array.text_.data();
    const char* const end = p + array.text_.size();
    p = SkipSpace(p + 1, end);
    if (*p == ']') return;
    for (;;) {
        const JsonValue element = At(p, end);
        visit(element);
        p = SkipSpace(p + element.text_.size(), end);
        if (*p == ']') return;
        p = SkipSpace(p + 1, end);
    }
}

}  // namespace nx::json

#endif  // NX_JSON_WALK_H
