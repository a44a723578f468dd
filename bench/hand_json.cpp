/*
 * Checks, reads and writes JSON directly on its text, without building a tree. Validate makes one
 * pass with small scanners that share a cursor: each moves p forward past what it accepts and
 * returns false on malformed input. ValueLength, Member and Text skip those checks, so they may be
 * used only on text that Validate has accepted. The Append functions build output piece by piece
 * in a caller's string, and the caller supplies the braces and commas.
 */
#include "hand_json.h"

#include <bitset>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace hand {
namespace {

using Byte = unsigned char;

// Containers may nest 512 deep; the 513th opening bracket makes Validate fail.
constexpr int kMaxDepth = 512;

bool IsHex(Byte c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Needs a digit that IsHex accepted. Setting bit 0x20 folds upper case to lower: 'B' (0x42)
// becomes 0x62, and 0x62 - 0x61 + 10 = 11.
unsigned HexValue(Byte c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

// Moves p only when all four digits are good; on failure value may hold a partial result.
bool Hex4(const Byte*& p, const Byte* e, unsigned& value) {
    if (e - p < 4) return false;
    value = 0;
    for (int i = 0; i < 4; ++i) {
        if (!IsHex(p[i])) return false;
        value = value * 16 + HexValue(p[i]);
    }
    p += 4;
    return true;
}

// Takes one byte if it lies in low..high. The bounds are parameters because some lead bytes narrow
// the range of the second byte.
bool Continuation(const Byte*& p, const Byte* e, Byte low, Byte high) {
    if (p == e || *p < low || *p > high) return false;
    ++p;
    return true;
}

// One UTF-8 sequence of two to four bytes, p at its first byte.
bool Utf8(const Byte*& p, const Byte* e) {
    // The caller guarantees a byte at p. Values below 0xC2 are continuation bytes without a lead,
    // or 0xC0 and 0xC1, which could only start overlong forms.
    const Byte c = *p++;
    if (c < 0xC2) return false;
    if (c < 0xE0) return Continuation(p, e, 0x80, 0xBF);
    if (c < 0xF0) {
        // After 0xE0 a second byte below 0xA0 would be an overlong form; after 0xED one above 0x9F
        // would encode a surrogate.
        const Byte low = c == 0xE0 ? 0xA0 : 0x80;
        const Byte high = c == 0xED ? 0x9F : 0xBF;
        return Continuation(p, e, low, high) && Continuation(p, e, 0x80, 0xBF);
    }
    if (c < 0xF5) {
        // After 0xF0 a second byte below 0x90 would be overlong; after 0xF4 one above 0x8F would
        // pass U+10FFFF.
        const Byte low = c == 0xF0 ? 0x90 : 0x80;
        const Byte high = c == 0xF4 ? 0x8F : 0xBF;
        return Continuation(p, e, low, high) && Continuation(p, e, 0x80, 0xBF) &&
               Continuation(p, e, 0x80, 0xBF);
    }
    return false;
}

// p at the opening quote.
bool String(const Byte*& p, const Byte* e) {
    // The quote is skipped unchecked, so callers test for it first. On success p is just past the
    // closing quote.
    ++p;
    for (;;) {
        while (p != e && *p >= 0x20 && *p < 0x80 && *p != '"' && *p != '\\') ++p;
        if (p == e) return false;
        const Byte c = *p;
        if (c == '"') {
            ++p;
            return true;
        }
        // Raw control characters are not allowed inside a JSON string; they must be escaped.
        if (c < 0x20) return false;
        if (c >= 0x80) {
            if (!Utf8(p, e)) return false;
            continue;
        }
        if (++p == e) return false;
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
                unsigned unit = 0;
                if (!Hex4(p, e, unit)) return false;
                // A low surrogate may not come first, and a high one must be followed at once by
                // an escaped low one. Text relies on this when it joins pairs without checking.
                if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    if (e - p < 2 || p[0] != '\\' || p[1] != 'u') return false;
                    p += 2;
                    if (!Hex4(p, e, unit) || unit < 0xDC00 || unit > 0xDFFF) return false;
                }
                break;
            }
            default:
                return false;
        }
    }
}

bool Digit(const Byte* p, const Byte* e) { return p != e && *p >= '0' && *p <= '9'; }

// A number, refused when it does not fit a double.
bool Number(const Byte*& p, const Byte* e) {
    // Needs p != e. Validate sends every unexpected character here too, and the digit test below
    // turns it away.
    const Byte* first = p;
    if (*p == '-') ++p;
    if (!Digit(p, e)) return false;
    const Byte* digits = p;
    // A leading zero ends the integer part. In 012 the scan stops after 0, and Validate then
    // refuses the 1 as neither comma nor closing bracket.
    if (*p == '0') {
        ++p;
    } else {
        while (Digit(p, e)) ++p;
    }
    const long integerDigits = p - digits;
    if (p != e && *p == '.') {
        ++p;
        if (!Digit(p, e)) return false;
        while (Digit(p, e)) ++p;
    }
    long exponent = 0;
    if (p != e && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negative = false;
        if (p != e && (*p == '+' || *p == '-')) negative = *p++ == '-';
        if (!Digit(p, e)) return false;
        while (Digit(p, e)) {
            // The exponent stops growing once it reaches 100000, so a long run of digits cannot
            // overflow it; the remaining digits are still consumed.
            if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
            ++p;
        }
        if (negative) exponent = -exponent;
    }
    // The value is below 10 to the power of this sum, so up to 308 it must be finite: 123e4 gives
    // 3 + 4 = 7. Beyond that strtod decides: 1e308 gives 309 and passes, 1e309 becomes infinite
    // and is refused.
    if (integerDigits + exponent <= 308) return true;
    // strtod needs a terminated string, which the view does not promise.
    const std::string token(first, p);
    return std::isfinite(std::strtod(token.c_str(), nullptr));
}

// Whatever follows the word is left to the caller, so truex fails at the x in Validate.
bool Literal(const Byte*& p, const Byte* e, const char* word, std::size_t length) {
    if (static_cast<std::size_t>(e - p) < length || std::memcmp(p, word, length) != 0) return false;
    p += length;
    return true;
}

void Space(const Byte*& p, const Byte* e) {
    while (p != e && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) ++p;
}

}  // namespace

bool Validate(std::string_view text) {
    const Byte* p = reinterpret_cast<const Byte*>(text.data());
    const Byte* e = p + text.size();
    // A UTF-8 byte order mark may come first. No JSON value starts with 0xEF, so a partial mark is
    // an error.
    if (p != e && *p == 0xEF) {
        if (e - p < 3 || p[1] != 0xBB || p[2] != 0xBF) return false;
        p += 3;
    }
    // Stands in for a recursion stack: one bit per open container, indexed from depth 1, tells
    // which closing bracket and which comma rule apply.
    std::bitset<kMaxDepth + 1> isObject;
    int depth = 0;
    for (;;) {
        // A value.
        Space(p, e);
        if (p == e) return false;
        // In this switch break means a value is complete, while continue goes round the outer loop
        // to read the value that must come next. Empty containers are complete at once; a trailing
        // comma as in [1,] fails because ] starts no value.
        switch (*p) {
            case '{':
                if (++depth > kMaxDepth) return false;
                isObject[depth] = true;
                ++p;
                Space(p, e);
                if (p != e && *p == '}') {
                    ++p;
                    --depth;
                    break;
                }
                if (p == e || *p != '"' || !String(p, e)) return false;
                Space(p, e);
                if (p == e || *p++ != ':') return false;
                continue;
            case '[':
                if (++depth > kMaxDepth) return false;
                isObject[depth] = false;
                ++p;
                Space(p, e);
                if (p != e && *p == ']') {
                    ++p;
                    --depth;
                    break;
                }
                continue;
            case '"':
                if (!String(p, e)) return false;
                break;
            case 't':
                if (!Literal(p, e, "true", 4)) return false;
                break;
            case 'f':
                if (!Literal(p, e, "false", 5)) return false;
                break;
            case 'n':
                if (!Literal(p, e, "null", 4)) return false;
                break;
            default:
                if (!Number(p, e)) return false;
                break;
        }
        // After a value: the next member or element, or the end of containers.
        for (;;) {
            Space(p, e);
            // Outside all containers only white space may follow the single value.
            if (depth == 0) return p == e;
            if (p == e) return false;
            const Byte c = *p++;
            if (c == ',') {
                // The next key and its colon are consumed here, so the outer loop again starts at
                // a value.
                if (isObject[depth]) {
                    Space(p, e);
                    if (p == e || *p != '"' || !String(p, e)) return false;
                    Space(p, e);
                    if (p == e || *p++ != ':') return false;
                }
                break;
            }
            // The closed container is itself a value of its parent, so the inner loop runs on. In
            // {"a":[1]} the ] drops depth from 2 to 1, the } drops it to 0, and the end test
            // succeeds.
            if (c != (isObject[depth] ? '}' : ']')) return false;
            --depth;
        }
    }
}

// Needs validated text whose first byte starts a value. A scalar takes one round; a container runs
// until depth is back to 0. Brackets inside strings are skipped: for [1,"]"],"x" the result is 7.
std::size_t ValueLength(std::string_view text) {
    const char* p = text.data();
    const char* e = p + text.size();
    int depth = 0;
    do {
        const char c = *p;
        if (c == '"') {
            ++p;
            for (;;) {
                const char* stop = p;
                while (*stop != '"' && *stop != '\\') ++stop;
                p = stop + 1;
                if (*stop == '"') break;
                ++p;  // the escaped byte
            }
        } else if (c == '{' || c == '[') {
            ++depth;
            ++p;
        } else if (c == '}' || c == ']') {
            --depth;
            ++p;
        } else if (c == ',' || c == ':' || c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            ++p;
        } else {
            // The end test is needed for a bare number or word that closes the text.
            while (p != e && *p != ',' && *p != '}' && *p != ']' && *p != ' ' && *p != '\n' && *p != '\r' &&
                   *p != '\t')
                ++p;
        }
    } while (depth > 0);
    return static_cast<std::size_t>(p - text.data());
}

// A later match overwrites an earlier one, so of duplicate keys the last visited wins. A missing
// key gives an empty view, which no JSON value can be.
std::string_view Member(std::string_view object, std::string_view key) {
    std::string_view found;
    EachMember(object, [&](std::string_view name, std::string_view value) {
        if (name == key) found = value;
        return true;
    });
    return found;
}

// Needs a validated string with both quotes, which are cut off unchecked. Without escapes the
// result points into value and scratch is untouched; otherwise it points into scratch and lasts
// only until scratch changes. So value must not itself lie in scratch.
std::string_view Text(std::string_view value, std::string& scratch) {
    const std::string_view inner = value.substr(1, value.size() - 2);
    if (inner.find('\\') == std::string_view::npos) return inner;
    scratch.clear();
    for (std::size_t at = 0; at < inner.size(); ++at) {
        if (inner[at] != '\\') {
            scratch += inner[at];
            continue;
        }
        const char c = inner[++at];
        switch (c) {
            case 'b':
                scratch += '\b';
                break;
            case 'f':
                scratch += '\f';
                break;
            case 'n':
                scratch += '\n';
                break;
            case 'r':
                scratch += '\r';
                break;
            case 't':
                scratch += '\t';
                break;
            case 'u': {
                const Byte* p = reinterpret_cast<const Byte*>(inner.data()) + at + 1;
                unsigned unit = 0;
                Hex4(p, p + 4, unit);
                // Leaves at on the last hex digit; the loop's own increment steps past it.
                at += 4;
                char32_t point = unit;
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    p += 2;
                    unsigned low = 0;
                    Hex4(p, p + 4, low);
                    at += 6;
                    point = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                }
                if (point < 0x80) {
                    scratch += static_cast<char>(point);
                } else if (point < 0x800) {
                    scratch += static_cast<char>(0xC0 | (point >> 6));
                    scratch += static_cast<char>(0x80 | (point & 0x3F));
                } else if (point < 0x10000) {
                    scratch += static_cast<char>(0xE0 | (point >> 12));
                    scratch += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
                    scratch += static_cast<char>(0x80 | (point & 0x3F));
                } else {
                    scratch += static_cast<char>(0xF0 | (point >> 18));
                    scratch += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
                    scratch += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
                    scratch += static_cast<char>(0x80 | (point & 0x3F));
                }
                break;
            }
            // A quote, backslash or slash stands for itself.
            default:
                scratch += c;
                break;
        }
    }
    return scratch;
}

// Returns false on malformed UTF-8. By then out already holds the opening quote and perhaps part
// of the text, so the caller must discard it.
bool AppendString(std::string& out, std::string_view text) {
    out += '"';
    // Start of the run not yet copied. Bytes that need no escape are appended in whole runs, just
    // before an escape or at the end.
    std::size_t plain = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const Byte c = static_cast<Byte>(text[at]);
        if (c >= 0x80) {
            const Byte* p = reinterpret_cast<const Byte*>(text.data()) + at;
            const Byte* const start = p;
            if (!Utf8(p, reinterpret_cast<const Byte*>(text.data()) + text.size())) return false;
            // One less than the sequence length, since the loop adds the last step.
            at += static_cast<std::size_t>(p - start) - 1;
            continue;
        }
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text.data() + plain, at - plain);
        plain = at + 1;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default: {
                const char digits[] = "0123456789abcdef";
                const char escape[] = {'\\', 'u', '0', '0', digits[c >> 4], digits[c & 15]};
                out.append(escape, sizeof escape);
            }
        }
    }
    out.append(text.data() + plain, text.size() - plain);
    out += '"';
    return true;
}

void AppendNumber(std::string& out, std::int64_t number) {
    // The longest 64-bit value takes 20 characters with its sign, so to_chars cannot run out of
    // room.
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, number);
    out.append(digits, end.ptr);
}

// The key is copied without escaping, so it must contain no quote, backslash or control character.
void AppendKey(std::string& out, std::string_view key) {
    out += '"';
    out.append(key);
    out += "\":";
}

}  // namespace hand
