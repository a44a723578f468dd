#include "json/json_write.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <vector>

#include "json/json_double.h"
#include "json/json_walk.h"
#include "json/utf8.h"

namespace nx::json {
namespace {

using Byte = unsigned char;

// The internal writers put the text into any Out with std::string's +=,
// append(text, size), append(first, last), size() and resize(): a string, or
// any other CompactSink (SinkOut).
template <typename Out>
void AppendControl(Out& out, Byte c) {
    switch (c) {
        case '"':
            out += "\\\"";
            return;
        case '\\':
            out += "\\\\";
            return;
        case '\b':
            out += "\\b";
            return;
        case '\f':
            out += "\\f";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        default: {
            static constexpr char kDigits[] = "0123456789abcdef";
            const char escape[] = {'\\', 'u', '0', '0', kDigits[c >> 4], kDigits[c & 15]};
            out.append(escape, sizeof escape);
        }
    }
}

bool NeedsEscape(Byte c) { return c < 0x20 || c == '"' || c == '\\'; }

template <typename Out>
void AppendNumber(Out& out, const JsonValue& value) {
    const JsonNumber number = ReadNumber(value);
    char digits[64];
    char* end = digits;
    switch (number.type) {
        case JsonType::Integer:
            end = std::to_chars(digits, digits + sizeof digits, number.integer).ptr;
            break;
        case JsonType::Unsigned:
            end = std::to_chars(digits, digits + sizeof digits, number.unsigned_).ptr;
            break;
        default:
            end = WriteJsonDouble(digits, number.floating);
            break;
    }
    out.append(digits, end);
}

template <typename Out>
bool AppendEscapedInto(Out& out, std::string_view text);

// A checked string in compact form: as written unless it holds escapes, which
// are decoded and written again in the library's form.
template <typename Out>
void AppendCheckedString(Out& out, const JsonValue& value) {
    const std::string_view raw = value.Raw();
    if (raw.find('\\') == std::string_view::npos) {
        out.append(raw);
        return;
    }
    const std::string text = Decode(raw.substr(1, raw.size() - 2));
    AppendEscapedInto(out, text);
}

// A key to compare members by: the name as written, or decoded when it holds
// an escape.
struct SortKey {
    std::string_view name;
    std::string decoded;
    std::size_t index;
};

template <typename Out>
void AppendCompactObject(Out& out, const JsonValue& object);

template <typename Out>
bool AppendEscapedInto(Out& out, std::string_view text) {
    out += '"';
    const Byte* const first = reinterpret_cast<const Byte*>(text.data());
    const Byte* const end = first + text.size();
    const Byte* plain = first;
    for (const Byte* p = first; p != end;) {
        const Byte c = *p;
        if (c >= 0x80) {
            const std::size_t length = Utf8SequenceLength(p, end);
            if (length == 0) return false;
            p += length;
            continue;
        }
        if (!NeedsEscape(c)) {
            ++p;
            continue;
        }
        out.append(reinterpret_cast<const char*>(plain), static_cast<std::size_t>(p - plain));
        AppendControl(out, c);
        plain = ++p;
    }
    out.append(reinterpret_cast<const char*>(plain), static_cast<std::size_t>(end - plain));
    out += '"';
    return true;
}

template <typename Out>
void AppendCompactInto(Out& out, const JsonValue& value) {
    switch (value.Raw()[0]) {
        case '"':
            AppendCheckedString(out, value);
            return;
        case '{':
            AppendCompactObject(out, value);
            return;
        case '[': {
            out += '[';
            bool first = true;
            JsonReader::EachElement(value, [&](const JsonValue& element) {
                if (!first) out += ',';
                first = false;
                AppendCompactInto(out, element);
            });
            out += ']';
            return;
        }
        case 't':
        case 'f':
        case 'n':
            out.append(value.Raw());
            return;
        default:
            AppendNumber(out, value);
            return;
    }
}

}  // namespace

bool AppendEscaped(std::string& out, std::string_view text) { return AppendEscapedInto(out, text); }

void AppendCompact(std::string& out, const JsonValue& value) { AppendCompactInto(out, value); }

std::string DumpParsed(const JsonValue& value) {
    std::string out;
    // Its compact form is seldom longer than the text read.
    out.reserve(value.Raw().size());
    AppendCompact(out, value);
    return out;
}

std::string DumpParsed(const JsonObject::Member& member) {
    if (member.compact) return std::string(member.value.Raw());
    return DumpParsed(member.value);
}

namespace {

// The members of an object that is not in order, sorted by name, a name given
// twice by its last occurrence.
std::vector<SortKey> SortedMembers(const std::vector<JsonObject::Member>& members) {
    std::vector<SortKey> keys;
    keys.reserve(members.size());
    for (std::size_t index = 0; index < members.size(); ++index) {
        const JsonObject::Member& member = members[index];
        SortKey key{member.key, std::string(), index};
        if (member.escaped) key.decoded = KeyText(member);
        keys.push_back(std::move(key));
    }
    const auto name = [](const SortKey& key) {
        return key.decoded.empty() && key.name.find('\\') == std::string_view::npos
                   ? key.name
                   : std::string_view(key.decoded);
    };
    std::stable_sort(keys.begin(), keys.end(),
                     [&](const SortKey& a, const SortKey& b) { return name(a) < name(b); });
    // Of equal names, the last occurrence stays.
    std::vector<SortKey> unique;
    unique.reserve(keys.size());
    for (std::size_t at = 0; at < keys.size(); ++at) {
        if (at + 1 < keys.size() && name(keys[at]) == name(keys[at + 1])) continue;
        unique.push_back(std::move(keys[at]));
    }
    return unique;
}

template <typename Out>
void AppendKey(Out& out, const JsonObject::Member& member) {
    if (!member.escaped) {
        out += '"';
        out.append(member.key);
        out += "\":";
        return;
    }
    AppendEscapedInto(out, KeyText(member));
    out += ':';
}

// The members of a checked object, in order. A vector, not a JsonObject, so
// that each level of a deeply nested value takes little of the stack.
std::vector<JsonObject::Member> MembersOf(const JsonValue& object) {
    std::vector<JsonObject::Member> members;
    JsonReader::EachMember(object, [&](const JsonObject::Member& member) { members.push_back(member); });
    return members;
}

// Calls visit(member) for each member of a checked object in ascending order
// of names, a name given twice by its last occurrence. Members whose names
// come in ascending order, none twice and none with an escape, as in every
// text the library writes, are visited as they are read, with no list of
// them. Should one come out of order, undo() takes back what was done with
// them so far, and they are visited again from a sorted list.
template <typename Visit, typename Undo>
void EachInOrder(const JsonValue& object, Visit&& visit, Undo&& undo) {
    bool ordered = true;
    bool first = true;
    std::string_view previous;
    JsonReader::EachMember(object, [&](const JsonObject::Member& member) {
        if (!ordered) return;
        if (member.escaped || (!first && !(previous < member.key))) {
            ordered = false;
            return;
        }
        previous = member.key;
        first = false;
        visit(member);
    });
    if (ordered) return;
    undo();
    const std::vector<JsonObject::Member> members = MembersOf(object);
    for (const SortKey& key : SortedMembers(members)) visit(members[key.index]);
}

template <typename Out>
void AppendCompactObject(Out& out, const JsonValue& object) {
    out += '{';
    const std::size_t start = out.size();
    bool first = true;
    EachInOrder(
        object,
        [&](const JsonObject::Member& member) {
            if (!first) out += ',';
            first = false;
            AppendKey(out, member);
            AppendCompactInto(out, member.value);
        },
        [&] {
            out.resize(start);
            first = true;
        });
    out += '}';
}

// Writes into a CompactSink, through the interface the writers take.
class SinkOut {
public:
    explicit SinkOut(CompactSink& sink) : sink_(sink) {}
    void operator+=(char c) { sink_.Append(std::string_view(&c, 1)); }
    void operator+=(const char* text) { sink_.Append(text); }
    void append(std::string_view text) { sink_.Append(text); }
    void append(const char* text, std::size_t size) { sink_.Append(std::string_view(text, size)); }
    void append(const char* first, const char* last) {
        sink_.Append(std::string_view(first, static_cast<std::size_t>(last - first)));
    }
    std::size_t size() const { return sink_.Size(); }
    void resize(std::size_t size) { sink_.Truncate(size); }

private:
    CompactSink& sink_;
};

}  // namespace

void AppendCompact(CompactSink& sink, const JsonValue& value) {
    SinkOut out(sink);
    AppendCompactInto(out, value);
}

template <typename Out>
bool JsonMember::AppendTo(Out& out) const {
    out += '"';
    out.append(key_);
    out += "\":";
    switch (kind_) {
        case Kind::Number: {
            char digits[24];
            out.append(digits, std::to_chars(digits, digits + sizeof digits, number_).ptr);
            return true;
        }
        case Kind::Text:
            return AppendEscapedInto(out, text_);
        case Kind::Value:
            if (value_ == nullptr) {
                out += "null";
            } else {
                AppendCompactInto(out, *value_);
            }
            return true;
    }
    return true;
}

bool JsonMember::Append(std::string& out) const { return AppendTo(out); }

bool JsonMember::Append(CompactSink& sink) const {
    SinkOut out(sink);
    return AppendTo(out);
}

namespace {

// The object written through out; the library's members go to target, the
// string or sink behind out.
template <typename Out, typename Target>
bool AppendObjectInto(Out& out, Target& target, const JsonMember* first, const JsonMember* last,
                      const JsonValue* base) {
    for (const JsonMember* member = first; member + 1 < last; ++member) {
        assert(member->Key() < member[1].Key() && "members must come in ascending order");
    }
    out += '{';
    bool sound = true;
    bool empty = true;
    const auto comma = [&] {
        if (!empty) out += ',';
        empty = false;
    };
    std::size_t next = 0;
    std::string decoded;
    const auto merge = [&](const JsonObject::Member& member) {
        std::string_view name = member.key;
        if (member.escaped) {
            decoded = KeyText(member);
            name = decoded;
        }
        while (first + next != last && first[next].Key() < name) {
            comma();
            sound = first[next++].Append(target) && sound;
        }
        if (first + next != last && first[next].Key() == name) return;
        comma();
        AppendKey(out, member);
        AppendCompactInto(out, member.value);
    };
    const std::size_t start = out.size();
    const auto undo = [&] {
        out.resize(start);
        sound = true;
        empty = true;
        next = 0;
    };
    if (base != nullptr && base->IsObject()) EachInOrder(*base, merge, undo);
    for (; first + next != last; ++next) {
        comma();
        sound = first[next].Append(target) && sound;
    }
    out += '}';
    return sound;
}

}  // namespace

bool AppendObject(std::string& out, const JsonMember* first, const JsonMember* last, const JsonValue* base) {
    return AppendObjectInto(out, out, first, last, base);
}

bool AppendObject(CompactSink& sink, const JsonMember* first, const JsonMember* last, const JsonValue* base) {
    SinkOut out(sink);
    return AppendObjectInto(out, sink, first, last, base);
}

std::optional<std::string> WriteObject(std::initializer_list<JsonMember> members, const JsonValue* base) {
    std::string out;
    if (!AppendObject(out, members.begin(), members.end(), base)) return std::nullopt;
    return out;
}

}  // namespace nx::json
