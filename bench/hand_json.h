// The hand-written floor's JSON: a validating scanner with the library's
// grammar (one value, nesting at most 512 levels, strings of valid UTF-8,
// escapes with paired surrogates, finite numbers, a leading byte order mark
// allowed), member lookup over a checked text, and an appender that escapes
// as the library's serialisation does. Written for the benchmark's inputs, as
// short as a careful hand would write it; the library's own reader and writer
// are separate code.
#ifndef NX_BENCH_HAND_JSON_H
#define NX_BENCH_HAND_JSON_H

#include <cstdint>
#include <string>
#include <string_view>

namespace hand {

// True when the whole text is one JSON value by the library's rules.
bool Validate(std::string_view text);

// The value of the last member named key in a checked object text (raw
// bytes, white space around excluded); empty when there is none. Keys are
// compared as written.
std::string_view Member(std::string_view object, std::string_view key);

// The content of a checked string value without its quotes; escapes are
// decoded into scratch when there are any.
std::string_view Text(std::string_view value, std::string& scratch);

// Calls visit(key, member) for each member of a checked object, in order;
// keys as written, without quotes. Stops early when visit returns false.
template <typename Visit>
bool EachMember(std::string_view object, Visit&& visit);

// A checked value's end: where the value that begins at the text ends.
std::size_t ValueLength(std::string_view text);

// Escaped, in quotes; false when the text is not valid UTF-8.
bool AppendString(std::string& out, std::string_view text);
void AppendNumber(std::string& out, std::int64_t number);
void AppendKey(std::string& out, std::string_view key);  // "key":  (plain keys)

// ---- inline part

inline std::size_t SkipSpace(std::string_view text, std::size_t at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\n' || text[at] == '\r' || text[at] == '\t'))
        ++at;
    return at;
}

template <typename Visit>
bool EachMember(std::string_view object, Visit&& visit) {
    std::size_t at = SkipSpace(object, 1);
    if (object[at] == '}') return true;
    for (;;) {
        const std::size_t keyLength = ValueLength(object.substr(at));
        const std::string_view key = object.substr(at + 1, keyLength - 2);
        at = SkipSpace(object, SkipSpace(object, at + keyLength) + 1);
        const std::size_t valueLength = ValueLength(object.substr(at));
        if (!visit(key, object.substr(at, valueLength))) return false;
        at = SkipSpace(object, at + valueLength);
        if (object[at] == '}') return true;
        at = SkipSpace(object, at + 1);
    }
}

}  // namespace hand

#endif  // NX_BENCH_HAND_JSON_H
