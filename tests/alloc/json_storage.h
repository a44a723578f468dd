// Forced into every source file of the allocation-failure binary, which
// builds the library's sources itself for that.
//
// The JSON library allocates inside its destructor: destroying an array or an
// object that has members moves them into a std::vector<json> allocated
// there. When that allocation fails, std::bad_alloc leaves a destructor and
// the process ends (std::terminate), whatever the code around it does. The
// test therefore leaves the element storage of JSON values alone:
// std::allocator<nlohmann::json>, which that vector and every JSON array use,
// allocates exempt from failure here. Every other allocation still fails.
#ifndef NX_TESTS_JSON_STORAGE_H
#define NX_TESTS_JSON_STORAGE_H

#include <cstddef>
#include <new>
#include <nlohmann/json_fwd.hpp>
#include <type_traits>
#include <utility>

#include "allocation_hooks.h"

namespace std {

template <>
class allocator<nlohmann::json> {
public:
    using value_type = nlohmann::json;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using propagate_on_container_move_assignment = std::true_type;
    using is_always_equal = std::true_type;
    template <typename Other>
    struct rebind {
        using other = allocator<Other>;
    };

    allocator() noexcept = default;
    allocator(const allocator&) noexcept = default;
    template <typename Other>
    allocator(const allocator<Other>&) noexcept {}
    allocator& operator=(const allocator&) noexcept = default;

    // Defined below, once the element type is complete.
    value_type* allocate(std::size_t count);
    void deallocate(value_type* memory, std::size_t) noexcept { ::operator delete(memory); }

    template <typename Object, typename... Args>
    void construct(Object* place, Args&&... args) {
        ::new (static_cast<void*>(place)) Object(std::forward<Args>(args)...);
    }
    template <typename Object>
    void destroy(Object* place) {
        place->~Object();
    }
    size_type max_size() const noexcept;

    friend bool operator==(const allocator&, const allocator&) noexcept { return true; }
    friend bool operator!=(const allocator&, const allocator&) noexcept { return false; }
};

}  // namespace std

#include <nlohmann/json.hpp>

inline nlohmann::json* std::allocator<nlohmann::json>::allocate(std::size_t count) {
    alloc::Exempt storage;
    return static_cast<value_type*>(::operator new(count * sizeof(value_type)));
}

inline std::size_t std::allocator<nlohmann::json>::max_size() const noexcept {
    return static_cast<std::size_t>(-1) / sizeof(value_type);
}

#endif  // NX_TESTS_JSON_STORAGE_H
