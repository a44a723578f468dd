// Signing the user in: the exports SignIn, AccountPickerSignIn and
// SilentSignIn, and the request that asks the account service for an access
// code. A sign-in that waits for the user's login is kept in the sign-in
// session, from which the login broadcast resumes it.
#ifndef NX_OPERATIONS_SIGN_IN_H
#define NX_OPERATIONS_SIGN_IN_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/text_buffer.h"
#include "operations/sign_in_session.h"
#include "request/request.h"

namespace nx::operations {

// The texts of one sign-in, referred to for the time of its request: a
// sign-in is copied only when it is kept.
struct SignInTexts {
    std::string_view appId;
    std::string_view scope;
    std::string_view extendedParams;
};

class SignInRequest : public request::Request {
public:
    SignInRequest(SignInKind kind, std::int32_t loginType, SignInTexts texts);

    std::optional<std::string> Body() override;
    // Reads the answer and, when it carries the access code, hands it to the
    // application (notification 1) before returning 0.
    int ReadAnswer(const json::JsonObject& body) override;
    // The result code of an account state.
    int ResultOfAccountState(std::int32_t accountState) const;

private:
    int ReportAccessCode(const json::JsonObject& body);

    SignInKind kind_;
    std::int32_t loginType_;
    std::string appId_;
    std::string_view scope_;
    std::string_view extendedParams_;
};

// One sign-in of the kind, sending the login type: keeps it in the sign-in
// session, in place of any earlier one, when it ends with 6.
int RunSignIn(SignInKind kind, std::int32_t loginType, const char* appId, const char* scope,
              const char* extendedParams);

// Sends a taken sign-in again with the login type of the login that resumes
// it, and yields the result. A result of 6 makes it pending again unless a
// newer sign-in was kept meanwhile.
int ResumeSignIn(TakenSignIn taken, std::int32_t loginType);

// The account information handed to the application with an access code, in
// compact JSON: the value of exMsg ("null" when it is empty or not JSON) and,
// for the account picker, its "accountAttr" ("1" for login type 2, else "0").
std::string AccountInfoText(std::string_view exMsg, SignInKind kind, std::int32_t loginType);
// The same text, appended to out: a sign-in's answer writes it in place.
void AppendAccountInfo(json::TextBuffer& out, std::string_view exMsg, SignInKind kind,
                       std::int32_t loginType);

}  // namespace nx::operations

#endif  // NX_OPERATIONS_SIGN_IN_H
