// The one UTF-8 rule of the JSON reader and writer: a string's bytes are
// well-formed UTF-8 of Unicode scalar values, so no overlong form, no
// surrogate half and nothing beyond U+10FFFF. The reader refuses a text that
// breaks it, the writer a string.
#ifndef NX_JSON_UTF8_H
#define NX_JSON_UTF8_H

#include <cstddef>

namespace nx::json {

// What a lead byte says of its sequence: its length in bytes (0 when the
// byte cannot begin one) and the range of the byte after it. The second
// byte's range is what refuses overlong forms, surrogates and values beyond
// U+10FFFF; every later byte is a plain continuation byte.
struct Utf8Lead {
    std::size_t length;
    unsigned char secondLow;
    unsigned char secondHigh;
};

constexpr Utf8Lead Utf8LeadOf(unsigned char lead) {
    if (lead < 0x80) return {1, 0, 0};
    if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
    if (lead == 0xE0) return {3, 0xA0, 0xBF};
    if (lead == 0xED) return {3, 0x80, 0x9F};
    if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
    if (lead == 0xF0) return {4, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
    if (lead == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

constexpr bool IsUtf8Continuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

// The length of the valid sequence that begins at p, p before end: 1 for an
// ASCII byte, 0 when the bytes there are no valid sequence (a sequence cut
// off by end among them).
inline std::size_t Utf8SequenceLength(const unsigned char* p, const unsigned char* end) {
    const Utf8Lead lead = Utf8LeadOf(*p);
    if (lead.length <= 1) return lead.length;
    if (static_cast<std::size_t>(end - p) < lead.length) return 0;
    if (p[1] < lead.secondLow || p[1] > lead.secondHigh) return 0;
    for (std::size_t at = 2; at < lead.length; ++at) {
        if (!IsUtf8Continuation(p[at])) return 0;
    }
    return lead.length;
}

}  // namespace nx::json

#endif  // NX_JSON_UTF8_H
