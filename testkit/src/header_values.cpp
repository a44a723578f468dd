#include "header_values.h"

#include <algorithm>
#include <iterator>

#include "NxAccountSdk.h"

namespace nxtestkit::scenario {

namespace {

// Every result code and notification type of the public header, which also names them.
constexpr int kResultCodes[] = {SDK_ERR_RESPONSE,
                                SDK_OK,
                                SDK_ERR_INTERNAL,
                                SDK_NOT_SUPPORTED,
                                SDK_ERR_INIT,
                                SDK_ERR_INVALID_PARAM,
                                SDK_PENDING,
                                SDK_ACCT_STATE_2,
                                SDK_ACCT_STATE_UNKNOWN,
                                SDK_ERR_FAILED,
                                SDK_ACCT_STATE_4,
                                SDK_ACCT_NOT_FIT,
                                SDK_ERR_BASE_INIT,
                                SDK_ERR_BASE_13,
                                SDK_ERR_BASE_16,
                                SDK_ERR_BASE_17,
                                SDK_ACCT_STATE_6,
                                SDK_ACCT_NOT_LOGIN,
                                SDK_ACCT_LOGGING_IN_FIT,
                                SDK_ACCT_LOGGING_IN_NOT_FIT};
constexpr int kNotifyTypes[] = {
    NOTIFY_SIGN_IN_ERROR,         NOTIFY_LOGIN_STATUS_3,      NOTIFY_SIGNED_IN,
    NOTIFY_SIGN_IN_CLOSED,        NOTIFY_LOGIN_STATUS_0,      NOTIFY_AUTH_CODE_ERROR_7,
    NOTIFY_AUTH_CODE_ERROR_8,     NOTIFY_REAL_NAME_AUTH,      NOTIFY_REAL_NAME_CLOSED,
    NOTIFY_REAL_NAME_STATUS_2,    NOTIFY_OOBE_LOGIN_STATUS_1, NOTIFY_PWD_VERIFY_RESULT,
    NOTIFY_ACCOUNT_CENTER_CLOSED, NOTIFY_GROW_UP_RESULT,      NOTIFY_AUTH_CODE_STATE_4};

}  // namespace

const NamedValues kResultCodeNames{std::begin(kResultCodes), std::end(kResultCodes), NxAccountResultName};
const NamedValues kNotifyTypeNames{std::begin(kNotifyTypes), std::end(kNotifyTypes), NxAccountNotifyName};

bool IsNamed(const NamedValues& values, int value) {
    return std::find(values.begin, values.end, value) != values.end;
}

std::optional<int> ValueNamed(const NamedValues& values, const std::string& name) {
    const int* found =
        std::find_if(values.begin, values.end, [&](int value) { return name == values.nameOf(value); });
    return found != values.end ? std::optional<int>(*found) : std::nullopt;
}

}  // namespace nxtestkit::scenario
