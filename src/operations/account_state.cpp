// IsAccountLoggedIn and HasAccountChanged, and the account check behind both.
#include "operations/account_state.h"

#include <algorithm>
#include <string>

#include "NxAccountSdk.h"
#include "frame/log.h"
#include "frame/log_sites.h"
#include "operations/operations.h"
#include "operations/request_support.h"
#include "request/envelope.h"
#include "request/request.h"

namespace nx::operations {

namespace {

// Sends a user id and reads the answer's flag string "checkResult", whose
// positions say: 0 no account is signed in, 1 the account fits the user id,
// 2 a sign-in is in progress. A position is set when it holds '1'.
class AccountCheckRequest : public request::Request {
public:
    // The text is referred to, not copied: the request runs within the call.
    explicit AccountCheckRequest(const char* userId)
        : request::Request(request::RequestKind::HasAccountChanged, frame::site::kAccountCheckRequest),
          userId_(userId) {}

    std::optional<std::string> Body() override {
        static const request::BodyTemplate body(request::RequestKind::HasAccountChanged,
                                                {request::BodyTemplate::Hole("userId")});
        return body.Fill({userId_});
    }

    int ReadAnswer(const json::JsonObject& body) override {
        const std::optional<std::string> flags = FindString(body, "checkResult");
        if (!flags) {
            NX_LOGW(frame::site::kAccountCheckAnswer, "resp json donot contain [checkResult]");
            return SDK_ERR_FAILED;
        }
        if (flags->size() < 2) {
            NX_LOGW(frame::site::kAccountCheckAnswer, "size err");
            return SDK_ERR_FAILED;
        }
        const auto isSet = [&flags](std::size_t position) {
            return position < flags->size() && (*flags)[position] == '1';
        };
        if (isSet(0)) {
            NX_LOGW(frame::site::kAccountCheckAnswer, "acct is not login");
            return SDK_ACCT_NOT_LOGIN;
        }
        if (isSet(2)) {
            NX_LOGW(frame::site::kAccountCheckAnswer, "acct is loging");
            return isSet(1) ? SDK_ACCT_LOGGING_IN_FIT : SDK_ACCT_LOGGING_IN_NOT_FIT;
        }
        if (isSet(1)) return SDK_OK;
        NX_LOGW(frame::site::kAccountCheckAnswer, "acct is not fit");
        return SDK_ACCT_NOT_FIT;
    }

private:
    const char* userId_;
};

}  // namespace

bool IsUserId(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char byte) { return IsAsciiLetter(byte) || IsAsciiDigit(byte); });
}

int RunAccountCheck(const char* userId) {
    NX_LOGI(frame::site::kAccountCheck, "enter");
    return RunRequest<AccountCheckRequest, frame::site::kAccountCheck>(userId);
}

int HasAccountChanged(const char* userId) {
    if (userId == nullptr || *userId == '\0') {
        NX_LOGW(frame::site::kHasAccountChanged, "invalid parameter");
        return SDK_ERR_INVALID_PARAM;
    }
    if (!IsUserId(userId)) {
        NX_LOGW(frame::site::kHasAccountChanged, "param is not uid -- ");
        return SDK_ERR_INVALID_PARAM;
    }
    const int result = RunAccountCheck(userId);
    NX_LOGI(frame::site::kHasAccountChanged, "exit");
    return result;
}

int IsAccountLoggedIn() {
    const int result = RunAccountCheck("");
    // An account that does not fit the empty user id is still signed in.
    return result == SDK_ACCT_NOT_FIT ? SDK_OK : result;
}

}  // namespace nx::operations
