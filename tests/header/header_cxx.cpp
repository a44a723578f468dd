// The public header compiles alone as C++17, twice in a row, and declares
// each function with the type of its row of the export list.
#include "NxAccountSdk.h"
#include "export_list.h"

// No standard header here: the public header must stand alone.
template <typename A, typename B>
struct Same {
    static constexpr bool value = false;
};
template <typename A>
struct Same<A, A> {
    static constexpr bool value = true;
};

#define NX_EXPECT_TYPE(function, type) static_assert(Same<decltype(function), type>::value, #function)

static_assert(Same<NotifyFunction, void (*)(int, const char*, const char*)>::value, "NotifyFunction");

// Each export with the parameters of its row of the export list.
#define NX_EXPECT_EXPORT(name, params, ...) NX_EXPECT_TYPE(name, int params);
NX_EXPORT_LIST(NX_EXPECT_EXPORT)

// A second time: the include guard holds.
#include "NxAccountSdk.h"
