// Whether a checked array or object is written in its compact form, as the
// check passes it: the reader's record of a member says so, so that the
// writer can hand the member's text on as it is.
#ifndef NX_JSON_COMPACT_WATCH_H
#define NX_JSON_COMPACT_WATCH_H

#include <array>
#include <cstddef>
#include <string_view>

namespace nx::json {

// Follows one array or object through a check and tells whether its text has
// the layout of its compact form (json/json_write.h): no white space, and
// members in ascending order of their names, none named twice and none with
// an escape in its name. The check reports where each key and value starts
// and ends; in the compact form each comes right behind the one byte (a
// bracket, a colon, a comma) after the one before it. Its strings and
// numbers the check judges itself (NotCompact).
class CompactWatch {
public:
    bool Watching() const { return watching_; }
    bool Compact() const { return compact_; }

    void Start(int depth, const unsigned char* p) {
        watching_ = true;
        compact_ = true;
        depth_ = depth;
        nextStart_ = nullptr;
        Open(depth, p);
    }
    void Key(int depth, const unsigned char* first, const unsigned char* last, bool escaped) {
        if (escaped || first != nextStart_) compact_ = false;
        const std::size_t level = static_cast<std::size_t>(depth - depth_);
        if (level >= kLevels) {
            compact_ = false;
        } else {
            // The name without its quotes, as the writer orders names.
            const std::string_view key(reinterpret_cast<const char*>(first) + 1,
                                       static_cast<std::size_t>(last - first) - 2);
            const std::string_view previous = previous_[level];
            if (previous.data() != nullptr && !(previous < key)) compact_ = false;
            previous_[level] = key;
        }
        nextStart_ = last + 1;
    }
    void ValueStart(int depth, const unsigned char* p) {
        if (p != nextStart_) compact_ = false;
        Open(depth, p);
    }
    // True when the watched value ends here.
    bool ValueEnd(int depth, const unsigned char* p) {
        if (nextEnd_ != nullptr && p != nextEnd_) compact_ = false;
        nextStart_ = p + 1;
        nextEnd_ = p + 1;
        if (depth != depth_) return false;
        watching_ = false;
        return true;
    }

private:
    // Objects nested deeper in the value are written anew.
    static constexpr std::size_t kLevels = 16;

    void Open(int depth, const unsigned char* p) {
        if (*p != '{' && *p != '[') {
            nextEnd_ = nullptr;
            return;
        }
        nextStart_ = p + 1;
        nextEnd_ = p + 2;  // when it is empty
        const std::size_t level = static_cast<std::size_t>(depth - depth_ + 1);
        if (level < kLevels) previous_[level] = std::string_view();
    }

    bool watching_ = false;
    bool compact_ = false;
    int depth_ = 0;
    const unsigned char* nextStart_ = nullptr;
    const unsigned char* nextEnd_ = nullptr;
    // The last name at each level, none (a null view) as an object opens.
    std::array<std::string_view, kLevels> previous_;
};

}  // namespace nx::json

#endif  // NX_JSON_COMPACT_WATCH_H
