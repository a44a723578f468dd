/* Links NxAccountSdk alone, from C, as an application does, and runs it
 * against whatever base service library the loader finds: the tests give it
 * none, so the loader refuses to start it. With the kit in place it exits 0
 * when Init, GetServiceStatus and Uninit all return SDK_OK. */
#include <stdio.h>

#include "NxAccountSdk.h"

static int Check(const char* call, int result) {
    printf("%s: %d\n", call, result);
    return result == SDK_OK;
}

int main(void) {
    int ok = Check("Init", Init());
    ok &= Check("GetServiceStatus", GetServiceStatus());
    ok &= Check("Uninit", Uninit());
    puts(ok ? "consumer-c: passed" : "consumer-c: FAILED");
    return ok ? 0 : 1;
}
