#include "json/json_read.h"

#include <bitset>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "json/compact_watch.h"
#include "json/json_walk.h"
#include "json/utf8.h"

namespace nx::json {

using Byte = unsigned char;

namespace {

bool IsDigit(Byte c) { return c >= '0' && c <= '9'; }

int HexDigit(Byte c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Four hex digits at p, or -1.
long Hex4(const Byte* p, const Byte* end) {
    if (end - p < 4) return -1;
    long value = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = HexDigit(p[i]);
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

// Bytes that end a run of plain string content.
bool IsPlain(Byte c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

// How many of eight bytes are plain before the first that is not (8 when
// all are), tested at once: a byte that has its high bit set, is below 0x20,
// or is a quote or a backslash stops the run. Each test may also mark bytes
// behind a byte it marks rightly, never one before it, so the first mark is
// the first stop.
int PlainRun(const Byte* p) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    std::uint64_t x;
    std::memcpy(&x, p, sizeof x);
    const auto zeroByte = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    const std::uint64_t stops =
        (x | ((x - 0x20 * kOnes) & ~x) | zeroByte(x ^ ('"' * kOnes)) | zeroByte(x ^ ('\\' * kOnes))) & kHighs;
    if (stops == 0) return 8;
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return __builtin_ctzll(stops) / 8;
#else
    int run = 0;
    while (IsPlain(p[run])) ++run;
    return run;
#endif
}

// A string from its opening quote; p is left behind the closing one.
// escaped is set when the string holds an escape.
bool CheckString(const Byte*& p, const Byte* end, bool& escaped) {
    ++p;
    for (;;) {
        while (end - p >= 8) {
            const int run = PlainRun(p);
            p += run;
            if (run != 8) break;
        }
        while (p != end && IsPlain(*p)) ++p;
        if (p == end) return false;
        const Byte c = *p;
        if (c == '"') {
            ++p;
            return true;
        }
        if (c < 0x20) return false;
        if (c >= 0x80) {
            const std::size_t length = Utf8SequenceLength(p, end);
            if (length == 0) return false;
            p += length;
            continue;
        }
        escaped = true;
        if (++p == end) return false;
        switch (*p++) {
            case '"':
            case '\\':
            case '/':
            case 'b':
            case 'f':
            case 'n':
            case 'r':
            case 't':
                break;
            case 'u': {
                const long unit = Hex4(p, end);
                if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) return false;
                p += 4;
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    if (end - p < 6 || p[0] != '\\' || p[1] != 'u') return false;
                    const long low = Hex4(p + 2, end);
                    if (low < 0xDC00 || low > 0xDFFF) return false;
                    p += 6;
                }
                break;
            }
            default:
                return false;
        }
    }
}

}  // namespace

double ParseDouble(std::string_view token) {
    const char point = *std::localeconv()->decimal_point;
    char near[64];
    std::string far;
    char* buffer = near;
    if (token.size() >= sizeof near) {
        far.resize(token.size());
        buffer = far.data();
    }
    for (std::size_t i = 0; i < token.size(); ++i) buffer[i] = token[i] == '.' ? point : token[i];
    buffer[token.size()] = '\0';
    return std::strtod(buffer, nullptr);
}

namespace {

// A number; refused when it does not fit a double. plain is set when it is
// an integer of at most 18 digits other than -0: one written back as it is.
bool CheckNumber(const Byte*& p, const Byte* end, bool& plain) {
    const Byte* const first = p;
    if (*p == '-') ++p;
    if (p == end || !IsDigit(*p)) return false;
    const Byte* const digits = p;
    if (*p == '0') {
        ++p;
    } else {
        while (p != end && IsDigit(*p)) ++p;
    }
    const long integerDigits = p - digits;
    plain = integerDigits <= 18 && !(first != digits && *digits == '0');
    if (p != end && *p == '.') {
        plain = false;
        ++p;
        if (p == end || !IsDigit(*p)) return false;
        while (p != end && IsDigit(*p)) ++p;
    }
    long exponent = 0;
    if (p != end && (*p == 'e' || *p == 'E')) {
        plain = false;
        ++p;
        bool negative = false;
        if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
        if (p == end || !IsDigit(*p)) return false;
        for (; p != end && IsDigit(*p); ++p) {
            if (exponent < 1000000) exponent = exponent * 10 + (*p - '0');
        }
        if (negative) exponent = -exponent;
    }
    // Below 10^308 a number is finite; only larger ones need reading.
    if (integerDigits + exponent <= 308) return true;
    const std::string_view token(reinterpret_cast<const char*>(first), static_cast<std::size_t>(p - first));
    return std::isfinite(ParseDouble(token));
}

bool CheckWord(const Byte*& p, const Byte* end, std::string_view word) {
    if (static_cast<std::size_t>(end - p) < word.size() || std::memcmp(p, word.data(), word.size()) != 0)
        return false;
    p += word.size();
    return true;
}

void Space(const Byte*& p, const Byte* end) {
    while (p != end && IsSpace(*p)) ++p;
}

// A member's key and colon, from the key's opening quote; the key, quotes
// included, goes to track.
template <typename Track>
bool CheckKey(const Byte*& p, const Byte* end, int depth, Track& track) {
    const Byte* const key = p;
    bool escaped = false;
    if (p == end || *p != '"' || !CheckString(p, end, escaped)) return false;
    track.Key(depth, key, p, escaped);
    Space(p, end);
    if (p == end || *p != ':') return false;
    ++p;
    return true;
}

std::string_view InnerOf(const JsonValue& string) { return string.Raw().substr(1, string.Raw().size() - 2); }

// The UTF-8 bytes of a code point, written at out: the end of them.
char* PutUtf8(char* out, unsigned long point) {
    if (point < 0x80) {
        *out++ = static_cast<char>(point);
    } else if (point < 0x800) {
        *out++ = static_cast<char>(0xC0 | (point >> 6));
        *out++ = static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (point >> 12));
        *out++ = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (point & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (point >> 18));
        *out++ = static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (point & 0x3F));
    }
    return out;
}

// The byte a checked one-letter escape stands for.
char EscapedByte(char letter) {
    switch (letter) {
        case 'b':
            return '\b';
        case 'f':
            return '\f';
        case 'n':
            return '\n';
        case 'r':
            return '\r';
        case 't':
            return '\t';
        default:
            return letter;  // '"', '\\' and '/'
    }
}

}  // namespace

char* DecodeInto(std::string_view inner, char* out) {
    const char* in = inner.data();
    const char* const end = in + inner.size();
    while (in != end) {
        const char* const escape =
            static_cast<const char*>(std::memchr(in, '\\', static_cast<std::size_t>(end - in)));
        const char* const plainEnd = escape == nullptr ? end : escape;
        std::memcpy(out, in, static_cast<std::size_t>(plainEnd - in));
        out += plainEnd - in;
        if (escape == nullptr) break;
        in = escape;
        if (in[1] != 'u') {
            *out++ = EscapedByte(in[1]);
            in += 2;
            continue;
        }
        const Byte* const digits = reinterpret_cast<const Byte*>(in) + 2;
        unsigned long point = static_cast<unsigned long>(Hex4(digits, digits + 4));
        in += 6;
        if (point >= 0xD800 && point <= 0xDBFF) {
            const Byte* const low = reinterpret_cast<const Byte*>(in) + 2;
            point = 0x10000 + ((point - 0xD800) << 10) +
                    (static_cast<unsigned long>(Hex4(low, low + 4)) - 0xDC00);
            in += 6;
        }
        out = PutUtf8(out, point);
    }
    return out;
}

std::string Decode(std::string_view inner) {
    std::string out(inner.size(), '\0');
    out.resize(static_cast<std::size_t>(DecodeInto(inner, out.data()) - out.data()));
    return out;
}

namespace {

bool DecodedKeyIs(std::string_view key, std::string_view name) { return Decode(key) == name; }

}  // namespace

namespace {

std::int32_t CutTo32(std::uint64_t bits) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
}

// Truncates toward zero; values beyond 64 bits saturate, NaN counts as 0.
std::int32_t CutTo32(double value) {
    if (std::isnan(value)) return 0;
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    if (value >= kLimit) return CutTo32(static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
    if (value < -kLimit) return CutTo32(static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::min()));
    return CutTo32(static_cast<std::uint64_t>(static_cast<std::int64_t>(value)));
}

}  // namespace

namespace {

// A leading byte order mark, which is allowed; false when the text begins
// with only part of one.
bool SkipByteOrderMark(const Byte*& p, const Byte* end) {
    if (p == end || *p != 0xEF) return true;
    if (end - p < 3 || p[1] != 0xBB || p[2] != 0xBF) return false;
    p += 3;
    return true;
}

// The arrays and objects open around the point a check has reached. The
// check goes through the text in one loop, not by recursion, so that a deep
// text takes no stack.
struct OpenLevels {
    std::bitset<kMaxJsonNesting + 1> isObject;
    int depth = 0;

    bool InObject() const { return isObject[static_cast<std::size_t>(depth)]; }
    Byte Closer() const { return InObject() ? '}' : ']'; }
};

enum class ValueStep {
    Refused,
    Opened,    // an array or object with a first element or member to come
    Finished,  // a whole value: a scalar, or an empty array or object
};

// What a plain check reports of where it is: nothing.
struct NoTrack {
    void Key(int, const Byte*, const Byte*, bool) {}
    void ValueStart(int, const Byte*) {}
    void NotCompact(int) {}
    void ValueEnd(int, const Byte*) {}
};

// An array or object from its opening bracket: refused when it nests too
// deep; empty; or opened, p at its first value (behind the key and colon of
// an object's first member).
template <typename Track>
ValueStep CheckOpening(const Byte*& p, const Byte* end, OpenLevels& levels, Track& track) {
    if (++levels.depth > kMaxJsonNesting) return ValueStep::Refused;
    levels.isObject[static_cast<std::size_t>(levels.depth)] = *p == '{';
    ++p;
    Space(p, end);
    if (p != end && *p == levels.Closer()) {
        ++p;
        --levels.depth;
        return ValueStep::Finished;
    }
    if (levels.InObject() && !CheckKey(p, end, levels.depth, track)) return ValueStep::Refused;
    return ValueStep::Opened;
}

// The value at p, after white space; its start goes to track with the depth
// of the array or object around it (0 for the root).
template <typename Track>
ValueStep CheckValueStart(const Byte*& p, const Byte* end, OpenLevels& levels, Track& track) {
    Space(p, end);
    if (p == end) return ValueStep::Refused;
    track.ValueStart(levels.depth, p);
    bool sound = true;
    bool escaped = false;
    bool plain = true;
    switch (*p) {
        case '{':
        case '[':
            return CheckOpening(p, end, levels, track);
        case '"':
            sound = CheckString(p, end, escaped);
            if (escaped) track.NotCompact(levels.depth);
            break;
        case 't':
            sound = CheckWord(p, end, "true");
            break;
        case 'f':
            sound = CheckWord(p, end, "false");
            break;
        case 'n':
            sound = CheckWord(p, end, "null");
            break;
        default:
            sound = CheckNumber(p, end, plain);
            if (!plain) track.NotCompact(levels.depth);
            break;
    }
    return sound ? ValueStep::Finished : ValueStep::Refused;
}

enum class AfterValue { Refused, NextValue, RootEnd };

// Behind a whole value: the brackets it closes, then either the comma (and
// the next member's key) before the next value or, behind the root value,
// the end of the text, which a zero byte also makes, as it ends a C string.
// rootEnd is set to the end of the root value. The end of each value
// finished here goes to track, with the depth around it.
template <typename Track>
AfterValue CheckAfterValue(const Byte*& p, const Byte* end, OpenLevels& levels, const Byte*& rootEnd,
                           Track& track) {
    for (;;) {
        const Byte* const valueEnd = p;
        track.ValueEnd(levels.depth, valueEnd);
        Space(p, end);
        if (levels.depth == 0) {
            if (p != end && *p != '\0') return AfterValue::Refused;
            rootEnd = valueEnd;
            return AfterValue::RootEnd;
        }
        if (p == end) return AfterValue::Refused;
        const Byte c = *p++;
        if (c == ',') {
            if (levels.InObject()) {
                Space(p, end);
                if (!CheckKey(p, end, levels.depth, track)) return AfterValue::Refused;
            }
            return AfterValue::NextValue;
        }
        if (c != levels.Closer()) return AfterValue::Refused;
        --levels.depth;
    }
}

// The check of a whole text, in one loop; the root value's bytes, or empty
// when the text is refused.
template <typename Track>
std::optional<std::string_view> CheckText(std::string_view text, Track& track) {
    const Byte* p = reinterpret_cast<const Byte*>(text.data());
    const Byte* const end = p + text.size();
    if (!SkipByteOrderMark(p, end)) return std::nullopt;
    Space(p, end);
    const Byte* const root = p;
    OpenLevels levels;
    for (;;) {
        const ValueStep step = CheckValueStart(p, end, levels, track);
        if (step == ValueStep::Refused) return std::nullopt;
        if (step == ValueStep::Opened) continue;
        const Byte* rootEnd = nullptr;
        switch (CheckAfterValue(p, end, levels, rootEnd, track)) {
            case AfterValue::Refused:
                return std::nullopt;
            case AfterValue::RootEnd:
                return std::string_view(reinterpret_cast<const char*>(root),
                                        static_cast<std::size_t>(rootEnd - root));
            case AfterValue::NextValue:
                break;
        }
    }
}

// A name with an escape, which few texts have, compared once decoded.
bool DecodedKeyIs(std::string_view key, std::string_view name);

// Names of one length mostly differ in their first byte, tested before the
// rest is compared.
bool SameName(std::string_view key, std::string_view name) {
    return key.size() == name.size() && (key.empty() || (key[0] == name[0] && key == name));
}

bool KeyIs(const JsonObject::Member& member, std::string_view name) {
    return member.escaped ? DecodedKeyIs(member.key, name) : SameName(member.key, name);
}

JsonObject::Member MemberOf(const Byte* keyFirst, const Byte* keyLast, bool escaped) {
    const std::string_view key(reinterpret_cast<const char*>(keyFirst) + 1,
                               static_cast<std::size_t>(keyLast - keyFirst) - 2);
    return {key, escaped, JsonValue()};
}

}  // namespace

// Records, as the check passes them, the root members a RecordedRoot names
// and the members of their objects (depth 1 and 2 of the text).
class RootRecorder {
public:
    explicit RootRecorder(RecordedRoot& record) : record_(record) {}

    void Key(int depth, const Byte* first, const Byte* last, bool escaped) {
        if (watch_.Watching()) {
            watch_.Key(depth, first, last, escaped);
        } else if (depth == 1) {
            named_ = NamedIndex(MemberOf(first, last, escaped));
        } else if (depth == 2 && inObject_) {
            member_ = MemberOf(first, last, escaped);
        }
    }
    void ValueStart(int depth, const Byte* p) {
        if (watch_.Watching()) {
            watch_.ValueStart(depth, p);
        } else if (depth == 1 && named_ >= 0) {
            valueStart_ = p;
            inObject_ = *p == '{';
            record_.objects[static_cast<std::size_t>(named_)].Clear();
        } else if (depth == 2 && inObject_) {
            memberStart_ = p;
            member_.compact = true;
            if (*p == '{' || *p == '[') watch_.Start(depth, p);
        }
    }
    // A string or number in the member's value that is not in compact form.
    void NotCompact(int) { member_.compact = false; }
    void ValueEnd(int depth, const Byte* p) {
        if (watch_.Watching()) {
            if (!watch_.ValueEnd(depth, p)) return;
            member_.compact = member_.compact && watch_.Compact();
        }
        if (depth == 2 && inObject_) {
            member_.value = Of(memberStart_, p);
            record_.objects[static_cast<std::size_t>(named_)].Add(member_);
        } else if (depth == 1 && named_ >= 0) {
            const std::size_t index = static_cast<std::size_t>(named_);
            record_.values[index] = Of(valueStart_, p);
            record_.objects[index].value_ = *record_.values[index];
            named_ = -1;
            inObject_ = false;
        }
    }

private:
    static JsonValue Of(const Byte* first, const Byte* last) {
        return JsonReader::Of(reinterpret_cast<const char*>(first), reinterpret_cast<const char*>(last));
    }
    int NamedIndex(const JsonObject::Member& key) const {
        for (std::size_t index = 0; index < record_.names.size(); ++index) {
            if (KeyIs(key, record_.names[index])) return static_cast<int>(index);
        }
        return -1;
    }

    RecordedRoot& record_;
    int named_ = -1;         // the name whose value the check is in, at depth 1
    bool inObject_ = false;  // that value is an object, whose members are kept
    JsonObject::Member member_{};
    const Byte* valueStart_ = nullptr;
    const Byte* memberStart_ = nullptr;
    CompactWatch watch_;  // of the value of the member at depth 2 being read
};

// Records the members of the root object as the check passes them.
class MemberRecorder {
public:
    explicit MemberRecorder(JsonObject& members) : members_(members) { members_.Clear(); }

    void Key(int depth, const Byte* first, const Byte* last, bool escaped) {
        if (depth == 1) member_ = MemberOf(first, last, escaped);
    }
    void NotCompact(int) {}
    void ValueStart(int depth, const Byte* p) {
        if (depth == 0) rootIsObject_ = *p == '{';
        if (depth == 1) start_ = p;
    }
    void ValueEnd(int depth, const Byte* p) {
        if (depth != 1 || !rootIsObject_) return;
        member_.value =
            JsonReader::Of(reinterpret_cast<const char*>(start_), reinterpret_cast<const char*>(p));
        members_.Add(member_);
    }
    void SetRoot(const JsonValue& root) { members_.value_ = root; }

private:
    JsonObject& members_;
    bool rootIsObject_ = false;
    JsonObject::Member member_{};
    const Byte* start_ = nullptr;
};

std::optional<JsonValue> ParseJson(std::string_view text, JsonObject& members) {
    MemberRecorder recorder(members);
    const std::optional<std::string_view> root = CheckText(text, recorder);
    if (!root) return std::nullopt;
    const JsonValue value = JsonReader::Of(root->data(), root->data() + root->size());
    recorder.SetRoot(value);
    return value;
}

std::optional<JsonValue> JsonReader::Check(std::string_view text) {
    NoTrack none;
    const std::optional<std::string_view> root = CheckText(text, none);
    if (!root) return std::nullopt;
    return JsonValue(*root);
}

std::optional<JsonValue> ParseJson(std::string_view text, RecordedRoot& record) {
    RootRecorder recorder(record);
    const std::optional<std::string_view> root = CheckText(text, recorder);
    if (!root) return std::nullopt;
    return JsonReader::Of(root->data(), root->data() + root->size());
}

std::optional<JsonValue> ParseJson(std::string_view text) { return JsonReader::Check(text); }

JsonType JsonValue::Type() const {
    switch (text_.empty() ? 'n' : text_[0]) {
        case 'n':
            return JsonType::Null;
        case 't':
        case 'f':
            return JsonType::Boolean;
        case '"':
            return JsonType::String;
        case '[':
            return JsonType::Array;
        case '{':
            return JsonType::Object;
        default:
            return ReadNumber(*this).type;
    }
}

bool JsonValue::IsNumber() const {
    return !text_.empty() && (text_[0] == '-' || IsDigit(static_cast<Byte>(text_[0])));
}

bool JsonValue::IsInteger() const {
    if (!IsNumber()) return false;
    const JsonType type = ReadNumber(*this).type;
    return type == JsonType::Integer || type == JsonType::Unsigned;
}

JsonNumber ReadNumber(const JsonValue& number) {
    const std::string_view token = number.Raw();
    JsonNumber result{JsonType::Float, 0, 0, 0.0};
    const bool negative = token[0] == '-';
    std::uint64_t magnitude = 0;
    // In a checked number any byte but a digit behind the sign belongs to a
    // fraction or an exponent.
    constexpr std::uint64_t kTenth = std::numeric_limits<std::uint64_t>::max() / 10;
    constexpr std::uint64_t kLastDigit = std::numeric_limits<std::uint64_t>::max() % 10;
    bool fits = true;
    for (std::size_t at = negative ? 1 : 0; fits && at < token.size(); ++at) {
        const std::uint64_t digit = static_cast<std::uint64_t>(static_cast<Byte>(token[at]) - '0');
        fits = digit <= 9 && (magnitude < kTenth || (magnitude == kTenth && digit <= kLastDigit));
        magnitude = magnitude * 10 + digit;
    }
    if (fits && !negative) {
        result.type = JsonType::Unsigned;
        result.unsigned_ = magnitude;
        return result;
    }
    if (fits && magnitude <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) {
        result.type = JsonType::Integer;
        result.integer = static_cast<std::int64_t>(0 - magnitude);
        return result;
    }
    result.floating = ParseDouble(token);
    return result;
}

JsonObject::JsonObject(const JsonValue& value) : value_(value) {
    JsonReader::EachMember(value, [this](const Member& member) { Add(member); });
}

void JsonObject::Clear() {
    size_ = 0;
    far_.clear();
}

void JsonObject::Add(const Member& member) {
    if (size_ < near_.size()) {
        near_[size_] = member;
    } else {
        far_.push_back(member);
    }
    ++size_;
}

const JsonObject::Member* JsonObject::FindEntry(std::string_view name) const {
    // KeyIs spelled out, so that the comparison stays inside the loop of
    // this, the handlers' one lookup.
    for (std::size_t index = size_; index-- > 0;) {
        const Member& member = (*this)[index];
        if (member.escaped ? DecodedKeyIs(member.key, name) : SameName(member.key, name)) return &member;
    }
    return nullptr;
}

const JsonValue* JsonObject::Find(std::string_view name) const {
    const Member* const member = FindEntry(name);
    return member == nullptr ? nullptr : &member->value;
}

std::optional<JsonValue> FindMember(const JsonValue& object, std::string_view name) {
    std::optional<JsonValue> found;
    JsonReader::EachMember(object, [&](const JsonObject::Member& member) {
        if (KeyIs(member, name)) found = member.value;
    });
    return found;
}

std::string TextOf(const JsonValue& string) {
    const std::string_view inner = InnerOf(string);
    if (inner.find('\\') == std::string_view::npos) return std::string(inner);
    return Decode(inner);
}

bool TextEquals(const JsonValue& string, std::string_view text) {
    if (!string.IsString()) return false;
    const std::string_view inner = InnerOf(string);
    if (inner.find('\\') == std::string_view::npos) return inner == text;
    return Decode(inner) == text;
}

std::string KeyText(const JsonObject::Member& member) {
    return member.escaped ? Decode(member.key) : std::string(member.key);
}

namespace {

// A checked number token of at most nine digits without fraction or
// exponent, as most members are, read on the spot; empty for any other.
std::optional<std::int32_t> ShortInteger(std::string_view token) {
    const std::size_t sign = token[0] == '-' ? 1 : 0;
    if (token.size() - sign > 9) return std::nullopt;
    std::int32_t magnitude = 0;
    for (std::size_t at = sign; at < token.size(); ++at) {
        const unsigned digit = static_cast<unsigned>(static_cast<Byte>(token[at])) - '0';
        if (digit > 9) return std::nullopt;
        magnitude = magnitude * 10 + static_cast<std::int32_t>(digit);
    }
    return sign != 0 ? -magnitude : magnitude;
}

}  // namespace

std::optional<std::int32_t> ReadInt32(const JsonValue& value, bool allowBool) {
    if (value.IsNumber()) {
        if (const std::optional<std::int32_t> number = ShortInteger(value.Raw())) return number;
        const JsonNumber number = ReadNumber(value);
        switch (number.type) {
            case JsonType::Integer:
                return CutTo32(static_cast<std::uint64_t>(number.integer));
            case JsonType::Unsigned:
                return CutTo32(number.unsigned_);
            default:
                return CutTo32(number.floating);
        }
    }
    if (allowBool && value.Type() == JsonType::Boolean) return value.Raw()[0] == 't' ? 1 : 0;
    return std::nullopt;
}

bool NumberEquals(const JsonValue& value, std::int32_t wanted) {
    if (!value.IsNumber()) return false;
    if (const std::optional<std::int32_t> number = ShortInteger(value.Raw())) return *number == wanted;
    const JsonNumber number = ReadNumber(value);
    switch (number.type) {
        case JsonType::Integer:
            return number.integer == wanted;
        case JsonType::Unsigned:
            return static_cast<std::int64_t>(number.unsigned_) == wanted;
        default:
            return number.floating == static_cast<double>(wanted);
    }
}

}  // namespace nx::json
