// The C++ wrapper compiles alone as C++17, twice in a row, with every part of
// it instantiated: the enums match the C constants, and the wrapper's members
// keep the exports' argument forms.
// clang-format off
#include "NxAccountSdk.hpp"
#include "NxAccountSdk.hpp"
// clang-format on

#include <sstream>
#include <string>
#include <type_traits>

// The exports return plain int, so an int underlying type lets any code be cast to the enum and
// back without loss, even one that has no name.
static_assert(std::is_same<std::underlying_type_t<nxaccount::Result>, int>::value, "");
static_assert(std::is_same<std::underlying_type_t<nxaccount::NotifyType>, int>::value, "");
static_assert(static_cast<int>(nxaccount::Result::ErrResponse) == SDK_ERR_RESPONSE, "");
static_assert(static_cast<int>(nxaccount::Result::AcctLoggingInNotFit) == SDK_ACCT_LOGGING_IN_NOT_FIT, "");
static_assert(static_cast<int>(nxaccount::NotifyType::SignInError) == NOTIFY_SIGN_IN_ERROR, "");
static_assert(static_cast<int>(nxaccount::NotifyType::AuthCodeState4) == NOTIFY_AUTH_CODE_STATE_4, "");
// An Sdk object can be neither copied nor moved, so code that shares one passes a reference, as
// the function below does.
static_assert(!std::is_copy_constructible<nxaccount::Sdk>::value, "");
static_assert(!std::is_move_constructible<nxaccount::Sdk>::value, "");
// Construction without the throw_on_failure tag must not throw; a failed start is then read from
// InitResult.
static_assert(std::is_nothrow_default_constructible<nxaccount::Sdk>::value, "");
static_assert(std::is_nothrow_constructible<nxaccount::Sdk, nxaccount::NotifyHandler>::value, "");
// A handler must not turn into an Sdk by implicit conversion, for example when passed as an
// argument.
static_assert(!std::is_convertible<nxaccount::NotifyHandler, nxaccount::Sdk>::value, "explicit");
// Both conversions are needed for calls below that mix literals and std::string.
static_assert(std::is_convertible<const char*, nxaccount::TextArg>::value, "");
static_assert(std::is_convertible<std::string, nxaccount::TextArg>::value, "");
static_assert(std::is_base_of<std::runtime_error, nxaccount::Error>::value, "");

// Declared first because some compilers can warn about an external function defined without a
// declaration.
void nx_header_hpp_uses(nxaccount::Sdk& sdk);

void nx_header_hpp_uses(nxaccount::Sdk& sdk) {
    int calls = 0;
    // Captures a local by reference, so the handler must not be called once this function has
    // returned.
    sdk.OnNotify([&calls](nxaccount::NotifyType type, const char* data, const char* data2) {
        calls += static_cast<int>(type) + (data != nullptr) + (data2 != nullptr);
    });
    const std::string appId = "app";
    std::string domain;
    char buffer[16];
    // Collecting the calls in one array also checks that each returns Result. GetOAuthDomain
    // appears in both its forms, buffer with size and std::string, and null stands in for some of
    // the texts.
    const nxaccount::Result results[] = {
        sdk.InitResult(),
        sdk.ServiceStatus(),
        sdk.SignIn(appId, "scope"),
        sdk.AccountPickerSignIn("app", "scope", "{}"),
        sdk.SilentSignIn(nullptr, appId, nullptr),
        sdk.IsAccountLoggedIn(),
        sdk.HasAccountChanged("user1"),
        sdk.GetOAuthDomain(buffer, static_cast<int>(sizeof buffer)),
        sdk.GetOAuthDomain(domain),
        sdk.IsSupportAccount("DE"),
        sdk.OpenAccountCenter(),
        sdk.OpenAccountCenterEx(nullptr),
        sdk.OpenRealNameInfo(appId, "source"),
        sdk.OpenOOBELogin(),
        sdk.VerifyPassword(0),
        sdk.OpenChildGrowUp(),
        sdk.SetLogoutEnable("{}"),
        nxaccount::SetNotifyHandler(nullptr),
    };
    // Using every result keeps the array from being reported as unused and covers to_string for
    // both enums.
    for (nxaccount::Result result : results) calls += static_cast<int>(nxaccount::to_string(result).size());
    calls += static_cast<int>(nxaccount::to_string(nxaccount::NotifyType::SignedIn).size());
    nxaccount::ClearNotifyHandler();
    // Covers the test of an Sdk as a condition and the making of an Error from a Result.
    if (calls == 0 && !sdk) throw nxaccount::Error(nxaccount::Result::ErrInit);
    // With the two below, this covers the constructors that take the tag, a handler, or both.
    nxaccount::Sdk throwing(nxaccount::throw_on_failure);
    nxaccount::Sdk handled([](nxaccount::NotifyType, const char*, const char*) {});
    nxaccount::Sdk handledThrowing([](nxaccount::NotifyType, const char*, const char*) {},
                                   nxaccount::throw_on_failure);
    std::ostringstream out;
    out << handled.InitResult() << nxaccount::NotifyType::SignedIn;
    // PrintTo with a stream pointer is the form GoogleTest looks for when it prints a value.
    nxaccount::PrintTo(handledThrowing.InitResult(), &out);
}
