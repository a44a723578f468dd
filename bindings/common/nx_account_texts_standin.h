/*
 * Stand-in for NxAccountResultText and NxAccountNotificationText while the
 * public header does not declare them yet. The bindings' builds use it only
 * when include/NxAccountSdk.h lacks NxAccountResultText, and the Python
 * table generator reads it in that case only; delete it once the header
 * has its own texts.
 */
#ifndef NX_ACCOUNT_TEXTS_STANDIN_H
#define NX_ACCOUNT_TEXTS_STANDIN_H

#include "NxAccountSdk.h"

/* The result is a string literal, so callers neither free it nor check it for null: a code without
   a case gets the default text. As a static inline function it can be included by several source
   files, C or C++, without clashing at link time. The switch goes by the header's constants, so a
   code added there falls to the default text until it gets a case here. */
static inline const char* NxAccountResultText(int code) {
    switch (code) {
        case SDK_ERR_RESPONSE:
            return "The account service gave no usable answer.";
        case SDK_OK:
            return "Done.";
        case SDK_ERR_INTERNAL:
            return "The library ran out of memory or could not keep the sign-in's parameters.";
        case SDK_NOT_SUPPORTED:
            return "Accounts of this country are not supported.";
        /* One code stands for two causes, so the text names both; a caller has to tell them apart
           by the call it made. */
        case SDK_ERR_INIT:
            return "The library could not initialise, or the answer did not fit the buffer.";
        case SDK_ERR_INVALID_PARAM:
            return "An argument is missing or malformed.";
        case SDK_PENDING:
            return "The outcome comes later by notification.";
        /* Account states 2, 4 and 6 share one sentence, and the number in brackets keeps them
           apart in a log. */
        case SDK_ACCT_STATE_2:
            return "The account service refused the sign-in (account state 2).";
        case SDK_ACCT_STATE_UNKNOWN:
            return "The sign-in answer had an unknown account state.";
        case SDK_ERR_FAILED:
            return "The call failed.";
        case SDK_ACCT_STATE_4:
            return "The account service refused the sign-in (account state 4).";
        case SDK_ACCT_NOT_FIT:
            return "Another account is signed in.";
        case SDK_ERR_BASE_INIT:
            return "The base service library refused to start.";
        case SDK_ERR_BASE_13:
            return "The base library reported an error (13).";
        case SDK_ERR_BASE_16:
            return "The base library reported an error (16).";
        case SDK_ERR_BASE_17:
            return "The base library reported an error (17).";
        case SDK_ACCT_STATE_6:
            return "The account service refused the sign-in (account state 6).";
        case SDK_ACCT_NOT_LOGIN:
            return "No account is signed in.";
        case SDK_ACCT_LOGGING_IN_FIT:
            return "The account asked about is signing in.";
        case SDK_ACCT_LOGGING_IN_NOT_FIT:
            return "Another account is signing in.";
        default:
            return "Not a result code of this library.";
    }
}

/* Notification types and result codes are both plain ints, so the compiler accepts a result code
   here without a warning; the caller has to pick the right function. As above, the text is a
   literal that needs no freeing, and an unlisted type gets the default text. */
static inline const char* NxAccountNotificationText(int type) {
    switch (type) {
        case NOTIFY_SIGN_IN_ERROR:
            return "The sign-in ended with an unknown account state.";
        case NOTIFY_LOGIN_STATUS_3:
            return "Login status 3 for this session.";
        /* This type covers two events, which the type alone cannot tell apart. OnNotify in the
           Node addon looks at the data as well: during a sign-in call it captures this type when
           data is not null. */
        case NOTIFY_SIGNED_IN:
            return "The access code has arrived, or the user logged in.";
        case NOTIFY_SIGN_IN_CLOSED:
            return "The user closed the sign-in page.";
        case NOTIFY_LOGIN_STATUS_0:
            return "Login status 0 for this session.";
        case NOTIFY_AUTH_CODE_ERROR_7:
            return "The access code could not be handed out (error 7).";
        case NOTIFY_AUTH_CODE_ERROR_8:
            return "The access code could not be handed out (error 8).";
        case NOTIFY_REAL_NAME_AUTH:
            return "The real name is verified, or its verification is under way.";
        case NOTIFY_REAL_NAME_CLOSED:
            return "The real-name page was closed unverified.";
        case NOTIFY_REAL_NAME_STATUS_2:
            return "OpenRealNameInfo was answered with status 2.";
        case NOTIFY_OOBE_LOGIN_STATUS_1:
            return "OpenOOBELogin was answered with status 1.";
        case NOTIFY_PWD_VERIFY_RESULT:
            return "The password check ended.";
        case NOTIFY_ACCOUNT_CENTER_CLOSED:
            return "The account centre was closed.";
        case NOTIFY_GROW_UP_RESULT:
            return "The child-growth page ended.";
        case NOTIFY_AUTH_CODE_STATE_4:
            return "The resumed sign-in was refused (account state 4).";
        default:
            return "Not a notification type of this library.";
    }
}

#endif /* NX_ACCOUNT_TEXTS_STANDIN_H */
