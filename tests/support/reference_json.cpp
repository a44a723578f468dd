#include "support/reference_json.h"

#include <cmath>
#include <string_view>
#include <type_traits>
#include <utility>

#include "support/reference_json_builder.h"

namespace reference {
namespace {

constexpr std::int64_t kTwoTo32 = std::int64_t{1} << 32;

// The number congruent to value (below 2^32 in magnitude) modulo 2^32 in
// [-2^31, 2^31).
std::int32_t Wrapped(std::int64_t value) {
    if (value < 0) value += kTwoTo32;
    if (value >= kTwoTo32 / 2) value -= kTwoTo32;
    return static_cast<std::int32_t>(value);
}

std::int32_t Wrapped32(std::int64_t value) { return Wrapped(value % kTwoTo32); }

std::int32_t Wrapped32(std::uint64_t value) {
    return Wrapped(static_cast<std::int64_t>(value % static_cast<std::uint64_t>(kTwoTo32)));
}

// Toward zero, then wrapped. Beyond the 64-bit range a number reads as the
// nearest 64-bit integer, whose low 32 bits are all ones above and all zeros
// below; NaN reads as 0.
std::int32_t Wrapped32(double value) {
    if (std::isnan(value)) return 0;
    const double whole = std::trunc(value);
    if (whole >= std::ldexp(1.0, 63)) return -1;
    if (whole < -std::ldexp(1.0, 63)) return 0;
    return Wrapped(static_cast<std::int64_t>(std::fmod(whole, std::ldexp(1.0, 32))));  // fmod is exact
}

// Whether a map's order compares its keys with other types than its own.
template <typename Map, typename = void>
struct HasTransparentOrder : std::false_type {};
template <typename Map>
struct HasTransparentOrder<Map, std::void_t<typename Map::key_compare::is_transparent>> : std::true_type {};

// The bytes a UTF-8 sequence beginning with this byte takes; 1 for any other.
std::size_t SequenceBytes(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2) return 2;
    return 1;
}

}  // namespace

std::optional<Json> ParseJson(std::string_view text) {
    // Serialising, copying and comparing a value recurse once per level: a
    // deeper text would exhaust the stack of the thread that handles it. The
    // builder refuses it during the parse, in the one pass over the text.
    Json value;
    JsonBuilder builder(value);
    if (!Json::sax_parse(text.begin(), text.end(), &builder)) return std::nullopt;
    return std::optional<Json>(std::move(value));
}

std::optional<std::string> DumpJson(const Json& value) {
    try {
        return value.dump(-1, ' ', false, Json::error_handler_t::strict);
    } catch (const Json::type_error&) {
        return std::nullopt;
    }
}

std::string DumpParsed(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string LoggedValue(std::string_view value) {
    constexpr std::size_t kShown = 256;
    std::string escaped;
    std::string shown;
    bool full = false;
    for (std::size_t at = 0; at < value.size();) {
        const unsigned char byte = static_cast<unsigned char>(value[at]);
        std::string piece;
        if (byte < 0x20 || byte == 0x7F) {
            static constexpr char kHex[] = "0123456789abcdef";
            piece = {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
            ++at;
        } else {
            const std::size_t length = std::min(SequenceBytes(byte), value.size() - at);
            piece.assign(value.substr(at, length));
            at += length;
        }
        full = full || shown.size() + piece.size() > kShown;
        if (!full) shown += piece;
        escaped += piece;
        if (escaped.size() > kShown) break;
    }
    if (escaped.size() <= kShown) return escaped;
    return shown + "... (" + std::to_string(value.size()) + " bytes)";
}

std::optional<std::int32_t> ReadInt32(const Json& value, bool allowBool) {
    switch (value.type()) {
        case Json::value_t::number_integer:
            return Wrapped32(value.get<std::int64_t>());
        case Json::value_t::number_unsigned:
            return Wrapped32(value.get<std::uint64_t>());
        case Json::value_t::number_float:
            return Wrapped32(value.get<double>());
        case Json::value_t::boolean:
            if (allowBool) return value.get<bool>() ? 1 : 0;
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

const Json* FindMember(const Json& value, const char* name) {
    if (!value.is_object()) return nullptr;
    const Json::object_t& object = value.get_ref<const Json::object_t&>();
    // The name's length is taken once, not again for each member compared
    // with it, when the members' order allows a lookup by a string view.
    if constexpr (HasTransparentOrder<Json::object_t>::value) {
        const auto member = object.find(std::string_view(name));
        return member == object.end() ? nullptr : &member->second;
    } else {
        const auto member = object.find(name);
        return member == object.end() ? nullptr : &member->second;
    }
}

}  // namespace reference
