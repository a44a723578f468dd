// The bodies of the account operations, each below its export's row in
// api/exports.cpp. The row has logged "enter" and run the start rule the
// export declares; a body checks its arguments, runs its request and logs
// what its export logs from there on.
#ifndef NX_OPERATIONS_OPERATIONS_H
#define NX_OPERATIONS_OPERATIONS_H

#include <cstdint>

#include "operations/sign_in_session.h"

namespace nx::operations {

// One sign-in of the kind with the login type; it starts the library itself,
// after its checks of the texts.
int SignIn(SignInKind kind, std::int32_t loginType, const char* appId, const char* scope,
           const char* extendedParams);

// Yields the account check's result before the row logs "exit".
int IsAccountLoggedIn();
int HasAccountChanged(const char* userId);

int GetOAuthDomain(char* buffer, int length);
int IsSupportAccount(const char* countryCode);

int OpenAccountCenterEx(const char* exParam);
int OpenRealNameInfo(const char* appId, const char* sourceApp);
int OpenOOBELogin();

int VerifyPassword(int chkPwdType);
int OpenChildGrowUp();

int SetLogoutEnable(const char* param);

}  // namespace nx::operations

#endif  // NX_OPERATIONS_OPERATIONS_H
