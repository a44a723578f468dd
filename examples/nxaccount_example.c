/* nxaccount-example: registers a notify callback, initialises the library,
 * asks for the service status and shuts the library down again, printing
 * every result code. Exits 0 when Init and Uninit succeeded. */
#include <stdio.h>

#include "NxAccountSdk.h"

/* The # operator quotes the argument as spelled, before macro expansion: NX_RESULT(SDK_OK) gives {
   SDK_OK, "SDK_OK" }. */
#define NX_RESULT(code) \
    { code, #code }

static const struct {
    int code;
    const char* name;
} kResults[] = {
    NX_RESULT(SDK_ERR_RESPONSE),
    NX_RESULT(SDK_OK),
    NX_RESULT(SDK_ERR_INTERNAL),
    NX_RESULT(SDK_NOT_SUPPORTED),
    NX_RESULT(SDK_ERR_INIT),
    NX_RESULT(SDK_ERR_INVALID_PARAM),
    NX_RESULT(SDK_PENDING),
    NX_RESULT(SDK_ACCT_STATE_2),
    NX_RESULT(SDK_ACCT_STATE_UNKNOWN),
    NX_RESULT(SDK_ERR_FAILED),
    NX_RESULT(SDK_ACCT_STATE_4),
    NX_RESULT(SDK_ACCT_NOT_FIT),
    NX_RESULT(SDK_ERR_BASE_INIT),
    NX_RESULT(SDK_ERR_BASE_13),
    NX_RESULT(SDK_ERR_BASE_16),
    NX_RESULT(SDK_ERR_BASE_17),
    NX_RESULT(SDK_ACCT_STATE_6),
    NX_RESULT(SDK_ACCT_NOT_LOGIN),
    NX_RESULT(SDK_ACCT_LOGGING_IN_FIT),
    NX_RESULT(SDK_ACCT_LOGGING_IN_NOT_FIT),
};

/* Scans the table from the front. The result is a string literal, never NULL, so Report can print
   it with %s and nobody frees it. */
static const char* ResultName(int code) {
    size_t i;
    for (i = 0; i < sizeof kResults / sizeof kResults[0]; ++i) {
        if (kResults[i].code == code) return kResults[i].name;
    }
    return "unknown code";
}

/* Null texts are replaced before printing, since passing NULL for %s is undefined. */
static void OnNotify(int type, const char* data, const char* data2) {
    printf("notify %d: data=%s data2=%s\n", type, data ? data : "(null)", data2 ? data2 : "(null)");
    fflush(stdout);
}

/* Hands the code back unchanged, so main can print a result and keep it in one expression. */
static int Report(const char* call, int code) {
    printf("%s: %d %s\n", call, code, ResultName(code));
    fflush(stdout);
    return code;
}

int main(void) {
    int init;
    int uninit;

    /* Registered before Init, so the callback is in place for a notification raised during it. */
    Report("RegisterNotifyFunction", RegisterNotifyFunction(OnNotify));
    init = Report("Init", Init());
    /* Runs even when Init failed, as does Uninit; this result is printed but does not affect the
       exit code. */
    Report("GetServiceStatus", GetServiceStatus());
    uninit = Report("Uninit", Uninit());
    return init == SDK_OK && uninit == SDK_OK ? 0 : 1;
}
