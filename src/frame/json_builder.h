// A value built from the events of nlohmann's SAX parser, as its own parser
// builds it: a member named twice keeps its last value. Lets a reader build
// only the parts of a text that it keeps, in the one pass over the text.
#ifndef NX_FRAME_JSON_BUILDER_H
#define NX_FRAME_JSON_BUILDER_H

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "frame/json_text.h"

namespace nx {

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
        member_ = &(*open_.back())[name];
        return true;
    }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }

private:
    // Where the next value goes: the root, the member just named, or the end
    // of the array being filled.
    template <typename Value>
    Json* Add(Value&& value) {
        if (open_.empty()) {
            root_ = Json(std::forward<Value>(value));
            return &root_;
        }
        Json& container = *open_.back();
        if (container.is_array()) {
            container.emplace_back(std::forward<Value>(value));
            return &container.back();
        }
        *member_ = Json(std::forward<Value>(value));
        return member_;
    }
    bool Open(Json::value_t type) {
        open_.push_back(Add(type));
        return true;
    }
    bool Close() {
        open_.pop_back();
        return true;
    }

    Json& root_;
    std::vector<Json*> open_;  // the arrays and objects not yet closed
    Json* member_ = nullptr;
};

}  // namespace nx

#endif  // NX_FRAME_JSON_BUILDER_H
