/**
 * @file nx_testkit_c.h
 * @brief The test kit's control interface in plain C, for tests in C and for
 * programs in other languages (through their foreign-function interface).
 *
 * The kit is a stand-in for the base service library (qvscore_base) that
 * NxAccountSdk loads in place of the real one. Through these functions a
 * test sets up what the account service answers, sends broadcasts, waits,
 * and reads what the library sent and logged. The C++ interface
 * (nx_testkit.h, nx_simulated_service.h) does the same with C++ types; both
 * drive one kit and may be mixed.
 *
 * Rules that hold for every function:
 * - Texts are NUL-terminated UTF-8; arguments are only read during the call.
 * - Functions returning int return #NXTESTKIT_OK (0) or one of the other
 *   #NxTestKitResult values; after a failure nx_testkit_last_error() says why.
 * - Functions returning `char*` return JSON text that belongs to the caller,
 *   who releases it with nx_testkit_free(); NULL on failure.
 * - Functions returning `const char*` return text that belongs to the kit
 *   (see each function for how long it lives); never free it.
 * - Everything is thread-safe, and nothing needs a callback.
 *
 * A test in C:
 * @code
 *   nx_testkit_reset();
 *   nx_testkit_load_service("{\"signedIn\": false}");  // the user logs in on the sign-in page
 *   RegisterNotifyFunction(OnNotify);
 *   int result = SignIn("10086", "openid", NULL);     // SDK_PENDING; the code comes later
 *   nx_testkit_wait(5000);                            // the login and the access code have come
 *   char* requests = nx_testkit_requests_json();
 *   ...
 *   nx_testkit_free(requests);
 * @endcode
 */
#ifndef NX_TESTKIT_C_H
#define NX_TESTKIT_C_H

#if defined(_WIN32)
#if defined(QVSCORE_BASE_BUILDING)
#define NXTESTKIT_C_API __declspec(dllexport)
#else
#define NXTESTKIT_C_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define NXTESTKIT_C_API __attribute__((visibility("default")))
#else
#define NXTESTKIT_C_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/** @brief Results of the control functions. */
enum NxTestKitResult {
    NXTESTKIT_OK = 0,                /**< done */
    NXTESTKIT_ERR_ARGUMENT = 1,      /**< an argument is missing or not what it must be */
    NXTESTKIT_ERR_TIMEOUT = 2,       /**< what was waited for did not happen in time */
    NXTESTKIT_ERR_NOT_DELIVERED = 3, /**< no receiver is registered: the library is not initialised */
    NXTESTKIT_ERR_MEMORY = 4         /**< memory ran out */
};

/**
 * @brief Statuses that the kit's BaseSDKInitWithSerStatus answers when its
 * environment cannot be used (the library then returns #SDK_ERR_FAILED, 9,
 * and logs the status).
 */
enum NxTestKitInitStatus {
    NXTESTKIT_STATUS_SCENARIO_REFUSED = 9001, /**< NXTESTKIT_SCENARIO cannot be used */
    NXTESTKIT_STATUS_LOG_REFUSED = 9002,      /**< NXTESTKIT_LOG cannot be opened */
    NXTESTKIT_STATUS_EMULATOR_REFUSED = 9003  /**< NXTESTKIT_EMULATOR is no address of a running emulator */
};

/**
 * @brief Message ids of the broadcasts that the library handles (the "messageId"
 * of a broadcast's body), as the library's protocol table has them (a test
 * holds the two to each other). docs/testing-with-the-kit.md gives each body.
 */
enum NxTestKitMessageId {
    NXTESTKIT_MSG_LOGIN_STATUS = 0xC0002,           /**< the user's login status changed */
    NXTESTKIT_MSG_ACCESS_CODE = 0x660001,           /**< the access code, or why there is none */
    NXTESTKIT_MSG_SIGN_IN_PAGE_CLOSED = 0x660003,   /**< the user closed the sign-in page */
    NXTESTKIT_MSG_SYSTEM_ACCOUNT_LOGIN = 0x66000B,  /**< a login through the system account */
    NXTESTKIT_MSG_REAL_NAME_CLOSED = 0x66000D,      /**< the real-name page was closed */
    NXTESTKIT_MSG_REAL_NAME_CLOSED_B = 0x66000E,    /**< the same, under its second id */
    NXTESTKIT_MSG_REAL_NAME_VERIFYING = 0x66000F,   /**< real-name verification is under way */
    NXTESTKIT_MSG_PASSWORD_CHECK_DONE = 0x660012,   /**< the password check ended */
    NXTESTKIT_MSG_ACCOUNT_CENTER_CLOSED = 0x660013, /**< the account centre was closed */
    NXTESTKIT_MSG_CHILD_GROWTH_DONE = 0x660014      /**< the child-growth page ended */
};

/** @name Texts */
/** @{ */

/** The line that the kit writes on standard error at the first initialisation
 *  in a process, without its line end. Static text of the kit. */
NXTESTKIT_C_API const char* nx_testkit_notice(void);

/** Why the last function that failed on this thread failed; "" when none
 *  has. Lives until the next failure on this thread. */
NXTESTKIT_C_API const char* nx_testkit_last_error(void);

/** Releases a text returned as `char*` by this interface; NULL is ignored. */
NXTESTKIT_C_API void nx_testkit_free(char* text);

/** @} */

/** @name Set-up */
/** @{ */

/** Back to the state of a freshly loaded kit: the simulated service stopped,
 *  scripted answers, recorded requests and log lines dropped, client id and
 *  init status back to their defaults; posted broadcasts still running are
 *  waited for. The library's registered receiver stays. Not from inside a
 *  notify callback. */
NXTESTKIT_C_API void nx_testkit_reset(void);

/**
 * Runs the simulated account service with a state given as the JSON text of
 * a scenario's "service" object (members left out keep their defaults; "{}"
 * is a signed-in account with a fixed access code). When the service runs
 * already, only its state is replaced. From then on it answers every request
 * that no scripted answer is queued for, and plays the user's part.
 * @return #NXTESTKIT_OK; #NXTESTKIT_ERR_ARGUMENT when the text is NULL, not
 * JSON, or has an unknown member or one of the wrong type (the service is
 * then left as it was).
 */
NXTESTKIT_C_API int nx_testkit_load_service(const char* service_json);

/** Stops the simulated service; broadcasts it has not sent yet are dropped.
 *  Not from inside a notify callback. */
NXTESTKIT_C_API void nx_testkit_stop_service(void);

/**
 * Queues the answer to one of the next requests, in order, ahead of the
 * simulated service.
 * @param ret_code the base library's return code: 0, or a base-library error
 *                 code, which the library translates (docs: BaseErrCodeMap).
 * @param header   the response header's JSON text, or NULL for a null pointer.
 * @param body     the response body's JSON text, or NULL for a null pointer.
 * @return #NXTESTKIT_OK, or #NXTESTKIT_ERR_MEMORY.
 */
NXTESTKIT_C_API int nx_testkit_queue_answer(int ret_code, const char* header, const char* body);

/** Queues a successful answer: return code 0, header {"error_code":"0"} and
 *  the body (NULL for a null pointer). */
NXTESTKIT_C_API int nx_testkit_queue_ok(const char* body);

/** Queues a request that gets no answer: SendRequest returns without calling
 *  back, and the library's call ends with #SDK_ERR_RESPONSE (-1). */
NXTESTKIT_C_API int nx_testkit_queue_no_answer(void);

/** GetClientId's text ("100200300" until reset). NULL is refused. */
NXTESTKIT_C_API int nx_testkit_set_client_id(const char* client_id);

/** BaseSDKInitWithSerStatus's result (0 until reset): 8 makes the library's
 *  Init return #SDK_ERR_BASE_INIT (12), other non-zero values #SDK_ERR_FAILED. */
NXTESTKIT_C_API void nx_testkit_set_init_status(int status);

/** @} */

/** @name Broadcasts */
/** @{ */

/**
 * Sends a broadcast to the library on a thread of the kit and returns at once
 * (as nxtestkit::PostBroadcast: in the order posted, at most eight at once).
 * @param message the whole broadcast message (see nx_testkit_broadcast()).
 * @return #NXTESTKIT_OK; #NXTESTKIT_ERR_ARGUMENT for NULL.
 */
NXTESTKIT_C_API int nx_testkit_post_broadcast(const char* message);

/**
 * Sends a broadcast to the library on a thread of the kit and waits until the
 * library has handled it, its notify callback included.
 * @param message the whole broadcast message, or NULL for a null pointer.
 * @return #NXTESTKIT_OK; #NXTESTKIT_ERR_NOT_DELIVERED when no receiver is
 * registered.
 */
NXTESTKIT_C_API int nx_testkit_deliver_broadcast(const char* message);

/**
 * Waits until every broadcast that the simulated service has caused so far
 * has been handled by the library, and every posted broadcast too.
 * @param timeout_ms how long to wait for the service's broadcasts; not negative.
 * @return #NXTESTKIT_OK; #NXTESTKIT_ERR_TIMEOUT; #NXTESTKIT_ERR_ARGUMENT.
 */
NXTESTKIT_C_API int nx_testkit_wait(int timeout_ms);

/** 1 when the library's broadcast receiver is registered (the library is
 *  initialised), else 0. */
NXTESTKIT_C_API int nx_testkit_has_receiver(void);

/** @} */

/** @name What the library did */
/** @{ */

/** Every request since the last reset, in order, as a JSON array of objects
 *  {"header": text, "body": text}, each text exactly as the library sent it
 *  (JSON itself). Caller frees. */
NXTESTKIT_C_API char* nx_testkit_requests_json(void);

/** Every log line since the last reset, in order, as a JSON array of objects
 *  {"level": "info"|"warning"|"error", "tag": text, "text": text}. Caller frees. */
NXTESTKIT_C_API char* nx_testkit_logs_json(void);

/** @} */

/** @name Builders: JSON texts that tests would otherwise write by hand; caller frees */
/** @{ */

/** The body of a sign-in answer that hands out the access code; account_info
 *  (JSON text, or NULL for none) is sent as "exMsg". */
NXTESTKIT_C_API char* nx_testkit_sign_in_code_body(const char* access_code, const char* account_info);

/** The body of a sign-in answer with an account state: 1 or 3 "the user must
 *  log in first" (the sign-in returns #SDK_PENDING), 2, 4, 5, 6, any other
 *  value (see docs/testing-with-the-kit.md). */
NXTESTKIT_C_API char* nx_testkit_sign_in_state_body(int account_state);

/**
 * A broadcast message for this library: the header it needs and the body
 * (a JSON object's text, or NULL for {}) with "messageId", "fromModuleId"
 * and "toModuleId" set, and, where the body does not set them, the members
 * that name this process and its login: "sdkProcessId" (this process),
 * "winSessionId" (this session), "accountLoginType" 1 and "errorCode" 0.
 * So {"status": 1} under #NXTESTKIT_MSG_LOGIN_STATUS is the user's login.
 * NULL, with #NXTESTKIT_ERR_ARGUMENT, when the body is not a JSON object.
 */
NXTESTKIT_C_API char* nx_testkit_broadcast(int message_id, const char* body_json);

/** @} */

#ifdef __cplusplus
}
#endif

#endif /* NX_TESTKIT_C_H */
