#include "hand_json.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace hand {
namespace {

using Byte = unsigned char;

constexpr int kMaxNesting = 512;

// A UTF-8 lead byte's form: the bits that mark it (the rest carry the code
// point), the sequence's length and the least code point it may carry.
struct LeadForm {
    Byte mask;
    Byte marker;
    std::size_t length;
    char32_t least;
};
constexpr LeadForm kLeadForms[] = {{0xE0, 0xC0, 2, 0x80}, {0xF0, 0xE0, 3, 0x800}, {0xF8, 0xF0, 4, 0x10000}};

// The length of the valid UTF-8 sequence at p; 0 when the bytes are none
// (overlong, a surrogate, beyond U+10FFFF, or cut short).
std::size_t Utf8Length(const Byte* p, const Byte* end) {
    for (const LeadForm& form : kLeadForms) {
        if ((*p & form.mask) != form.marker) continue;
        if (static_cast<std::size_t>(end - p) < form.length) return 0;
        char32_t point = *p & static_cast<Byte>(~form.mask);
        for (std::size_t i = 1; i < form.length; ++i) {
            if ((p[i] & 0xC0) != 0x80) return 0;
            point = (point << 6) | (p[i] & 0x3F);
        }
        const bool surrogate = point >= 0xD800 && point <= 0xDFFF;
        return point < form.least || point > 0x10FFFF || surrogate ? 0 : form.length;
    }
    return 0;
}

// Four hex digits as a number, or -1.
long FourHex(const Byte* p) {
    long value = 0;
    for (int i = 0; i < 4; ++i) {
        const Byte c = p[i];
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') digit = (c | 0x20) - 'a' + 10;
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

bool IsHighSurrogate(long unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(long unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// A recursive descent over one text; each function starts at the first byte
// of what it reads and leaves p_ behind it.
class Scanner {
public:
    Scanner(std::string_view text, int levels, MemberSink sink, void* context)
        : p_(reinterpret_cast<const Byte*>(text.data())),
          end_(p_ + text.size()),
          levels_(sink == nullptr ? 0 : levels),
          sink_(sink),
          context_(context) {}

    bool Whole(std::string_view* root) {
        if (At(0xEF)) {
            if (end_ - p_ < 3 || p_[1] != 0xBB || p_[2] != 0xBF) return false;
            p_ += 3;
        }
        SkipSpace();
        const Byte* const first = p_;
        if (!Value(0)) return false;
        const Byte* const last = p_;
        SkipSpace();
        if (p_ != end_ && *p_ != '\0') return false;
        if (root != nullptr) *root = View(first, last);
        return true;
    }

private:
    bool At(Byte c) const { return p_ != end_ && *p_ == c; }
    bool Step() {
        ++p_;
        return true;
    }
    bool AtDigit() const { return p_ != end_ && *p_ >= '0' && *p_ <= '9'; }
    static std::string_view View(const Byte* first, const Byte* last) {
        return {reinterpret_cast<const char*>(first), static_cast<std::size_t>(last - first)};
    }
    void SkipSpace() {
        while (At(' ') || At('\t') || At('\n') || At('\r')) ++p_;
    }

    // depth: the arrays and objects around the value.
    bool Value(int depth) {
        if (p_ == end_) return false;
        switch (*p_) {
            case '{':
                return Object(depth + 1);
            case '[':
                return Array(depth + 1);
            case '"':
                return String();
            case 't':
                return Word("true");
            case 'f':
                return Word("false");
            case 'n':
                return Word("null");
            default:
                return Number();
        }
    }

    bool Object(int depth) {
        if (depth > kMaxNesting) return false;
        const char* const brace = reinterpret_cast<const char*>(p_++);
        SkipSpace();
        if (At('}')) return Step();
        for (;;) {
            const Byte* const keyQuote = p_;
            if (!At('"') || !String()) return false;
            const std::string_view key = View(keyQuote + 1, p_ - 1);
            SkipSpace();
            if (!At(':')) return false;
            ++p_;
            SkipSpace();
            const Byte* const valueStart = p_;
            if (!Value(depth)) return false;
            if (depth <= levels_) sink_(context_, {key, View(valueStart, p_), brace});
            SkipSpace();
            if (At('}')) return Step();
            if (!At(',')) return false;
            ++p_;
            SkipSpace();
        }
    }

    bool Array(int depth) {
        if (depth > kMaxNesting) return false;
        ++p_;
        SkipSpace();
        if (At(']')) return Step();
        for (;;) {
            if (!Value(depth)) return false;
            SkipSpace();
            if (At(']')) return Step();
            if (!At(',')) return false;
            ++p_;
            SkipSpace();
        }
    }

    bool String() {
        ++p_;
        while (p_ != end_) {
            const Byte c = *p_;
            if (c == '"') return Step();
            if (c < 0x20) return false;
            if (c == '\\') {
                if (!Escape()) return false;
            } else if (c >= 0x80) {
                const std::size_t length = Utf8Length(p_, end_);
                if (length == 0) return false;
                p_ += length;
            } else {
                ++p_;
            }
        }
        return false;
    }

    // From the backslash; a high surrogate must be followed by a low one.
    bool Escape() {
        if (end_ - p_ < 2) return false;
        const Byte kind = p_[1];
        p_ += 2;
        if (kind != 'u')
            return std::string_view("\"\\/bfnrt").find(static_cast<char>(kind)) != std::string_view::npos;
        const long unit = UnitEscape();
        if (IsLowSurrogate(unit)) return false;
        if (!IsHighSurrogate(unit)) return unit >= 0;
        if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
        p_ += 2;
        return IsLowSurrogate(UnitEscape());
    }

    // The four hex digits behind "\u"; -1 when there are none.
    long UnitEscape() {
        if (end_ - p_ < 4) return -1;
        const long unit = FourHex(p_);
        p_ += 4;
        return unit;
    }

    // JSON's number form; beyond what a double holds the text is refused.
    bool Number() {
        const Byte* const first = p_;
        if (At('-')) ++p_;
        if (!AtDigit()) return false;
        if (At('0')) {
            ++p_;
        } else {
            while (AtDigit()) ++p_;
        }
        const std::size_t wholeDigits = static_cast<std::size_t>(p_ - first) - (*first == '-');
        if (At('.')) {
            ++p_;
            if (!AtDigit()) return false;
            while (AtDigit()) ++p_;
        }
        bool exponent = false;
        if (At('e') || At('E')) {
            exponent = true;
            ++p_;
            if (At('+') || At('-')) ++p_;
            if (!AtDigit()) return false;
            while (AtDigit()) ++p_;
        }
        // Up to 308 digits before the point and no exponent: below 10^308.
        if (!exponent && wholeDigits <= 308) return true;
        // The benchmark runs in the C locale, whose strtod reads JSON's point.
        const std::string token(View(first, p_));
        return std::isfinite(std::strtod(token.c_str(), nullptr));
    }

    bool Word(std::string_view word) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() || View(p_, p_ + word.size()) != word)
            return false;
        p_ += word.size();
        return true;
    }

    const Byte* p_;
    const Byte* const end_;
    const int levels_;
    const MemberSink sink_;
    void* const context_;
};

void AppendUtf8(std::string& out, char32_t point) {
    if (point < 0x80) {
        out += static_cast<char>(point);
        return;
    }
    // The lead byte's marker and the number of continuation bytes.
    const int continuations = point < 0x800 ? 1 : point < 0x10000 ? 2 : 3;
    constexpr Byte kLeads[] = {0, 0xC0, 0xE0, 0xF0};
    out += static_cast<char>(kLeads[continuations] | (point >> (6 * continuations)));
    for (int shift = 6 * (continuations - 1); shift >= 0; shift -= 6)
        out += static_cast<char>(0x80 | ((point >> shift) & 0x3F));
}

}  // namespace

bool Scan(std::string_view text, int levels, MemberSink sink, void* context, std::string_view* root) {
    return Scanner(text, levels, sink, context).Whole(root);
}

Record::Record(std::string_view text, int levels) {
    valid_ = Scan(text, levels, &Record::Keep, this, &root_);
    if (!valid_) {
        size_ = 0;
        root_ = {};
    }
}

void Record::Keep(void* record, const Member& member) {
    Record& self = *static_cast<Record*>(record);
    if (self.size_ < self.near_.size()) {
        self.near_[self.size_] = member;
    } else {
        self.far_.push_back(member);
    }
    ++self.size_;
}

std::string_view Record::Find(std::string_view object, std::string_view key) const {
    if (!IsObject(object)) return {};
    for (std::size_t index = size_; index-- > 0;) {
        const Member& member = At(index);
        if (member.object == object.data() && member.key == key) return member.value;
    }
    return {};
}

std::string_view Text(std::string_view value, std::string& scratch) {
    if (value.size() < 2 || value[0] != '"') return {};
    const std::string_view inner = value.substr(1, value.size() - 2);
    if (inner.find('\\') == std::string_view::npos) return inner;
    scratch.clear();
    const Byte* p = reinterpret_cast<const Byte*>(inner.data());
    const Byte* const end = p + inner.size();
    while (p != end) {
        if (*p != '\\') {
            scratch += static_cast<char>(*p++);
            continue;
        }
        const Byte kind = p[1];
        p += 2;
        constexpr std::string_view kNamed = "b\bf\fn\nr\rt\t";
        const std::size_t named = kNamed.find(static_cast<char>(kind));
        if (kind != 'u') {
            scratch += named == std::string_view::npos ? static_cast<char>(kind) : kNamed[named + 1];
            continue;
        }
        char32_t point = static_cast<char32_t>(FourHex(p));
        p += 4;
        if (IsHighSurrogate(static_cast<long>(point))) {
            const char32_t low = static_cast<char32_t>(FourHex(p + 2));
            p += 6;
            point = 0x10000 + ((point & 0x3FF) << 10) + (low & 0x3FF);
        }
        AppendUtf8(scratch, point);
    }
    return scratch;
}

bool AppendString(std::string& out, std::string_view text) {
    out += '"';
    const Byte* const begin = reinterpret_cast<const Byte*>(text.data());
    const Byte* const end = begin + text.size();
    const Byte* plain = begin;
    for (const Byte* p = begin; p != end;) {
        const Byte c = *p;
        if (c >= 0x80) {
            const std::size_t length = Utf8Length(p, end);
            if (length == 0) return false;
            p += length;
            continue;
        }
        if (c >= 0x20 && c != '"' && c != '\\') {
            ++p;
            continue;
        }
        out.append(reinterpret_cast<const char*>(plain), static_cast<std::size_t>(p - plain));
        plain = ++p;
        constexpr std::string_view kShort = "\"\"\\\\\bb\ff\nn\rr\tt";
        const std::size_t named = kShort.find(static_cast<char>(c));
        if (named != std::string_view::npos && named % 2 == 0) {
            out += '\\';
            out += kShort[named + 1];
            continue;
        }
        static constexpr char kHex[] = "0123456789abcdef";
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    out.append(reinterpret_cast<const char*>(plain), static_cast<std::size_t>(end - plain));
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
