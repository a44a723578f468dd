// The values the public header documents: result codes and notification
// types, with the payload each type carries. Shared by the tests that throw
// arbitrary input, threads or allocation failures at the library and check
// that nothing else comes out.
#ifndef NX_TESTS_DOCUMENTED_VALUES_H
#define NX_TESTS_DOCUMENTED_VALUES_H

#include "NxAccountSdk.h"

namespace documented {

inline bool IsResultCode(int code) {
    switch (code) {
        case SDK_ERR_RESPONSE:
        case SDK_OK:
        case SDK_ERR_INTERNAL:
        case SDK_NOT_SUPPORTED:
        case SDK_ERR_INIT:
        case SDK_ERR_INVALID_PARAM:
        case SDK_PENDING:
        case SDK_ACCT_STATE_2:
        case SDK_ACCT_STATE_UNKNOWN:
        case SDK_ERR_FAILED:
        case SDK_ACCT_STATE_4:
        case SDK_ACCT_NOT_FIT:
        case SDK_ERR_BASE_INIT:
        case SDK_ERR_BASE_13:
        case SDK_ERR_BASE_16:
        case SDK_ERR_BASE_17:
        case SDK_ACCT_STATE_6:
        case SDK_ACCT_NOT_LOGIN:
        case SDK_ACCT_LOGGING_IN_FIT:
        case SDK_ACCT_LOGGING_IN_NOT_FIT:
            return true;
        default:
            return false;
    }
}

inline bool IsNotificationType(int type) {
    switch (type) {
        case NOTIFY_SIGN_IN_ERROR:
        case NOTIFY_LOGIN_STATUS_3:
        case NOTIFY_SIGNED_IN:
        case NOTIFY_SIGN_IN_CLOSED:
        case NOTIFY_LOGIN_STATUS_0:
        case NOTIFY_AUTH_CODE_ERROR_7:
        case NOTIFY_AUTH_CODE_ERROR_8:
        case NOTIFY_REAL_NAME_AUTH:
        case NOTIFY_REAL_NAME_CLOSED:
        case NOTIFY_REAL_NAME_STATUS_2:
        case NOTIFY_OOBE_LOGIN_STATUS_1:
        case NOTIFY_PWD_VERIFY_RESULT:
        case NOTIFY_ACCOUNT_CENTER_CLOSED:
        case NOTIFY_GROW_UP_RESULT:
        case NOTIFY_AUTH_CODE_STATE_4:
            return true;
        default:
            return false;
    }
}

// Null when the payload of the notification has the documented form, else
// what is wrong with it. Type 1 carries an access code and account
// information, or nothing at all; types 10 and 12 carry a text in data2
// only; every other type carries nothing.
inline const char* PayloadFault(int type, const char* data, const char* data2) {
    switch (type) {
        case NOTIFY_SIGNED_IN:
            if ((data == nullptr) != (data2 == nullptr)) return "only one of data and data2 is null";
            return nullptr;
        case NOTIFY_PWD_VERIFY_RESULT:
        case NOTIFY_GROW_UP_RESULT:
            if (data != nullptr) return "data is not null";
            if (data2 == nullptr) return "data2 is null";
            return nullptr;
        default:
            if (data != nullptr || data2 != nullptr) return "data or data2 is not null";
            return nullptr;
    }
}

}  // namespace documented

#endif  // NX_TESTS_DOCUMENTED_VALUES_H
