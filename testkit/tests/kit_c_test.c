/* The kit's C control interface (nx_testkit_c.h), used from C as a test in C
 * would use it: scripted answers, the simulated service loaded from JSON
 * text, broadcasts, the records as JSON text, builders and refusals. */
#include <stdio.h>
#include <string.h>

#include "NxAccountSdk.h"
#include "nx_testkit_c.h"

/* Counts failed checks. A failed check reports and lets the test go on, so one run can show
   several failures; main() turns a count above zero into exit status 1. */
static int g_failures = 0;

/* The do/while (0) makes the macro one statement, so it still needs its semicolon and can stand in
   an unbraced if. */
#define CHECK(condition)                                                                  \
    do {                                                                                  \
        if (!(condition)) {                                                               \
            fprintf(stderr, "%s:%d: CHECK failed: %s\n", __FILE__, __LINE__, #condition); \
            ++g_failures;                                                                 \
        }                                                                                 \
    } while (0)

/* Both arguments are evaluated once, into locals. That matters because the actual value is often a
   call with an effect: a second IsAccountLoggedIn() in the failure message would take the next
   scripted answer. The kit's last error is printed as a hint and may stem from an earlier call. */
#define CHECK_EQ_INT(expected, actual)                                                                   \
    do {                                                                                                 \
        const int expected_ = (expected);                                                                \
        const int actual_ = (actual);                                                                    \
        if (expected_ != actual_) {                                                                      \
            fprintf(stderr, "%s:%d: %s is %d, expected %d (%s)\n", __FILE__, __LINE__, #actual, actual_, \
                    expected_, nx_testkit_last_error());                                                 \
            ++g_failures;                                                                                \
        }                                                                                                \
    } while (0)

/* A NULL actual text counts as a failure and prints as (null); the expected text must not be NULL,
   since strcmp reads it. */
#define CHECK_EQ_TEXT(expected, actual)                                                            \
    do {                                                                                           \
        const char* expected_ = (expected);                                                        \
        const char* actual_ = (actual);                                                            \
        if (actual_ == NULL || strcmp(expected_, actual_) != 0) {                                  \
            fprintf(stderr, "%s:%d: %s is \"%s\", expected \"%s\"\n", __FILE__, __LINE__, #actual, \
                    actual_ != NULL ? actual_ : "(null)", expected_);                              \
            ++g_failures;                                                                          \
        }                                                                                          \
    } while (0)

/* The last notification. Written by the callback, on the test's thread or
 * on a thread of the kit; read after nx_testkit_wait() or a delivered
 * broadcast has returned, which the kit orders after the callback. */
static struct {
    /* Notifications since StartFresh(), so a test can tell one notification from a repeated one. */
    int count;
    int type;
    /* Keeps a NULL data apart from an empty one, which CopyText() would both store as "". */
    int hasData;
    /* Longer texts are cut to 127 characters here and to 255 in data2, so an expected text must
       fit to compare equal. */
    char data[128];
    char data2[256];
} g_last;

/* Copies at most size - 1 characters and always terminates; size must be at least 1. strncpy
   writes no terminator when the text fills the space it is given, hence the explicit one in the
   last byte. NULL becomes "". */
static void CopyText(char* buffer, size_t size, const char* text) {
    buffer[0] = '\0';
    if (text != NULL) {
        strncpy(buffer, text, size - 1);
        buffer[size - 1] = '\0';
    }
}

/* Copies the texts instead of keeping the pointers, so g_last can be read after the callback has
   returned. */
static void OnNotify(int type, const char* data, const char* data2) {
    ++g_last.count;
    g_last.type = type;
    g_last.hasData = data != NULL;
    CopyText(g_last.data, sizeof g_last.data, data);
    CopyText(g_last.data2, sizeof g_last.data2, data2);
}

/* Counts matches that do not overlap, as the search resumes behind the match: "aa" is found twice
   in "aaaa". A NULL text gives 0. The part must not be empty, or the search would never advance. */
static int Occurrences(const char* text, const char* part) {
    int count = 0;
    const char* at = text;
    while (at != NULL && (at = strstr(at, part)) != NULL) {
        ++count;
        at += strlen(part);
    }
    return count;
}

/* Every test begins here, so none depends on what the one before it left. g_last is cleared after
   Uninit() and the reset, so a notification that arrives during those two calls is not counted for
   the new test. Init() is left to the tests that need it explicitly. */
static void StartFresh(void) {
    Uninit();
    nx_testkit_reset();
    memset(&g_last, 0, sizeof g_last);
    RegisterNotifyFunction(OnNotify);
}

/* Queues five answers, then makes five calls that use them up in the same order. The results pair
   by position: moving a queue line means moving its check as well. */
static void ScriptedAnswersGiveTheirResults(void) {
    char* requests;
    char* logs;
    StartFresh();
    CHECK_EQ_INT(NXTESTKIT_OK, nx_testkit_queue_ok("{\"checkResult\":\"000\"}"));
    CHECK_EQ_INT(NXTESTKIT_OK, nx_testkit_queue_answer(907135017, "", ""));
    /* The base call itself succeeds here (code 0) and the error stands in the header, so this
       covers a different path from the failing return code queued before it. */
    CHECK_EQ_INT(NXTESTKIT_OK, nx_testkit_queue_answer(0, "{\"error_code\":\"907135006\"}", "{}"));
    /* A missing header and no answer at all both end in SDK_ERR_RESPONSE, the last two results
       below. */
    CHECK_EQ_INT(NXTESTKIT_OK, nx_testkit_queue_answer(0, NULL, NULL));
    CHECK_EQ_INT(NXTESTKIT_OK, nx_testkit_queue_no_answer());

    CHECK_EQ_INT(SDK_OK, IsAccountLoggedIn());
    CHECK_EQ_INT(SDK_ERR_BASE_16, IsAccountLoggedIn());
    CHECK_EQ_INT(SDK_ERR_BASE_17, IsAccountLoggedIn());
    CHECK_EQ_INT(SDK_ERR_RESPONSE, IsAccountLoggedIn());
    CHECK_EQ_INT(SDK_ERR_RESPONSE, IsAccountLoggedIn());

    requests = nx_testkit_requests_json();
    CHECK(requests != NULL);
    /* The recorded body is a string that holds JSON text, so its quotes are escaped once in the
       JSON and once more for C. The count is 5 because the request that got no answer is recorded
       too. */
    CHECK_EQ_INT(
        5, Occurrences(requests, "{\"body\":\"{\\\"fromModuleId\\\":6684672,\\\"messageId\\\":524332,"));
    CHECK_EQ_INT(5, Occurrences(requests, "\\\"api_name\\\":\\\"Account.HasAccountChanged\\\""));
    /* The JSON texts and built messages belong to the caller, who returns them with
       nx_testkit_free(). */
    nx_testkit_free(requests);

    logs = nx_testkit_logs_json();
    CHECK(logs != NULL);
    CHECK_EQ_INT(
        1, Occurrences(logs,
                       "{\"level\":\"warning\",\"tag\":\"Account\",\"text\":\"base ret code is 907135017("));
    /* Two lines: one for the answer without a header, one for the request without an answer. The
       answer with code 907135017 has an empty header too, but is logged by its return code. */
    CHECK_EQ_INT(2, Occurrences(logs, "\"text\":\"resp header is not json("));
    nx_testkit_free(logs);
}

static void ServiceLoadedFromJsonSignsTheUserIn(void) {
    StartFresh();
    CHECK_EQ_INT(NXTESTKIT_OK,
                 nx_testkit_load_service("{\"signedIn\": false, \"accessCode\": \"CCODE123\", "
                                         "\"accountInfo\": {\"nick\": \"Ann\"}, \"followUpDelayMs\": 200}"));
    CHECK_EQ_INT(SDK_ACCT_NOT_LOGIN, IsAccountLoggedIn());
    /* SDK_PENDING means that the access code comes later as a notification; the service sends it
       after the 200 ms set above. The wait that follows must therefore come before g_last is read. */
    CHECK_EQ_INT(SDK_PENDING, SignIn("10086", "openid", NULL));
    CHECK_EQ_INT(NXTESTKIT_OK, nx_testkit_wait(30000));
    CHECK_EQ_INT(1, g_last.count);
    CHECK_EQ_INT(NOTIFY_SIGNED_IN, g_last.type);
    CHECK_EQ_TEXT("CCODE123", g_last.data);
    /* The account information arrives as compact JSON text: the space after the colon in the
       loaded text is gone. */
    CHECK_EQ_TEXT("{\"nick\":\"Ann\"}", g_last.data2);
    /* The sign-in changed the service's state: the same call gave SDK_ACCT_NOT_LOGIN before it. */
    CHECK_EQ_INT(SDK_OK, IsAccountLoggedIn());

    /* A second load replaces the state of the running service. */
    CHECK_EQ_INT(NXTESTKIT_OK, nx_testkit_load_service("{\"supportedCountries\": [\"NL\"]}"));
    /* The country is matched without regard to case: "nl" finds the "NL" in the list. */
    CHECK_EQ_INT(SDK_OK, IsSupportAccount("nl"));
    CHECK_EQ_INT(SDK_NOT_SUPPORTED, IsSupportAccount("DE"));

    nx_testkit_stop_service();
    /* With the service stopped and nothing queued, the call fails just as it does for an
       unanswered request. */
    CHECK_EQ_INT(SDK_ERR_RESPONSE, IsAccountLoggedIn());
}

static void BroadcastsReachTheLibrary(void) {
    char* message;
    StartFresh();
    /* Init() registers the library's broadcast receiver, without which a delivery is refused, as
       the end of this test shows. */
    CHECK_EQ_INT(SDK_OK, Init());
    CHECK_EQ_INT(1, nx_testkit_has_receiver());

    message = nx_testkit_broadcast(NXTESTKIT_MSG_ACCESS_CODE, "{\"accessCode\":\"BCODE1\"}");
    CHECK_EQ_INT(NXTESTKIT_OK, nx_testkit_deliver_broadcast(message));
    nx_testkit_free(message);
    CHECK_EQ_INT(NOTIFY_SIGNED_IN, g_last.type);
    CHECK_EQ_TEXT("BCODE1", g_last.data);
    /* The body carried no account information, which the library passes on as the JSON text null,
       not as a NULL pointer. */
    CHECK_EQ_TEXT("null", g_last.data2);

    message = nx_testkit_broadcast(NXTESTKIT_MSG_LOGIN_STATUS, "{\"status\":1}");
    CHECK_EQ_INT(NXTESTKIT_OK, nx_testkit_deliver_broadcast(message));
    nx_testkit_free(message);
    CHECK_EQ_INT(NOTIFY_SIGNED_IN, g_last.type);
    CHECK(!g_last.hasData); /* a login while no sign-in waits */

    message = nx_testkit_broadcast(NXTESTKIT_MSG_REAL_NAME_CLOSED, "{\"authStatus\":0}");
    /* Posting does not wait for the callback as delivering does, so g_last may be read only after
       the wait. */
    CHECK_EQ_INT(NXTESTKIT_OK, nx_testkit_post_broadcast(message));
    nx_testkit_free(message);
    CHECK_EQ_INT(NXTESTKIT_OK, nx_testkit_wait(0));
    CHECK_EQ_INT(NOTIFY_REAL_NAME_CLOSED, g_last.type);

    message = nx_testkit_broadcast(NXTESTKIT_MSG_PASSWORD_CHECK_DONE, "{\"message\":\"ok\"}");
    CHECK_EQ_INT(NXTESTKIT_OK, nx_testkit_deliver_broadcast(message));
    nx_testkit_free(message);
    CHECK_EQ_INT(NOTIFY_PWD_VERIFY_RESULT, g_last.type);
    /* The message member is passed on as JSON text, so a string keeps its quotes. */
    CHECK_EQ_TEXT("\"ok\"", g_last.data2);
    /* Four broadcasts, four notifications: none was lost or reported twice. */
    CHECK_EQ_INT(4, g_last.count);

    Uninit();
    CHECK_EQ_INT(0, nx_testkit_has_receiver());
    CHECK_EQ_INT(NXTESTKIT_ERR_NOT_DELIVERED, nx_testkit_deliver_broadcast("{}"));
    CHECK(strstr(nx_testkit_last_error(), "not initialised") != NULL);
}

static void BuildersGiveTheAnswersTheLibraryReads(void) {
    char* body;
    char* message;
    StartFresh();

    /* The second argument is JSON text that travels as a string in exMsg, hence the escaped
       quotes; the library hands it on unescaped as data2. */
    body = nx_testkit_sign_in_code_body("XCODE", "{\"a\":1}");
    CHECK_EQ_TEXT(
        "{\"accessCode\":\"XCODE\",\"errorCode\":0,\"exMsg\":\"{\\\"a\\\":1}\",\"messageId\":6684673}", body);
    nx_testkit_queue_ok(body);
    nx_testkit_free(body);
    /* The code is already in the answer, so the call returns SDK_OK instead of SDK_PENDING and the
       notification has arrived by then; no wait is needed. */
    CHECK_EQ_INT(SDK_OK, SignIn("10086", "openid", NULL));
    CHECK_EQ_TEXT("XCODE", g_last.data);
    CHECK_EQ_TEXT("{\"a\":1}", g_last.data2);

    body = nx_testkit_sign_in_state_body(2);
    CHECK_EQ_TEXT("{\"errorCode\":2,\"messageId\":6684673}", body);
    nx_testkit_queue_ok(body);
    nx_testkit_free(body);
    /* The state given to the builder becomes the errorCode, and without an access code the library
       reports it as the result. */
    CHECK_EQ_INT(SDK_ACCT_STATE_2, SignIn("10086", "openid", NULL));

    /* Members that the body sets are kept; the routing members are the kit's. */
    message = nx_testkit_broadcast(NXTESTKIT_MSG_SIGN_IN_PAGE_CLOSED, "{\"sdkProcessId\":7,\"messageId\":1}");
    /* Comparing the result of strstr with message checks that the text begins this way. The given
       messageId 1 is replaced by 6684675 while sdkProcessId 7 stays; the value of winSessionId is
       left open. */
    CHECK(strstr(message,
                 "{\"body\":{\"accountLoginType\":1,\"errorCode\":0,\"fromModuleId\":524288,"
                 "\"messageId\":6684675,\"sdkProcessId\":7,\"toModuleId\":6684672,\"winSessionId\":") ==
          message);
    CHECK(strstr(message, "},\"header\":{\"action\":\"com.lumora.qvs.accountBroadcast\"}}") != NULL);
    nx_testkit_free(message);
}

static void KitSettingsReachTheLibrary(void) {
    char* requests;
    StartFresh();
    CHECK_EQ_INT(NXTESTKIT_OK, nx_testkit_set_client_id("client-7"));
    /* Queued before Init() but meant for SetLogoutEnable(), so the test relies on Init() sending
       no request of its own. */
    nx_testkit_queue_ok("{\"regResult\":\"LOGOUT_REG_OK\"}");
    CHECK_EQ_INT(SDK_OK, Init());
    CHECK_EQ_INT(SDK_OK, SetLogoutEnable("{}"));
    requests = nx_testkit_requests_json();
    CHECK(strstr(requests, "\\\"appID\\\":\\\"client-7\\\"") != NULL);
    nx_testkit_free(requests);

    /* Without this the library would still be running, and the status set next is meant for a
       fresh start. */
    Uninit();
    nx_testkit_set_init_status(8);
    CHECK_EQ_INT(SDK_ERR_BASE_INIT, Init());
    /* The reset also takes back the failing status, so the next Init() succeeds. */
    nx_testkit_reset();
    CHECK_EQ_INT(SDK_OK, Init());
}

/* Each error text is checked right after the call that set it, before another kit call can replace
   it. */
static void RefusalsSayWhy(void) {
    StartFresh();
    CHECK_EQ_INT(NXTESTKIT_ERR_ARGUMENT, nx_testkit_load_service(NULL));
    CHECK_EQ_INT(NXTESTKIT_ERR_ARGUMENT, nx_testkit_load_service("{\"signedIn\": false,"));
    CHECK_EQ_TEXT("service: not JSON", nx_testkit_last_error());
    /* Member names are case-sensitive, and an unknown one is refused rather than ignored, so a
       misspelt setting cannot pass unnoticed. */
    CHECK_EQ_INT(NXTESTKIT_ERR_ARGUMENT, nx_testkit_load_service("{\"signedin\": false}"));
    CHECK_EQ_TEXT("service: unknown member \"signedin\"", nx_testkit_last_error());
    /* The string "1" is not converted to a number. */
    CHECK_EQ_INT(NXTESTKIT_ERR_ARGUMENT, nx_testkit_load_service("{\"realNameStatus\": \"1\"}"));
    CHECK_EQ_TEXT("service: \"realNameStatus\" must be an integer", nx_testkit_last_error());
    CHECK_EQ_INT(NXTESTKIT_ERR_ARGUMENT, nx_testkit_load_service("[]"));
    CHECK_EQ_TEXT("\"service\" must be an object", nx_testkit_last_error());
    CHECK_EQ_INT(SDK_ERR_RESPONSE, IsAccountLoggedIn()); /* no service was started */

    /* Builders return a pointer, so they signal a refusal with NULL instead of a status; there is
       nothing to free then. */
    CHECK(nx_testkit_broadcast(NXTESTKIT_MSG_LOGIN_STATUS, "[1]") == NULL);
    CHECK_EQ_TEXT("the broadcast's body must be a JSON object", nx_testkit_last_error());
    CHECK(nx_testkit_sign_in_code_body(NULL, NULL) == NULL);
    CHECK_EQ_INT(NXTESTKIT_ERR_ARGUMENT, nx_testkit_post_broadcast(NULL));
    CHECK_EQ_INT(NXTESTKIT_ERR_ARGUMENT, nx_testkit_set_client_id(NULL));
    CHECK_EQ_INT(NXTESTKIT_ERR_ARGUMENT, nx_testkit_wait(-1));
    nx_testkit_free(NULL);
    CHECK_EQ_TEXT("nxtestkit: this is the NxAccountSdk test kit, not the real account service",
                  nx_testkit_notice());
}

/* Runs the tests in a fixed order, whatever fails, and leaves the library and the kit reset at the
   end. The exit status tells the caller whether a check failed. */
int main(void) {
    ScriptedAnswersGiveTheirResults();
    ServiceLoadedFromJsonSignsTheUserIn();
    BroadcastsReachTheLibrary();
    BuildersGiveTheAnswersTheLibraryReads();
    KitSettingsReachTheLibrary();
    RefusalsSayWhy();
    Uninit();
    nx_testkit_reset();
    if (g_failures != 0) {
        fprintf(stderr, "%d check(s) failed\n", g_failures);
        return 1;
    }
    printf("kit C interface: all checks passed\n");
    return 0;
}
