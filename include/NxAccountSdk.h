/**
 * @file NxAccountSdk.h
 * @brief NxAccountSdk: sign the user in with the account service, ask about
 * the signed-in account and open the service's own pages.
 *
 * The library shows no window and opens no socket. Every export becomes one
 * request to the base service library (qvscore_base), which carries it to the
 * account service on the same machine, and returns a result code (SDK_*)
 * once the request has been answered. Outcomes that arrive later, and a few
 * found while an export runs, reach the application through the one
 * NotifyFunction that it registers (NOTIFY_*). Result codes and notification
 * types never change their values.
 *
 * Texts passed to the library are NUL-terminated UTF-8 and are only read
 * during the call; the library keeps no pointer to them.
 *
 * @par Result codes every export may return
 * - #SDK_ERR_INTERNAL (1): memory ran out.
 *
 * @par Initialisation failures
 * Init, GetServiceStatus and every export that initialises the library on
 * demand can fail to initialise it: #SDK_ERR_INIT (3, no process id, no
 * session id or no broadcast receiver), #SDK_ERR_FAILED (9, the base library
 * refused with a status other than 8; another thread is stopping the
 * library; or Uninit, called from a notification during this start,
 * cancelled it) or #SDK_ERR_BASE_INIT (12, the base library refused with
 * status 8). Where
 * an export documents "initialisation failures" it returns these unchanged;
 * OpenOOBELogin, VerifyPassword and OpenChildGrowUp return #SDK_ERR_FAILED
 * (9) for all of them.
 *
 * @par Request failures
 * Every export that sends a request can end with one of these, whatever the
 * request: #SDK_ERR_RESPONSE (-1, no usable response header, or no answer at
 * all), #SDK_ERR_FAILED (9, a base-library error code without its own
 * result, or a response body that is not JSON or lacks an expected member),
 * #SDK_ERR_BASE_13 (13), #SDK_ERR_BASE_16 (16), #SDK_ERR_BASE_17 (17) (base
 * library error codes), and #SDK_ERR_INVALID_PARAM (5) when a text argument
 * is not valid UTF-8 (nothing is sent then).
 *
 * @par Threads
 * The library creates no thread. An export runs on the calling thread and
 * blocks until its request has been answered. Broadcasts arrive on a thread
 * of the base library (the broadcast thread) at any time between
 * initialisation and Uninit, concurrently with the application's calls; each
 * is handled to its end on that thread, the notify callback included.
 * Exports may be called from several threads at once.
 *
 * @par Threading and re-entrancy
 * "app" is the application's thread that called the export, "broadcast" a
 * thread of the base library. Every export may be called from inside the
 * notify callback, on either kind of thread; the notes say what happens.
 * @verbatim
   Export                    | From the  | Notifications it leads to             | Blocks on
                             | callback  | (thread they arrive on)               |
   --------------------------+-----------+---------------------------------------+-----------
   Init, GetServiceStatus    | yes (a)   | none                                  | I
   Uninit                    | yes (b)   | none                                  | I, W
   RegisterNotifyFunction    | yes (c)   | none                                  | nothing
   SignIn,                   | yes (d)   | 1 or -1: app, inside the call         | R, I*
   AccountPickerSignIn,      |           | after 6, broadcast: 1, -1, 13 (the    |
   SilentSignIn              |           |   resumed sign-in), 2, 0, 3, 4, 5,    |
                             |           |   and 1 from an access-code broadcast |
   IsAccountLoggedIn,        | yes       | none                                  | R, I*
   HasAccountChanged         |           |                                       |
   GetOAuthDomain,           | yes       | none                                  | R, I*
   IsSupportAccount          |           |                                       |
   OpenAccountCenter,        | yes       | later 11: broadcast                   | R, I*
   OpenAccountCenterEx       |           |                                       |
   OpenRealNameInfo          | yes       | 8: app, inside the call;              | R, I*
                             |           | later 6, 7: broadcast                 |
   OpenOOBELogin             | yes       | 9: app, inside the call               | R, I*
   VerifyPassword            | yes       | later 10: broadcast                   | R, I*
   OpenChildGrowUp           | yes       | later 12: broadcast                   | R, I*
   SetLogoutEnable           | yes       | none                                  | R
   @endverbatim
 * What a call blocks on:
 * - R: its request; the call waits until the base library has answered it.
 * - I: the base library's initialisation, and on an application thread a
 *   start or stop of the library in progress on another application thread;
 *   I*: only while the library is not yet initialised.
 * - W: Uninit waits until every broadcast in progress on another thread has
 *   been handled, its notify callback included.
 *
 * No application thread ever waits for a notify callback, Uninit aside: no
 * export holds a lock of the library while a callback runs, and none waits
 * for one in progress. Uninit must wait until delivery has stopped, so never
 * call Uninit on a thread that your callback waits for (the thread a
 * callback hands its texts to and waits for, such as a UI thread it sends a
 * message to): Uninit would wait for the callback, and the callback for it.
 *
 * A broadcast thread waits for one thing of the library: a login or a closed
 * sign-in page that arrives while another broadcast thread resumes a sign-in
 * waits until that resumed sign-in has ended, its notifications included,
 * so that the user's steps are handled in order. It stops waiting, and the
 * broadcast is dropped, once the library is stopping.
 *
 * Notes:
 * - (a) Returns #SDK_OK (0) at once when the library is initialised. While
 *   another thread stops the library, Init, GetServiceStatus and every
 *   export that would initialise on demand return #SDK_ERR_FAILED (9) at
 *   once and send nothing. From a broadcast the library let in while it was
 *   starting, they return 0 at once: the base library is initialised.
 * - (b) Always returns #SDK_OK (0). On an application thread the library is
 *   stopped before Uninit returns; a start or stop in progress on another
 *   thread is waited for first. On a broadcast thread: when another thread
 *   is already stopping the library, Uninit returns at once and that thread
 *   finishes the work; when another thread is starting it (the broadcast
 *   arrived during the start), the start is cancelled: that thread stops
 *   the library again as soon as the base library has been initialised,
 *   and its Init, or the export that started the library on demand, returns
 *   #SDK_ERR_FAILED (9); otherwise the library is stopped on the broadcast
 *   thread, and the broadcast in progress ends normally.
 * - (c) The new callback is called from the next notification on; the call
 *   in progress finishes.
 * - (d) A sign-in started from the callback runs as any other, on the
 *   callback's thread; when it ends with #SDK_PENDING (6) it replaces the
 *   sign-in kept for later, also from the callback of #NOTIFY_SIGN_IN_CLOSED
 *   (2), which the library raises after it has dropped the closed sign-in.
 *   A sign-in kept for later is resumed as the kind of export that started
 *   it, whatever sign-in ran since.
 */
#ifndef NXACCOUNTSDK_H
#define NXACCOUNTSDK_H

/** @name Version of this header and of the library it belongs to. */
/** @{ */
#define NXACCOUNTSDK_VERSION_MAJOR 1
#define NXACCOUNTSDK_VERSION_MINOR 0
#define NXACCOUNTSDK_VERSION_PATCH 0
/** "MAJOR.MINOR.PATCH" */
#define NXACCOUNTSDK_VERSION_STRING "1.0.0"
/** @} */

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

/**
 * @name The lists of result codes and notification types
 *
 * Each family is one list: NXACCOUNT_RESULT_CODES(X) and
 * NXACCOUNT_NOTIFY_TYPES(X) expand to X(name, value, text) once per value,
 * in the order of the values. The enums below, the name functions and the
 * text functions at the end of this file are made from them, so a value
 * cannot lack its name or its text. An application may make its own tables
 * the same way: define a macro of three parameters, expand the list with it,
 * undefine it:
 * @code
   #define MY_ROW(name, value, text) {value, #name},
   static const struct { int value; const char* name; } my_codes[] = {NXACCOUNT_RESULT_CODES(MY_ROW)};
   #undef MY_ROW
   @endcode
 * The comment above a row says what the value means; its text
 * is the sentence that NxAccountResultText or NxAccountNotificationText
 * returns for it. The lists need nothing beyond C89's preprocessor; the
 * enums made from them end in a comma, which C99 and C++11 allow (C99 is
 * needed for the static inline functions anyway).
 */
/** @{ */

/**
 * @brief Result codes returned by every export (see #NxAccountResultCode).
 *
 * VerifyPassword and OpenChildGrowUp also return, untranslated, any non-zero
 * error type that the account service reports; such a value may coincide
 * with a code below.
 */
#define NXACCOUNT_RESULT_CODES(X)                                                                      \
    /** the service's answer cannot be used */                                                         \
    X(SDK_ERR_RESPONSE, -1,                                                                            \
      "The account service gave no usable answer (none at all, or a response header without its "      \
      "error code): retry later, and check that the account service runs on this machine.")            \
    /** success */                                                                                     \
    X(SDK_OK, 0,                                                                                       \
      "The call succeeded: after Init the library is ready for the other calls; after a sign-in "      \
      "the access code has already gone to the notify callback.")                                      \
    /** request object or sign-in parameter could not be kept */                                       \
    X(SDK_ERR_INTERNAL, 1,                                                                             \
      "The library ran out of memory or could not keep a sign-in's parameters (application id "        \
      "over 39 bytes, scope or extended parameters over 1023): shorten them, or retry.")               \
    /** account not supported for the country code */                                                  \
    X(SDK_NOT_SUPPORTED, 2,                                                                            \
      "The account service does not support accounts of this country: "                                \
      "offer another way to sign in.")                                                                 \
    /** library cannot initialise; answer does not fit the buffer */                                   \
    X(SDK_ERR_INIT, 3,                                                                                 \
      "The library could not initialise itself, or the answer did not fit the buffer given: "          \
      "retry Init, or pass GetOAuthDomain a larger buffer.")                                           \
    /** an argument is missing or malformed */                                                         \
    X(SDK_ERR_INVALID_PARAM, 5,                                                                        \
      "An argument is missing or malformed, or the sign-in answer was not the expected one: "          \
      "fix the call, retrying it unchanged does not help.")                                            \
    /** outcome arrives later through the notify callback */                                           \
    X(SDK_PENDING, 6,                                                                                  \
      "The outcome comes later: for a sign-in the user must log in first; wait for the notify "        \
      "callback (access code, or the page closed).")                                                   \
    /** account state 2 in a sign-in answer */                                                         \
    X(SDK_ACCT_STATE_2, 7,                                                                             \
      "The account service refused the sign-in (account state 2): tell the user that signing in "      \
      "did not work and let them try again.")                                                          \
    /** account state outside 0 to 6 in a sign-in answer */                                            \
    X(SDK_ACCT_STATE_UNKNOWN, 8,                                                                       \
      "The account service answered the sign-in with an unknown account state: tell the user "         \
      "that signing in did not work.")                                                                 \
    /** general failure */                                                                             \
    X(SDK_ERR_FAILED, 9,                                                                               \
      "The call failed: most often the base library was not found or did not start (the test kit "     \
      "refuses a set-up it cannot read, see NXTESTKIT_SCENARIO), else it reported an error, the "      \
      "answer was incomplete, or SetLogoutEnable ran before Init or with nobody signed in; the "       \
      "library's log says which (with the kit: NXTESTKIT_LOG=stderr, where its refusal also "          \
      "appears).")                                                                                     \
    /** account state 4 in a sign-in answer */                                                         \
    X(SDK_ACCT_STATE_4, 10,                                                                            \
      "The account service refused the sign-in (account state 4): tell the user that signing in "      \
      "did not work.")                                                                                 \
    /** the signed-in account is not the one asked about */                                            \
    X(SDK_ACCT_NOT_FIT, 11,                                                                            \
      "Another account than the one asked about is signed in: treat the user as changed "              \
      "and sign in again.")                                                                            \
    /** the base library refused initialisation (status 8) */                                          \
    X(SDK_ERR_BASE_INIT, 12,                                                                           \
      "The base service library refused to start (status 8): check that the account service is "       \
      "installed and runs, then retry Init.")                                                          \
    /** base-library error (see Base-library error codes) */                                           \
    X(SDK_ERR_BASE_13, 13,                                                                             \
      "The base library reported an error for this request (see the base-library error codes): "       \
      "retry later.")                                                                                  \
    /** base-library error 907135017 */                                                                \
    X(SDK_ERR_BASE_16, 16, "The base library reported error 907135017 for this request: retry later.") \
    /** base-library error 907135006 or 907135012 */                                                   \
    X(SDK_ERR_BASE_17, 17,                                                                             \
      "The base library reported error 907135006 or 907135012 for this request: retry later.")         \
    /** account state 6 in a sign-in answer */                                                         \
    X(SDK_ACCT_STATE_6, 1301,                                                                          \
      "The account service refused the sign-in (account state 6): tell the user that signing in "      \
      "did not work.")                                                                                 \
    /** no account is signed in */                                                                     \
    X(SDK_ACCT_NOT_LOGIN, 2001,                                                                        \
      "No account is signed in: tell the user to log in, "                                             \
      "and sign in (SignIn) when they want to.")                                                       \
    /** an account is signing in and fits */                                                           \
    X(SDK_ACCT_LOGGING_IN_FIT, 2009,                                                                   \
      "The account asked about is signing in right now: "                                              \
      "wait for that sign-in to end, then ask again.")                                                 \
    /** an account is signing in and does not fit */                                                   \
    X(SDK_ACCT_LOGGING_IN_NOT_FIT, 2010,                                                               \
      "Another account is signing in right now: wait for that sign-in to end, then ask again.")

/**
 * @brief Notification types passed to the NotifyFunction (see
 * #NxAccountNotifyType).
 *
 * "App" means the application's thread, inside the export named; "broadcast"
 * a thread of the base library. data and data2 are null unless stated.
 */
#define NXACCOUNT_NOTIFY_TYPES(X)                                                                 \
    /** A sign-in answer with an account state outside 0 to 6 (the sign-in                        \
     *  export returns 8). App, inside the sign-in export; broadcast, for a                       \
     *  sign-in resumed after login. */                                                           \
    X(NOTIFY_SIGN_IN_ERROR, -1,                                                                   \
      "The sign-in ended with an unknown account state: "                                         \
      "tell the user that signing in did not work.")                                              \
    /** Login status 3 reported for this session. Broadcast. */                                   \
    X(NOTIFY_LOGIN_STATUS_3, 0,                                                                   \
      "The account service reported login status 3 for this session: nothing to do unless the "   \
      "application follows the login status.")                                                    \
    /** Two meanings, told apart by data:                                                         \
     *  - data is the access code, data2 a JSON text with further account                         \
     *    information ("null" when there is none; for AccountPickerSignIn an                      \
     *    object with "accountAttr"). App, inside the sign-in export that got                     \
     *    it at once; broadcast, for a sign-in resumed after login or from an                     \
     *    access-code broadcast.                                                                  \
     *  - data and data2 are null: the user logged in while no sign-in of                         \
     *    this library was pending. Broadcast. */                                                 \
    X(NOTIFY_SIGNED_IN, 1,                                                                        \
      "With data, the access code has arrived: send it to your own backend; with data null, the " \
      "user logged in while no sign-in waited: sign in now if you need a code.")                  \
    /** The sign-in page was closed while a sign-in was pending. Broadcast. */                    \
    X(NOTIFY_SIGN_IN_CLOSED, 2,                                                                   \
      "The user closed the sign-in page and the sign-in is over: offer to sign in again.")        \
    /** Login status 0 reported for this session. Broadcast. */                                   \
    X(NOTIFY_LOGIN_STATUS_0, 3,                                                                   \
      "The account service reported login status 0 for this session: nothing to do unless the "   \
      "application follows the login status.")                                                    \
    /** An access-code broadcast reported error code 7. Broadcast. */                             \
    X(NOTIFY_AUTH_CODE_ERROR_7, 4,                                                                \
      "The account service could not hand out the access code (error 7): tell the user that "     \
      "signing in did not work and let them retry.")                                              \
    /** An access-code broadcast reported error code 8. Broadcast. */                             \
    X(NOTIFY_AUTH_CODE_ERROR_8, 5,                                                                \
      "The account service could not hand out the access code (error 8): tell the user that "     \
      "signing in did not work and let them retry.")                                              \
    /** The real-name page was closed verified, or verification is under way.                     \
     *  Broadcast. */                                                                             \
    X(NOTIFY_REAL_NAME_AUTH, 6,                                                                   \
      "The user's real name is verified, or its verification is under way: nothing to do.")       \
    /** The real-name page was closed unverified. Broadcast. */                                   \
    X(NOTIFY_REAL_NAME_CLOSED, 7,                                                                 \
      "The user closed the real-name page without verifying: go on as for an unverified user.")   \
    /** OpenRealNameInfo's answer had status 2. App, inside OpenRealNameInfo. */                  \
    X(NOTIFY_REAL_NAME_STATUS_2, 8,                                                               \
      "The account service answered OpenRealNameInfo with status 2: nothing to do unless the "    \
      "application handles that status.")                                                         \
    /** OpenOOBELogin's answer had status 1. App, inside OpenOOBELogin. */                        \
    X(NOTIFY_OOBE_LOGIN_STATUS_1, 9,                                                              \
      "The account service answered OpenOOBELogin with status 1: nothing to do unless the "       \
      "application handles that status.")                                                         \
    /** The password check ended. data2: the service's message as compact                         \
     *  JSON text (a JSON string keeps its quotes), or an empty text when it                      \
     *  sent none. Broadcast. */                                                                  \
    X(NOTIFY_PWD_VERIFY_RESULT, 10,                                                               \
      "The password check ended: its result is the JSON text in data2 "                           \
      "(empty when the service sent none).")                                                      \
    /** The account centre was closed. Broadcast. */                                              \
    X(NOTIFY_ACCOUNT_CENTER_CLOSED, 11,                                                           \
      "The user closed the account centre: "                                                      \
      "ask again who is signed in (HasAccountChanged) before going on.")                          \
    /** The child-growth page ended. data2 as for #NOTIFY_PWD_VERIFY_RESULT.                      \
     *  Broadcast. */                                                                             \
    X(NOTIFY_GROW_UP_RESULT, 12,                                                                  \
      "The child-growth page ended: its result is the JSON text in data2 "                        \
      "(empty when the service sent none).")                                                      \
    /** A sign-in resumed after login ended with account state 4. Broadcast. */                   \
    X(NOTIFY_AUTH_CODE_STATE_4, 13,                                                               \
      "The sign-in resumed after the user's login was refused (account state 4): tell the user "  \
      "that signing in did not work.")

/** @} */

/* One enumerator per row: "name = value,". */
#define NXACCOUNT_ENUMERATOR_(name, value, text) name = value,

/** @brief Result codes returned by every export: the rows of #NXACCOUNT_RESULT_CODES. */
enum NxAccountResultCode { NXACCOUNT_RESULT_CODES(NXACCOUNT_ENUMERATOR_) };

/** @brief Notification types passed to the NotifyFunction: the rows of #NXACCOUNT_NOTIFY_TYPES. */
enum NxAccountNotifyType { NXACCOUNT_NOTIFY_TYPES(NXACCOUNT_ENUMERATOR_) };

#undef NXACCOUNT_ENUMERATOR_

/**
 * @brief The application's notify callback.
 *
 * @param type  one of #NxAccountNotifyType.
 * @param data  NUL-terminated UTF-8 text, or null (see the type).
 * @param data2 NUL-terminated UTF-8 text, or null (see the type).
 *
 * Threads: called on the application's thread from inside SignIn,
 * AccountPickerSignIn, SilentSignIn (types 1 and -1), OpenRealNameInfo (8) and
 * OpenOOBELogin (9), before the export returns; on a broadcast thread of the
 * base library for everything else. Calls on different threads may overlap,
 * so the callback must be safe to run concurrently with itself and with the
 * application's other threads.
 *
 * Texts: both belong to the library and are valid only until the callback
 * returns; copy what you keep. The access code in data is a secret of the
 * application: the library never logs it.
 *
 * Inside the callback: every export may be called (see the threading table
 * at the top of this file). Return promptly: a broadcast thread handles one
 * broadcast at a time, Uninit waits for callbacks in progress there, and
 * while a resumed sign-in is being delivered other threads' sign-in calls
 * wait. Do not let a C++ exception leave the callback.
 */
typedef void (*NotifyFunction)(int type, const char* data, const char* data2);

/**
 * @brief Initialises the library: records the process, creates the broadcast
 * receiver, initialises the base library and registers the receiver with it.
 *
 * Calling it is optional: the other exports (but SetLogoutEnable) initialise
 * the library themselves. A second call returns at once.
 *
 * @return #SDK_OK (0) when the library is initialised; otherwise one of the
 * initialisation failures (#SDK_ERR_INIT 3, #SDK_ERR_FAILED 9,
 * #SDK_ERR_BASE_INIT 12), after which the library is back in its state
 * before the call and a later call tries again.
 * @par Notifications
 * None. Broadcasts, and so notifications on the broadcast thread, may arrive
 * from the moment it succeeds.
 * @par Threads
 * On an application thread, waits for a start or stop of the library in
 * progress on another thread; see note (a) of the threading table.
 */
NXACCOUNT_API int Init(void);

/**
 * @brief Stops the library: the base library stops delivering broadcasts,
 * then the receiver is destroyed and the base library released.
 *
 * The registered notify callback stays registered; the library can be
 * initialised again afterwards.
 *
 * @return #SDK_OK (0), also when the library was not initialised.
 * @par Notifications
 * None; none arrives after it has returned.
 * @par Threads
 * Waits for broadcasts in progress on other threads, notify callbacks
 * included, and on an application thread for a start or stop in progress
 * on another thread; see note (b) of the threading table. Never call it on
 * a thread that your callback waits for.
 */
NXACCOUNT_API int Uninit(void);

/**
 * @brief Initialises the library if it is not initialised yet; the same as
 * Init, but silent when the library is already initialised.
 *
 * @return #SDK_OK (0), or one of the initialisation failures (#SDK_ERR_INIT
 * 3, #SDK_ERR_FAILED 9, #SDK_ERR_BASE_INIT 12).
 * @par Notifications
 * None.
 * @par Threads
 * As Init.
 */
NXACCOUNT_API int GetServiceStatus(void);

/**
 * @brief Registers the application's notify callback, replacing any earlier
 * one. May be called at any time, before Init too; it does not initialise the
 * library, and the callback survives Uninit.
 *
 * @param callback the callback; must not be null.
 * @return #SDK_OK (0) when registered; #SDK_ERR_INVALID_PARAM (5) when
 * callback is null, and the earlier callback stays registered.
 * @par Notifications
 * None. A notification already in progress finishes with the callback it
 * started with.
 * @par Threads
 * Any thread; waits for nothing.
 */
NXACCOUNT_API int RegisterNotifyFunction(NotifyFunction callback);

/**
 * @brief Signs the user in for the application and obtains an access code.
 *
 * @param appId the application's id; must not be null. An empty text sends
 *              the application's client id instead.
 * @param scope the scope asked for; must not be null.
 * @param extendedParams a JSON object whose members are sent with the
 *              request, or null; text that is not a JSON object (or null)
 *              is not sent.
 * @return
 * - #SDK_OK (0): the access code has been delivered by #NOTIFY_SIGNED_IN
 *   before the call returned.
 * - #SDK_PENDING (6): the user must log in first. The sign-in is kept; when
 *   the user has logged in, the library asks again and the access code
 *   arrives by #NOTIFY_SIGNED_IN on the broadcast thread.
 * - #SDK_ERR_INVALID_PARAM (5): appId or scope is null; the answer carried
 *   an unexpected message id or account state 5.
 * - #SDK_ACCT_STATE_2 (7), #SDK_ACCT_STATE_4 (10), #SDK_ACCT_STATE_6 (1301):
 *   the answer's account state 2, 4 or 6.
 * - #SDK_ACCT_STATE_UNKNOWN (8): an account state outside 0 to 6; also
 *   notifies #NOTIFY_SIGN_IN_ERROR.
 * - #SDK_ERR_INTERNAL (1): the answer was 6 but appId (39 bytes at most),
 *   scope or extendedParams (1023 bytes at most each) is too long to keep.
 * - #SDK_ERR_FAILED (9): the answer lacks a numeric message id or has a
 *   member of the wrong type.
 * - initialisation failures (3, 9, 12), request failures (-1, 5, 9, 13, 16,
 *   17).
 * @par Notifications
 * #NOTIFY_SIGNED_IN (1) with the access code or #NOTIFY_SIGN_IN_ERROR (-1)
 * on the calling thread, before the call returns. After #SDK_PENDING, on the
 * broadcast thread: #NOTIFY_SIGNED_IN with the access code, #NOTIFY_SIGN_IN_ERROR
 * or #NOTIFY_AUTH_CODE_STATE_4 (13) from the resumed sign-in, which is of
 * the kind that started it; #NOTIFY_SIGN_IN_CLOSED (2) when the user closes
 * the page; #NOTIFY_SIGNED_IN with the access code from an access-code
 * broadcast, #NOTIFY_AUTH_CODE_ERROR_7 (4), #NOTIFY_AUTH_CODE_ERROR_8 (5),
 * #NOTIFY_LOGIN_STATUS_3 (0) and #NOTIFY_LOGIN_STATUS_0 (3).
 * @par Threads
 * Waits for its request, never for a callback on another thread; initialises
 * on demand. Sign-ins may run on several threads at once: each request is of
 * its own export's kind.
 */
NXACCOUNT_API int SignIn(const char* appId, const char* scope, const char* extendedParams);

/**
 * @brief Signs the user in through the account picker. Arguments, results,
 * notifications and threads as for SignIn; the account information in data2
 * of #NOTIFY_SIGNED_IN always is a JSON object with the member "accountAttr"
 * ("1" for a login of type 2, else "0").
 */
NXACCOUNT_API int AccountPickerSignIn(const char* appId, const char* scope, const char* extendedParams);

/**
 * @brief Signs the user in without asking, where the account service allows
 * it. Arguments, results, notifications and threads as for SignIn.
 */
NXACCOUNT_API int SilentSignIn(const char* appId, const char* scope, const char* extendedParams);

/**
 * @brief Asks whether an account is signed in.
 *
 * @return
 * - #SDK_OK (0): an account is signed in.
 * - #SDK_ACCT_NOT_LOGIN (2001): none is.
 * - #SDK_ACCT_LOGGING_IN_FIT (2009), #SDK_ACCT_LOGGING_IN_NOT_FIT (2010): a
 *   sign-in is in progress.
 * - #SDK_ERR_FAILED (9): the answer lacks its flags or they are too short.
 * - initialisation failures (3, 9, 12), request failures (-1, 9, 13, 16, 17).
 * @par Notifications
 * None.
 * @par Threads
 * Waits for its request; initialises on demand.
 */
NXACCOUNT_API int IsAccountLoggedIn(void);

/**
 * @brief Asks whether the signed-in account is still the one with the given
 * user id.
 *
 * @param userId one or more ASCII letters and digits.
 * @return
 * - #SDK_OK (0): the signed-in account is this one.
 * - #SDK_ACCT_NOT_FIT (11): another account is signed in.
 * - #SDK_ACCT_NOT_LOGIN (2001): no account is signed in.
 * - #SDK_ACCT_LOGGING_IN_FIT (2009), #SDK_ACCT_LOGGING_IN_NOT_FIT (2010): a
 *   sign-in is in progress, of this account or of another one.
 * - #SDK_ERR_INVALID_PARAM (5): userId is null, empty, or holds another
 *   character; nothing is sent.
 * - #SDK_ERR_FAILED (9): the answer lacks its flags or they are too short.
 * - initialisation failures (3, 9, 12; checked before the argument), request
 *   failures (-1, 9, 13, 16, 17).
 * @par Notifications
 * None.
 * @par Threads
 * Waits for its request; initialises on demand.
 */
NXACCOUNT_API int HasAccountChanged(const char* userId);

/**
 * @brief Asks the account service for its OAuth domain.
 *
 * @param buffer receives the domain and a terminating zero byte.
 * @param length the buffer's size in bytes. Nothing is ever written past it.
 * @return
 * - #SDK_OK (0): the buffer holds the domain.
 * - #SDK_ERR_INIT (3): the domain and its terminator do not fit; only the
 *   buffer's first byte is set to zero.
 * - #SDK_ERR_INVALID_PARAM (5): buffer is null or length is not positive;
 *   nothing is sent.
 * - #SDK_ERR_FAILED (9): the answer has no domain, or an empty one.
 * - initialisation failures (3, 9, 12; checked before the arguments),
 *   request failures (-1, 9, 13, 16, 17).
 * The buffer is written only on 0, and on 3 when the domain does not fit.
 * @par Notifications
 * None.
 * @par Threads
 * Waits for its request; initialises on demand.
 */
NXACCOUNT_API int GetOAuthDomain(char* buffer, int length);

/**
 * @brief Asks whether the account service supports accounts of a country.
 *
 * @param countryCode two or three ASCII letters, in either case.
 * @return
 * - #SDK_OK (0): supported.
 * - #SDK_NOT_SUPPORTED (2): not supported.
 * - #SDK_ERR_INVALID_PARAM (5): countryCode is null, empty or not two or
 *   three ASCII letters; nothing is sent.
 * - #SDK_ERR_FAILED (9): the answer says neither.
 * - initialisation failures (3, 9, 12; checked before the argument), request
 *   failures (-1, 9, 13, 16, 17).
 * @par Notifications
 * None.
 * @par Threads
 * Waits for its request; initialises on demand.
 */
NXACCOUNT_API int IsSupportAccount(const char* countryCode);

/**
 * @brief Opens the account centre. The same as OpenAccountCenterEx(NULL).
 */
NXACCOUNT_API int OpenAccountCenter(void);

/**
 * @brief Opens the account centre with a parameter text for the page.
 *
 * @param exParam passed to the page as text when it is one JSON value (of any
 *                type); otherwise, and when null or empty, not sent.
 * @return
 * - #SDK_OK (0): the page is shown.
 * - #SDK_PENDING (6): the account service goes on with the request.
 * - #SDK_ERR_FAILED (9): the answer has no status.
 * - initialisation failures (3, 9, 12), request failures (-1, 5, 9, 13, 16,
 *   17).
 * @par Notifications
 * #NOTIFY_ACCOUNT_CENTER_CLOSED (11) on the broadcast thread when the user
 * closes the account centre.
 * @par Threads
 * Waits for its request, not for the user; initialises on demand.
 */
NXACCOUNT_API int OpenAccountCenterEx(const char* exParam);

/**
 * @brief Opens the real-name information page.
 *
 * @param appID the application id sent to the page; must not be null.
 * @param sourceApp the source application sent to the page; must not be null.
 * @return
 * - #SDK_OK (0): the account service took the request.
 * - #SDK_ERR_INVALID_PARAM (5): appID or sourceApp is null; nothing is sent.
 * - #SDK_ERR_FAILED (9): the answer has no status.
 * - initialisation failures (3, 9, 12), request failures (-1, 5, 9, 13, 16,
 *   17).
 * @par Notifications
 * #NOTIFY_REAL_NAME_STATUS_2 (8) on the calling thread, before the call
 * returns, when the answer has status 2. Later, on the broadcast thread:
 * #NOTIFY_REAL_NAME_AUTH (6) when the user is verified or
 * verification is under way, #NOTIFY_REAL_NAME_CLOSED (7) when the page was
 * closed unverified.
 * @par Threads
 * Waits for its request, not for the user; initialises on demand.
 */
NXACCOUNT_API int OpenRealNameInfo(const char* appID, const char* sourceApp);

/**
 * @brief Opens the out-of-box login page.
 *
 * @return
 * - #SDK_OK (0): the account service took the request.
 * - #SDK_ERR_FAILED (9): the library could not be initialised (whatever the
 *   reason), or the answer has no status.
 * - request failures (-1, 9, 13, 16, 17).
 * @par Notifications
 * #NOTIFY_OOBE_LOGIN_STATUS_1 (9) on the calling thread, before the call
 * returns, when the answer has status 1. No later notification.
 * @par Threads
 * Waits for its request; initialises on demand.
 */
NXACCOUNT_API int OpenOOBELogin(void);

/**
 * @brief Starts a password check with the user.
 *
 * @param chkPwdType the kind of check: 0 or 1, passed on unchanged.
 * @return
 * - #SDK_OK (0): the account service took the request.
 * - #SDK_ERR_INVALID_PARAM (5): chkPwdType is neither 0 nor 1; nothing is
 *   sent.
 * - #SDK_ERR_FAILED (9): the library could not be initialised (whatever the
 *   reason; checked before the argument), or the answer lacks its error type.
 * - any other value: the account service's own error type, untranslated.
 * - request failures (-1, 9, 13, 16, 17).
 * @par Notifications
 * #NOTIFY_PWD_VERIFY_RESULT (10) on the broadcast thread when the check
 * ends.
 * @par Threads
 * Waits for its request, not for the user; initialises on demand.
 */
NXACCOUNT_API int VerifyPassword(int chkPwdType);

/**
 * @brief Opens the child-growth (guardianship) page.
 *
 * @return As VerifyPassword, without #SDK_ERR_INVALID_PARAM.
 * @par Notifications
 * #NOTIFY_GROW_UP_RESULT (12) on the broadcast thread when the page ends.
 * @par Threads
 * Waits for its request, not for the user; initialises on demand.
 */
NXACCOUNT_API int OpenChildGrowUp(void);

/**
 * @brief Registers with the account service that the application restricts
 * logout.
 *
 * @param param a JSON object (or null) with the optional members "name" and
 *              "description", sent as they are, and "useDebugAppID" with
 *              "appID": unless "useDebugAppID" is absent or the JSON string
 *              "false", "appID" is sent in place of the client id.
 * @return
 * - #SDK_OK (0): registered.
 * - #SDK_ERR_FAILED (9): no account is signed in; the answer has no result;
 *   or the library is not initialised (this export does not initialise it:
 *   call Init first).
 * - #SDK_ERR_RESPONSE (-1): the service answered with another result.
 * - #SDK_ERR_INVALID_PARAM (5): param is null, not JSON, or neither an object
 *   nor null; nothing is sent.
 * - request failures (-1, 5, 9, 13, 16, 17).
 * @par Notifications
 * None.
 * @par Threads
 * Waits for its request.
 */
NXACCOUNT_API int SetLogoutEnable(const char* param);

/* A switch's case per row, returning the row's name or its text. */
#define NXACCOUNT_NAME_CASE_(name, value, text) \
    case name:                                  \
        return #name;
#define NXACCOUNT_TEXT_CASE_(name, value, text) \
    case name:                                  \
        return text;

/**
 * @brief The name of a result code, e.g. "SDK_OK" for 0; "unknown" for a
 * value without a name. Not an export: compiled into the caller.
 */
static inline const char* NxAccountResultName(int code) {
    switch (code) {
        NXACCOUNT_RESULT_CODES(NXACCOUNT_NAME_CASE_)
        default:
            return "unknown";
    }
}

/**
 * @brief The name of a notification type, e.g. "NOTIFY_SIGNED_IN" for 1;
 * "unknown" for a value without a name. Not an export: compiled into the
 * caller. Type 1 has two meanings, told apart by its data (see
 * #NOTIFY_SIGNED_IN).
 */
static inline const char* NxAccountNotifyName(int type) {
    switch (type) {
        NXACCOUNT_NOTIFY_TYPES(NXACCOUNT_NAME_CASE_)
        default:
            return "unknown";
    }
}

/**
 * @name Texts for result codes and notification types
 *
 * One sentence each, in English: what happened and what the application
 * should do about it, for logs and for developers (not meant to be shown to
 * the user as they are). Static texts; not exports: compiled into the caller.
 *
 * @par Base-library error codes (BaseErrCodeMap)
 * A request can fail in the base service library: it hands the request's
 * callback a non-zero return code, or the response header carries a
 * non-zero "error_code" (a decimal text). The library translates that code
 * with this fixed table; every code not listed, negative ones included,
 * gives #SDK_ERR_FAILED (9). The raw code is in the library's log ("base ret
 * code is " or "base err code is ").
 * @verbatim
   Base-library code                                        | Result
   ---------------------------------------------------------+-------------------------
   907135003, 907135005, 907135007, 907135008, 907135010,   | SDK_ERR_BASE_13 (13)
   907135013, 907135016                                     |
   907135017                                                | SDK_ERR_BASE_16 (16)
   907135006, 907135012                                     | SDK_ERR_BASE_17 (17)
   907135002, 907135004, and every code not listed          | SDK_ERR_FAILED (9)
   0                                                        | the response decides
   @endverbatim
 */
/** @{ */

/** What a result code means for the application, e.g. for #SDK_PENDING "The
 *  outcome comes later: ..."; a text of its own for a value without a name. */
static inline const char* NxAccountResultText(int code) {
    switch (code) {
        NXACCOUNT_RESULT_CODES(NXACCOUNT_TEXT_CASE_)
        default:
            return "Not a result code of this library; from VerifyPassword or OpenChildGrowUp it is the "
                   "account service's own error type: tell the user that the check did not work.";
    }
}

/** What a notification means for the application, e.g. for
 *  #NOTIFY_SIGN_IN_CLOSED "The user closed the sign-in page: ..."; a text of
 *  its own for a value without a name. */
static inline const char* NxAccountNotificationText(int type) {
    switch (type) {
        NXACCOUNT_NOTIFY_TYPES(NXACCOUNT_TEXT_CASE_)
        default:
            return "Not a notification type of this library: ignore it.";
    }
}

/** @} */

#undef NXACCOUNT_NAME_CASE_
#undef NXACCOUNT_TEXT_CASE_

#ifdef __cplusplus
}
#endif

#endif /* NXACCOUNTSDK_H */
