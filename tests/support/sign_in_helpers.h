// Answers and broadcasts of the sign-in flow, shared by its tests.
#ifndef NX_TESTS_SIGN_IN_HELPERS_H
#define NX_TESTS_SIGN_IN_HELPERS_H

#include <optional>
#include <string>
#include <utility>

#include "NxAccountSdk.h"
#include "nx_testkit.h"
#include "operations/sign_in_session.h"
#include "support/fake_platform.h"
#include "support/reference_json.h"

namespace sign_in_test {

constexpr int kAccessCodeReplyId = 6684673;  // the sign-in answer and the access-code broadcast
constexpr int kLoginStatusId = 786434;
constexpr int kCloseLoginId = 6684675;
constexpr int kSystemLoginId = 6684683;

using SignInExport = int (*)(const char*, const char*, const char*);

// A sign-in export with the kind and login type it sends.
struct Kind {
    const char* name;  // also the request's API name
    SignInExport signIn;
    int signInType;
    int loginType;
};

inline const Kind kSignIn{"SignIn", SignIn, 0, 1};
inline const Kind kAccountPicker{"AccountPickerSignIn", AccountPickerSignIn, 1, 0};
inline const Kind kSilent{"SilentSignIn", SilentSignIn, 2, 1};
inline const Kind kKinds[] = {kSignIn, kAccountPicker, kSilent};

// Whether the request is of the kind's export: its API name and sign-in type.
inline bool IsOfSignInType(const nxtestkit::Request& request, const Kind& kind) {
    const std::string apiName = std::string("\"api_name\":\"Account.") + kind.name + "\"";
    const std::string type = "\"accountSignInType\":" + std::to_string(kind.signInType) + ",";
    return request.header.find(apiName) != std::string::npos && request.body.find(type) != std::string::npos;
}

// The same, and the request carries the kind's login type too.
inline bool IsOfKind(const nxtestkit::Request& request, const Kind& kind) {
    const std::string login = "\"accountLoginType\":" + std::to_string(kind.loginType) + ",";
    return IsOfSignInType(request, kind) && request.body.find(login) != std::string::npos;
}

// The pending sign-in, left pending; nothing when none is. Read the way the
// login broadcast reads it, and put back.
inline std::optional<nx::operations::PendingSignIn> PendingSignIn() {
    nx::operations::SignInSession& session = nx::operations::TheSignInSession();
    std::optional<nx::operations::TakenSignIn> taken = session.Take();
    if (!taken) return std::nullopt;
    nx::operations::PendingSignIn pending = taken->signIn;
    session.PutBack(std::move(*taken));
    return pending;
}

inline bool IsPending() { return PendingSignIn().has_value(); }

// Drops the pending sign-in, if any.
inline void DropPendingSignIn() { nx::operations::TheSignInSession().Take(); }

// The account service's answer: header {"error_code":"0"}, an empty extra
// text and the body.
inline nxtestkit::Response Answer(const reference::Json& body) {
    nxtestkit::Response response = nxtestkit::Response::Ok(body.dump());
    response.extra = "";
    return response;
}

// A sign-in answer with an account state.
inline nxtestkit::Response StateAnswer(int accountState) {
    return Answer({{"messageId", kAccessCodeReplyId}, {"errorCode", accountState}});
}

// A sign-in answer with the access code, and exMsg when it is not empty.
inline nxtestkit::Response CodeAnswer(const std::string& accessCode, const std::string& exMsg = "") {
    reference::Json body = {{"messageId", kAccessCodeReplyId}, {"errorCode", 0}, {"accessCode", accessCode}};
    if (!exMsg.empty()) body["exMsg"] = exMsg;
    return Answer(body);
}

// The body of a login status broadcast with errorCode 0 for this session.
inline reference::Json LoginStatus(int status) {
    return {{"messageId", kLoginStatusId},
            {"winSessionId", fake_platform::kSessionId},
            {"errorCode", 0},
            {"status", status}};
}

// The body of an access-code broadcast with errorCode 0 for this process.
inline reference::Json AccessCodeBroadcast(const std::string& accessCode, int loginType = 0) {
    return {{"messageId", kAccessCodeReplyId},
            {"accountLoginType", loginType},
            {"sdkProcessId", fake_platform::kProcessId},
            {"errorCode", 0},
            {"accessCode", accessCode}};
}

}  // namespace sign_in_test

#endif  // NX_TESTS_SIGN_IN_HELPERS_H
