// The reference JSON reading and writing, on nlohmann/json: one parse
// per text, and a compact serialisation that refuses text that is not valid
// UTF-8. The tests build their texts with it, and the differential test and
// fuzz target hold the library's own reader and writer against it.
#ifndef NX_TESTS_REFERENCE_JSON_H
#define NX_TESTS_REFERENCE_JSON_H

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace reference {

using Json = nlohmann::json;

// Arrays and objects nested deeper than this are refused as not JSON.
constexpr int kMaxJsonNesting = 512;

// The value of a text that is, as a whole, one well-formed JSON value nested
// at most kMaxJsonNesting levels deep.
std::optional<Json> ParseJson(std::string_view text);

// Compact form: no white space, members by name, UTF-8 unescaped. Empty when a
// text in the value is not valid UTF-8.
std::optional<std::string> DumpJson(const Json& value);

// Compact form of a value read from JSON text (its strings are valid UTF-8).
std::string DumpParsed(const Json& value);

// What a log line shows of a value from outside: control bytes and 0x7F as
// \xNN, at most 256 bytes as written (never cutting an escape or a UTF-8
// sequence) and then "... (N bytes)", N the value's length.
std::string LoggedValue(std::string_view value);

// A JSON number (integer, unsigned, or floating-point truncated toward zero)
// cut to 32 bits; with allowBool also false 0 and true 1. Empty for any other
// type.
std::optional<std::int32_t> ReadInt32(const Json& value, bool allowBool);

// The member of an object, or null when value is no object or lacks it.
const Json* FindMember(const Json& value, const char* name);

}  // namespace reference

#endif  // NX_TESTS_REFERENCE_JSON_H
