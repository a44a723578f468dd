/*
 * NxAccountSdk: sign the user in with the account service, ask about the
 * signed-in account and open the service's own pages.
 *
 * Every export returns a result code (SDK_*). Outcomes that arrive later are
 * delivered through the one NotifyFunction that the application registers
 * (NOTIFY_*). Result codes and notification types never change their values.
 */
#ifndef NXACCOUNTSDK_H
#define NXACCOUNTSDK_H

#if defined(_WIN32)
#if defined(NXACCOUNTSDK_BUILDING)
#define NXACCOUNT_API __declspec(dllexport)
#else
#define NXACCOUNT_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define NXACCOUNT_API __attribute__((visibility("default")))
#else
#define NXACCOUNT_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/** Result codes returned by every export. */
enum NxAccountResultCode {
    SDK_ERR_RESPONSE = -1,       /**< the service's answer cannot be used */
    SDK_OK = 0,                  /**< success */
    SDK_ERR_INTERNAL = 1,        /**< request object or sign-in parameter could not be kept */
    SDK_NOT_SUPPORTED = 2,       /**< account not supported for the country code */
    SDK_ERR_INIT = 3,            /**< library cannot initialise; answer does not fit the buffer */
    SDK_ERR_INVALID_PARAM = 5,   /**< an argument is missing or malformed */
    SDK_PENDING = 6,             /**< outcome arrives later through the notify callback */
    SDK_ACCT_STATE_2 = 7,        /**< account state 2 in a sign-in answer */
    SDK_ACCT_STATE_UNKNOWN = 8,  /**< account state outside 0 to 6 in a sign-in answer */
    SDK_ERR_FAILED = 9,          /**< general failure */
    SDK_ACCT_STATE_4 = 10,       /**< account state 4 in a sign-in answer */
    SDK_ACCT_NOT_FIT = 11,       /**< the signed-in account is not the one asked about */
    SDK_ERR_BASE_INIT = 12,      /**< the base library refused initialisation (status 8) */
    SDK_ERR_BASE_13 = 13,        /**< base-library error */
    SDK_ERR_BASE_16 = 16,        /**< base-library error */
    SDK_ERR_BASE_17 = 17,        /**< base-library error */
    SDK_ACCT_STATE_6 = 1301,     /**< account state 6 in a sign-in answer */
    SDK_ACCT_NOT_LOGIN = 2001,   /**< no account is signed in */
    SDK_ACCT_LOGGING_IN_FIT = 2009,     /**< an account is signing in and fits */
    SDK_ACCT_LOGGING_IN_NOT_FIT = 2010  /**< an account is signing in and does not fit */
};

/** Notification types passed to the NotifyFunction. */
enum NxAccountNotifyType {
    NOTIFY_SIGN_IN_ERROR = -1,        /**< sign-in answer with an unknown account state */
    NOTIFY_LOGIN_STATUS_3 = 0,        /**< login broadcast with status 3 */
    NOTIFY_SIGNED_IN = 1,             /**< data: access code, data2: account information */
    NOTIFY_SIGN_IN_CLOSED = 2,        /**< sign-in page closed while a sign-in was pending */
    NOTIFY_LOGIN_STATUS_0 = 3,        /**< login broadcast with status 0 */
    NOTIFY_AUTH_CODE_ERROR_7 = 4,     /**< access-code broadcast with errorCode 7 */
    NOTIFY_AUTH_CODE_ERROR_8 = 5,     /**< access-code broadcast with errorCode 8 */
    NOTIFY_REAL_NAME_AUTH = 6,        /**< real-name verified or verifying */
    NOTIFY_REAL_NAME_CLOSED = 7,      /**< real-name page closed unverified */
    NOTIFY_REAL_NAME_STATUS_2 = 8,    /**< OpenRealNameInfo answered status 2 */
    NOTIFY_OOBE_LOGIN_STATUS_1 = 9,   /**< OpenOOBELogin answered status 1 */
    NOTIFY_PWD_VERIFY_RESULT = 10,    /**< data2: the password check's message as JSON */
    NOTIFY_ACCOUNT_CENTER_CLOSED = 11, /**< the account centre was closed */
    NOTIFY_GROW_UP_RESULT = 12,       /**< data2: the child-growth page's message as JSON */
    NOTIFY_AUTH_CODE_STATE_4 = 13     /**< a resumed sign-in ended with account state 4 */
};

/**
 * The application's notify callback. data and data2 are NUL-terminated UTF-8
 * texts or null; they belong to the library and are valid only during the call.
 */
typedef void (*NotifyFunction)(int type, const char* data, const char* data2);

NXACCOUNT_API int Init(void);
NXACCOUNT_API int Uninit(void);
NXACCOUNT_API int GetServiceStatus(void);
NXACCOUNT_API int RegisterNotifyFunction(NotifyFunction callback);

NXACCOUNT_API int SignIn(const char* appId, const char* scope, const char* extendedParams);
NXACCOUNT_API int AccountPickerSignIn(const char* appId, const char* scope,
                                      const char* extendedParams);
NXACCOUNT_API int SilentSignIn(const char* appId, const char* scope,
                               const char* extendedParams);

NXACCOUNT_API int IsAccountLoggedIn(void);
NXACCOUNT_API int HasAccountChanged(const char* userId);

NXACCOUNT_API int GetOAuthDomain(char* buffer, int length);
NXACCOUNT_API int IsSupportAccount(const char* countryCode);

NXACCOUNT_API int OpenAccountCenter(void);
NXACCOUNT_API int OpenAccountCenterEx(const char* exParam);
NXACCOUNT_API int OpenRealNameInfo(const char* appID, const char* sourceApp);
NXACCOUNT_API int OpenOOBELogin(void);

NXACCOUNT_API int VerifyPassword(int chkPwdType);
NXACCOUNT_API int OpenChildGrowUp(void);

NXACCOUNT_API int SetLogoutEnable(const char* param);

#ifdef __cplusplus
}
#endif

#endif /* NXACCOUNTSDK_H */
