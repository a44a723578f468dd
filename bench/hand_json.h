// The hand-written path's JSON, written for the benchmark from the rules the
// library documents rather than from its code: a recursive scanner that checks
// a text in one pass (one value, nesting at most 512 levels, strings of valid
// UTF-8 with paired surrogate escapes, finite numbers, a leading byte order
// mark allowed, a zero byte behind the value ending the text) and hands on the
// members of the objects asked for as it passes them; a record of those
// members to look them up in; and an appender that escapes as the library's
// serialisation does. Keys are compared as written, which the benchmark's
// texts allow.
#ifndef NX_BENCH_HAND_JSON_H
#define NX_BENCH_HAND_JSON_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace hand {

struct Member {
    std::string_view key;    // as written, without quotes
    std::string_view value;  // its bytes, without white space around
    const char* object;      // the opening brace of the object that holds it
};

using MemberSink = void (*)(void* context, const Member& member);

// One pass over text: true when it is one JSON value by the library's rules.
// Each member of an object nested at most levels deep (the root object is at
// level 1) goes to sink as its value ends, so an inner object's members come
// before the member that holds it. root, when given, is set to the root
// value's bytes.
bool Scan(std::string_view text, int levels, MemberSink sink, void* context,
          std::string_view* root = nullptr);

template <typename Visit>
bool Scan(std::string_view text, int levels, Visit& visit) {
    return Scan(
        text, levels, [](void* context, const Member& member) { (*static_cast<Visit*>(context))(member); },
        &visit);
}

inline bool Valid(std::string_view text) { return Scan(text, 0, nullptr, nullptr); }

// The members of a text's objects up to levels deep, kept by one scan.
class Record {
public:
    Record(std::string_view text, int levels);

    bool Valid() const { return valid_; }
    // The root value; empty when the text is not valid.
    std::string_view Root() const { return root_; }
    // The value of the last member named key of object, a value this record
    // gave (Root() or Find()'s); empty when there is none.
    std::string_view Find(std::string_view object, std::string_view key) const;
    // Calls visit(member) for each member of object, in order.
    template <typename Visit>
    void EachMember(std::string_view object, Visit&& visit) const;

    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;

private:
    static void Keep(void* record, const Member& member);
    const Member& At(std::size_t index) const {
        return index < near_.size() ? near_[index] : far_[index - near_.size()];
    }
    static bool IsObject(std::string_view value) { return !value.empty() && value[0] == '{'; }

    // The first members in place, so that a usual text costs no allocation.
    std::array<Member, 24> near_{};
    std::vector<Member> far_;
    std::size_t size_ = 0;
    std::string_view root_;
    bool valid_ = false;
};

template <typename Visit>
void Record::EachMember(std::string_view object, Visit&& visit) const {
    if (!IsObject(object)) return;
    for (std::size_t index = 0; index < size_; ++index) {
        if (At(index).object == object.data()) visit(At(index));
    }
}

// The content of a string value without its quotes; escapes are decoded into
// scratch when there are any. Empty for a value that is no string.
std::string_view Text(std::string_view value, std::string& scratch);

// Escaped, in quotes; false when the text is not valid UTF-8.
bool AppendString(std::string& out, std::string_view text);
void AppendNumber(std::string& out, std::int64_t number);
void AppendKey(std::string& out, std::string_view key);  // "key":  (plain keys)

}  // namespace hand

#endif  // NX_BENCH_HAND_JSON_H
