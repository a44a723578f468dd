/* The library's exports, one row each, in the order of the export list.
 *
 *   X(name, params, request, log, start, exit, body)
 *
 *   name     the C name, also the function name of the export's log lines
 *   params   the parameter list, as NxAccountSdk.h declares it
 *   request  NX_SENDS(kind): the request kind of the protocol table it sends;
 *            NX_SENDS_NOTHING for the exports that send none of their own
 *   log      Logged: "enter" under its name; Unlogged: no "enter" line
 *   start    the start rule (api/exports.cpp): OnDemand, OnDemandOrFailed,
 *            NeverOrFailed, InBody or Never
 *   exit     AfterBody: "exit" once the body returned; InBody: the body logs it
 *   body     the expression that does the export's work, in the global
 *            namespace, over the parameters
 *
 * The exports are defined from it (api/exports.cpp), and the export list of
 * the build (exports.txt, the version script, the .def file, the doctor's
 * list) is read from the rows' first names, so keep one row a line. Plain
 * preprocessor text without includes, so that C, C++ and the build can read
 * it; a consumer defines NX_SENDS and NX_SENDS_NOTHING only if it expands the
 * request column. */
#ifndef NX_BASE_LINK_EXPORT_LIST_H
#define NX_BASE_LINK_EXPORT_LIST_H

/* clang-format off */
#define NX_EXPORT_LIST(X) \
    X(Init, (void), NX_SENDS_NOTHING, Logged, InBody, InBody, nx::api::InitSdk()) \
    X(Uninit, (void), NX_SENDS_NOTHING, Logged, InBody, InBody, nx::api::StopSdk()) \
    X(GetServiceStatus, (void), NX_SENDS_NOTHING, Unlogged, InBody, InBody, nx::api::InitSdk()) \
    X(RegisterNotifyFunction, (NotifyFunction callback), NX_SENDS_NOTHING, Logged, Never, InBody, nx::frame::RegisterNotifyFunction(callback)) \
    X(SignIn, (const char* appId, const char* scope, const char* extendedParams), NX_SENDS(SignIn), Logged, InBody, AfterBody, nx::operations::SignIn(nx::operations::SignInKind::Normal, 1, appId, scope, extendedParams)) \
    X(AccountPickerSignIn, (const char* appId, const char* scope, const char* extendedParams), NX_SENDS(AccountPickerSignIn), Logged, InBody, AfterBody, nx::operations::SignIn(nx::operations::SignInKind::AccountPicker, 0, appId, scope, extendedParams)) \
    X(SilentSignIn, (const char* appId, const char* scope, const char* extendedParams), NX_SENDS(SilentSignIn), Logged, InBody, AfterBody, nx::operations::SignIn(nx::operations::SignInKind::Silent, 1, appId, scope, extendedParams)) \
    X(IsAccountLoggedIn, (void), NX_SENDS(HasAccountChanged), Logged, OnDemand, AfterBody, nx::operations::IsAccountLoggedIn()) \
    X(HasAccountChanged, (const char* userId), NX_SENDS(HasAccountChanged), Logged, OnDemand, InBody, nx::operations::HasAccountChanged(userId)) \
    X(GetOAuthDomain, (char* buffer, int length), NX_SENDS(GetOAuthDomain), Logged, OnDemand, InBody, nx::operations::GetOAuthDomain(buffer, length)) \
    X(IsSupportAccount, (const char* countryCode), NX_SENDS(IsSupportAccount), Logged, OnDemand, InBody, nx::operations::IsSupportAccount(countryCode)) \
    X(OpenAccountCenter, (void), NX_SENDS(AccountCenter), Logged, InBody, AfterBody, OpenAccountCenterEx(nullptr)) \
    X(OpenAccountCenterEx, (const char* exParam), NX_SENDS(AccountCenter), Logged, OnDemand, InBody, nx::operations::OpenAccountCenterEx(exParam)) \
    X(OpenRealNameInfo, (const char* appID, const char* sourceApp), NX_SENDS(OpenRealNameInfo), Logged, OnDemand, InBody, nx::operations::OpenRealNameInfo(appID, sourceApp)) \
    X(OpenOOBELogin, (void), NX_SENDS(OpenOOBELogin), Logged, OnDemandOrFailed, InBody, nx::operations::OpenOOBELogin()) \
    X(VerifyPassword, (int chkPwdType), NX_SENDS(VerifyPassword), Logged, OnDemandOrFailed, InBody, nx::operations::VerifyPassword(chkPwdType)) \
    X(OpenChildGrowUp, (void), NX_SENDS(OpenChildGrowUp), Logged, OnDemandOrFailed, InBody, nx::operations::OpenChildGrowUp()) \
    X(SetLogoutEnable, (const char* param), NX_SENDS(SetLogoutEnable), Logged, NeverOrFailed, InBody, nx::operations::SetLogoutEnable(param))
/* clang-format on */

#endif /* NX_BASE_LINK_EXPORT_LIST_H */
