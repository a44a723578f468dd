// Signing the user in: the exports SignIn, AccountPickerSignIn and
// SilentSignIn, the request that asks the account service for an access code,
// and the sign-in state that the login broadcasts read and change.
#ifndef NX_OPERATIONS_SIGN_IN_H
#define NX_OPERATIONS_SIGN_IN_H

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "request/base_interface.h"

// Sign-in kinds, sent as "accountSignInType".
constexpr std::int32_t SIGN_IN_TYPE_NORMAL = 0;
constexpr std::int32_t SIGN_IN_TYPE_ACCOUNT_PICKER = 1;
constexpr std::int32_t SIGN_IN_TYPE_SILENT = 2;

// The sign-in state: zero at load and kept across Uninit. Every write happens
// under g_signInMutex; the kept parameters are also read only under it (the
// numbers are atomic, so they may be read without it).
extern std::atomic<std::int32_t> g_signInType;
// Sent as "accountLoginType" with the next sign-in request; the login
// broadcasts change it too.
extern std::atomic<std::int32_t> g_loginType;
// A sign-in got result 6 and waits for the user's login.
extern std::atomic<bool> g_signInPending;
// The parameters of the pending sign-in, zero-terminated.
extern char g_savedAppId[40];
extern char g_savedScope[1024];
extern char g_savedExtendedParams[1024];

// Back to the state at load (nothing pending, nothing kept).
void ResetSignInState();

// The three texts of one sign-in.
struct SignInParams {
    std::string appId;
    std::string scope;
    std::string extendedParams;
};

class SignInInterface : public BaseInterface {
public:
    SignInInterface(std::int32_t signInType, std::int32_t loginType, SignInParams params);

    std::optional<std::string> BuildMsgBody() override;
    // Reads the answer and, when it carries the access code, hands it to the
    // application (notification 1) before returning 0.
    int HandleResult(const nx::Json& body) override;
    // The result code of an account state.
    int CheckResultCode(std::int32_t accountState) const;

private:
    int ReportAccessCode(const nx::Json& body);

    std::int32_t signInType_;
    std::int32_t loginType_;
    std::string appId_;
    std::string scope_;
    std::string extendedParams_;
    std::string exMsg_;
};

// One sign-in with the current g_signInType and g_loginType; keeps the
// parameters and marks the sign-in pending when it ends with 6. Also runs the
// re-request after a login broadcast, with the kept parameters.
int SignInImpl(const char* appId, const char* scope, const char* extendedParams);

// The account information handed to the application with an access code, in
// compact JSON: the value of exMsg ("null" when it is empty or not JSON) and,
// for the account picker, its "accountAttr" ("1" for login type 2, else "0").
std::string AccountInfoText(std::string_view exMsg, std::int32_t signInType, std::int32_t loginType);

#endif  // NX_OPERATIONS_SIGN_IN_H
