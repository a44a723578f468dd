// Every export of the library, one row each: the log name its "enter" line
// carries, its start rule and whether it logs "exit" after its body. The
// rules that differ between exports are read here side by side; the work is
// below, in the bodies. Each row runs under the export guard (Guarded), so
// nothing leaves an export as an exception (SDK_ERR_INTERNAL instead).
#include "NxAccountSdk.h"
#include "api/lifecycle.h"
#include "frame/context.h"
#include "frame/guard.h"
#include "frame/log.h"
#include "frame/log_sites.h"
#include "frame/notify.h"
#include "operations/operations.h"

namespace {

enum class Start {
    OnDemand,          // starts the library unless it runs; a failed start's result is returned
    OnDemandOrFailed,  // the same, but a failed start returns SDK_ERR_FAILED
    NeverOrFailed,     // never starts it: SDK_ERR_FAILED unless it runs
    InBody,            // the body is the start or the stop, or starts it after its own checks
    Never,             // needs no running library
};

enum class Exit {
    AfterBody,  // "exit" once the body has returned, whatever its result
    InBody,     // the body logs "exit" where it ends normally
};

struct ExportRule {
    const char* logName;  // nullptr: the export logs no "enter"
    Start start;
    Exit exit;
};

// SDK_OK when the body may run; otherwise the export's result. InitSdk
// returns at once while the library runs.
int StartResult(Start start) {
    switch (start) {
        case Start::OnDemand:
            return InitSdk();
        case Start::OnDemandOrFailed:
            return InitSdk() == SDK_OK ? SDK_OK : SDK_ERR_FAILED;
        case Start::NeverOrFailed:
            return nx::TheContext().IsRunning() ? SDK_OK : SDK_ERR_FAILED;
        case Start::InBody:
        case Start::Never:
            break;
    }
    return SDK_OK;
}

// The row of one export under the export guard: any exception is SDK_ERR_INTERNAL.
template <typename Body>
int Guarded(const ExportRule& rule, Body&& body) noexcept {
    return nx::GuardedCall([&]() -> int {
        if (rule.logName != nullptr) NX_LOGI(rule.logName, "enter");
        const int started = StartResult(rule.start);
        if (started != SDK_OK) return started;
        const int result = body();
        if (rule.exit == Exit::AfterBody) NX_LOGI(rule.logName, "exit");
        return result;
    });
}

using nx::operations::SignInKind;

}  // namespace

extern "C" {

NXACCOUNT_API int Init(void) {
    return Guarded({nx::site::kInit, Start::InBody, Exit::InBody}, [] { return InitSdk(); });
}
NXACCOUNT_API int Uninit(void) {
    return Guarded({nx::site::kUninit, Start::InBody, Exit::InBody}, [] { return StopSdk(); });
}
NXACCOUNT_API int GetServiceStatus(void) {
    return Guarded({nullptr, Start::InBody, Exit::InBody}, [] { return InitSdk(); });
}
NXACCOUNT_API int RegisterNotifyFunction(NotifyFunction callback) {
    return Guarded({nx::site::kRegisterNotifyFunction, Start::Never, Exit::InBody},
                   [&] { return nx::RegisterNotifyFunction(callback); });
}
NXACCOUNT_API int SignIn(const char* appId, const char* scope, const char* extendedParams) {
    return Guarded({nx::site::kSignIn, Start::InBody, Exit::AfterBody},
                   [&] { return nx::SignIn(SignInKind::Normal, 1, appId, scope, extendedParams); });
}
NXACCOUNT_API int AccountPickerSignIn(const char* appId, const char* scope, const char* extendedParams) {
    return Guarded({nx::site::kAccountPickerSignIn, Start::InBody, Exit::AfterBody},
                   [&] { return nx::SignIn(SignInKind::AccountPicker, 0, appId, scope, extendedParams); });
}
NXACCOUNT_API int SilentSignIn(const char* appId, const char* scope, const char* extendedParams) {
    return Guarded({nx::site::kSilentSignIn, Start::InBody, Exit::AfterBody},
                   [&] { return nx::SignIn(SignInKind::Silent, 1, appId, scope, extendedParams); });
}
NXACCOUNT_API int IsAccountLoggedIn(void) {
    return Guarded({nx::site::kIsAccountLoggedIn, Start::OnDemand, Exit::AfterBody},
                   [] { return nx::IsAccountLoggedIn(); });
}
NXACCOUNT_API int HasAccountChanged(const char* userId) {
    return Guarded({nx::site::kHasAccountChanged, Start::OnDemand, Exit::InBody},
                   [&] { return nx::HasAccountChanged(userId); });
}
NXACCOUNT_API int GetOAuthDomain(char* buffer, int length) {
    return Guarded({nx::site::kGetOAuthDomain, Start::OnDemand, Exit::InBody},
                   [&] { return nx::GetOAuthDomain(buffer, length); });
}
NXACCOUNT_API int IsSupportAccount(const char* countryCode) {
    return Guarded({nx::site::kIsSupportAccount, Start::OnDemand, Exit::InBody},
                   [&] { return nx::IsSupportAccount(countryCode); });
}
NXACCOUNT_API int OpenAccountCenter(void) {
    // The export OpenAccountCenterEx, with its own lines and start.
    return Guarded({nx::site::kOpenAccountCenter, Start::InBody, Exit::AfterBody},
                   [] { return OpenAccountCenterEx(nullptr); });
}
NXACCOUNT_API int OpenAccountCenterEx(const char* exParam) {
    return Guarded({nx::site::kOpenAccountCenterEx, Start::OnDemand, Exit::InBody},
                   [&] { return nx::OpenAccountCenterEx(exParam); });
}
NXACCOUNT_API int OpenRealNameInfo(const char* appID, const char* sourceApp) {
    return Guarded({nx::site::kOpenRealNameInfo, Start::OnDemand, Exit::InBody},
                   [&] { return nx::OpenRealNameInfo(appID, sourceApp); });
}
NXACCOUNT_API int OpenOOBELogin(void) {
    return Guarded({nx::site::kOpenOOBELogin, Start::OnDemandOrFailed, Exit::InBody},
                   [] { return nx::OpenOOBELogin(); });
}
NXACCOUNT_API int VerifyPassword(int chkPwdType) {
    return Guarded({nx::site::kVerifyPassword, Start::OnDemandOrFailed, Exit::InBody},
                   [&] { return nx::VerifyPassword(chkPwdType); });
}
NXACCOUNT_API int OpenChildGrowUp(void) {
    return Guarded({nx::site::kOpenChildGrowUp, Start::OnDemandOrFailed, Exit::InBody},
                   [] { return nx::OpenChildGrowUp(); });
}
NXACCOUNT_API int SetLogoutEnable(const char* param) {
    return Guarded({nx::site::kSetLogoutEnable, Start::NeverOrFailed, Exit::InBody},
                   [&] { return nx::SetLogoutEnable(param); });
}

}  // extern "C"
