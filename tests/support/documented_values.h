// The values the public header documents: result codes and notification
// types, with the payload each type carries. Shared by the tests that throw
// arbitrary input, threads or allocation failures at the library and check
// that nothing else comes out.
#ifndef NX_TESTS_DOCUMENTED_VALUES_H
#define NX_TESTS_DOCUMENTED_VALUES_H

#include "NxAccountSdk.h"

namespace documented {

// One case label per row of the header's lists, so that these two know
// every value the header names.
#define NX_DOCUMENTED_CASE(name, value, text) case name:

inline bool IsResultCode(int code) {
    switch (code) {
        NXACCOUNT_RESULT_CODES(NX_DOCUMENTED_CASE)
        return true;
        default:
            return false;
    }
}

inline bool IsNotificationType(int type) {
    switch (type) {
        NXACCOUNT_NOTIFY_TYPES(NX_DOCUMENTED_CASE)
        return true;
        default:
            return false;
    }
}

#undef NX_DOCUMENTED_CASE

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
