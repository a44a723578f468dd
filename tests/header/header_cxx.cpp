// The public header compiles alone as C++17, twice in a row, and declares
// the exact function types an application expects.
#include "NxAccountSdk.h"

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

NX_EXPECT_TYPE(Init, int());
NX_EXPECT_TYPE(Uninit, int());
NX_EXPECT_TYPE(GetServiceStatus, int());
NX_EXPECT_TYPE(RegisterNotifyFunction, int(NotifyFunction));
NX_EXPECT_TYPE(SignIn, int(const char*, const char*, const char*));
NX_EXPECT_TYPE(AccountPickerSignIn, int(const char*, const char*, const char*));
NX_EXPECT_TYPE(SilentSignIn, int(const char*, const char*, const char*));
NX_EXPECT_TYPE(IsAccountLoggedIn, int());
NX_EXPECT_TYPE(HasAccountChanged, int(const char*));
NX_EXPECT_TYPE(GetOAuthDomain, int(char*, int));
NX_EXPECT_TYPE(IsSupportAccount, int(const char*));
NX_EXPECT_TYPE(OpenAccountCenter, int());
NX_EXPECT_TYPE(OpenAccountCenterEx, int(const char*));
NX_EXPECT_TYPE(OpenRealNameInfo, int(const char*, const char*));
NX_EXPECT_TYPE(OpenOOBELogin, int());
NX_EXPECT_TYPE(VerifyPassword, int(int));
NX_EXPECT_TYPE(OpenChildGrowUp, int());
NX_EXPECT_TYPE(SetLogoutEnable, int(const char*));

// A second time: the include guard holds.
#include "NxAccountSdk.h"
