// A value built from the events of nlohmann's SAX parser, as its own parser
// builds it: a member named twice keeps its last value. Arrays and objects
// nested deeper than kMaxJsonNesting stop the parse, so the depth is checked
// in the same pass. Lets a reader build only the parts of a text that it
// keeps, in the one pass over the text.
#ifndef NX_TESTS_REFERENCE_JSON_BUILDER_H
#define NX_TESTS_REFERENCE_JSON_BUILDER_H

#include <array>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "support/reference_json.h"

namespace reference {

class JsonBuilder {
public:
    // The events of one value, which becomes root.
    explicit JsonBuilder(Json& root) : root_(root) {}

    bool null() { return Add(nullptr) != nullptr; }
    bool boolean(bool value) { return Add(value) != nullptr; }
    bool number_integer(Json::number_integer_t value) { return Add(value) != nullptr; }
    bool number_unsigned(Json::number_unsigned_t value) { return Add(value) != nullptr; }
    bool number_float(Json::number_float_t value, const std::string&) { return Add(value) != nullptr; }
    bool string(std::string& value) { return Add(value) != nullptr; }
    bool binary(Json::binary_t& value) { return Add(std::move(value)) != nullptr; }
    bool start_object(std::size_t) { return Open(Json::value_t::object); }
    bool start_array(std::size_t) { return Open(Json::value_t::array); }
    bool key(std::string& name) {
        member_ = &Innermost().get_ref<Json::object_t&>()[name];
        return true;
    }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }
    template <typename Exception>
    bool parse_error(std::size_t, const std::string&, const Exception&) {
        return false;
    }

private:
    // Where the next value goes: the root, the member just named, or the end
    // of the array being filled.
    template <typename Value>
    Json* Add(Value&& value) {
        if (depth_ == 0) {
            root_ = Json(std::forward<Value>(value));
            return &root_;
        }
        Json& container = Innermost();
        if (container.is_array()) {
            Json::array_t& array = container.get_ref<Json::array_t&>();
            array.emplace_back(std::forward<Value>(value));
            return &array.back();
        }
        *member_ = Json(std::forward<Value>(value));
        return member_;
    }
    bool Open(Json::value_t type) {
        if (depth_ >= static_cast<std::size_t>(kMaxJsonNesting)) return false;
        Json* container = Add(type);
        if (depth_ < near_.size()) {
            near_[depth_] = container;
        } else {
            far_.push_back(container);
        }
        ++depth_;
        return true;
    }
    bool Close() {
        --depth_;
        if (depth_ >= near_.size()) far_.pop_back();
        return true;
    }
    Json& Innermost() const { return *(depth_ <= near_.size() ? near_[depth_ - 1] : far_.back()); }

    Json& root_;
    // The arrays and objects not yet closed, outermost first: the first
    // levels in place, deeper ones on the heap, so that a usual text costs no
    // allocation for them.
    std::array<Json*, 32> near_{};
    std::vector<Json*> far_;
    std::size_t depth_ = 0;
    Json* member_ = nullptr;
};

}  // namespace reference

#endif  // NX_TESTS_REFERENCE_JSON_BUILDER_H
