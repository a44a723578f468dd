/* getting-started: the smallest program that signs the user in and gets an
 * access code (docs/getting-started.md walks through it).
 *
 * It registers the notify callback, initialises the library, signs in, and
 * then waits, at most 30 seconds, for the sign-in's outcome: notification 1
 * with the access code, or the end of the sign-in without one (the page
 * closed, or a failure). Only then does it stop the library: a sign-in that
 * returned SDK_PENDING ends later, on a thread of the base library.
 *
 * Exit code 0 when the access code came, 1 otherwise.
 *
 * Run it against the test kit's simulated service with
 *   NXTESTKIT_SCENARIO=testkit/scenarios/sign-in-after-login.json getting-started */
#if !defined(_WIN32)
#define _POSIX_C_SOURCE 200809L /* clock_gettime */
#endif

#include <stdio.h>
#include <string.h>

#include "NxAccountSdk.h"

#define TIMEOUT_MS 30000

/* ---- The outcome, handed from the callback's thread to main's ---------- */

#if defined(_WIN32)
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0601 /* condition variables */
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
typedef CRITICAL_SECTION Lock;
typedef CONDITION_VARIABLE Signal;
#else
#include <pthread.h>
#include <time.h>
typedef pthread_mutex_t Lock;
typedef pthread_cond_t Signal;
#endif

static struct {
    Lock lock;
    Signal signal;
    int done;
    int type;             /* the notification that ended the sign-in */
    char accessCode[512]; /* a copy: the library's text dies with the call */
} g_outcome;

static void OutcomeStart(void) {
#if defined(_WIN32)
    InitializeCriticalSection(&g_outcome.lock);
    InitializeConditionVariable(&g_outcome.signal);
#else
    pthread_mutex_init(&g_outcome.lock, NULL);
    pthread_cond_init(&g_outcome.signal, NULL);
#endif
}

static void OutcomeLock(void) {
#if defined(_WIN32)
    EnterCriticalSection(&g_outcome.lock);
#else
    pthread_mutex_lock(&g_outcome.lock);
#endif
}

static void OutcomeUnlock(void) {
#if defined(_WIN32)
    LeaveCriticalSection(&g_outcome.lock);
#else
    pthread_mutex_unlock(&g_outcome.lock);
#endif
}

/* Keeps the first outcome; later ones change nothing. */
static void Finish(int type, const char* accessCode) {
    OutcomeLock();
    if (!g_outcome.done) {
        g_outcome.done = 1;
        g_outcome.type = type;
        if (accessCode != NULL) {
            strncpy(g_outcome.accessCode, accessCode, sizeof g_outcome.accessCode - 1);
        }
    }
    OutcomeUnlock();
#if defined(_WIN32)
    WakeAllConditionVariable(&g_outcome.signal);
#else
    pthread_cond_broadcast(&g_outcome.signal);
#endif
}

/* 1 when the outcome came within the time, else 0. */
static int WaitForOutcome(int timeoutMs) {
    int done;
#if defined(_WIN32)
    const ULONGLONG deadline = GetTickCount64() + (ULONGLONG)timeoutMs;
    OutcomeLock();
    while (!g_outcome.done) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) break;
        SleepConditionVariableCS(&g_outcome.signal, &g_outcome.lock, (DWORD)(deadline - now));
    }
#else
    struct timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += timeoutMs / 1000;
    deadline.tv_nsec += (long)(timeoutMs % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    OutcomeLock();
    while (!g_outcome.done) {
        if (pthread_cond_timedwait(&g_outcome.signal, &g_outcome.lock, &deadline) != 0) break;
    }
#endif
    done = g_outcome.done;
    OutcomeUnlock();
    return done;
}

/* ---- The notify callback ------------------------------------------------ */

/* Called on this program's thread inside SignIn, or later on a thread of
 * the base library. The texts live only during the call: copy what you keep. */
static void OnNotify(int type, const char* data, const char* data2) {
    (void)data2; /* with the access code: further account information, JSON text */
    switch (type) {
        case NOTIFY_SIGNED_IN:
            /* data null: the user logged in; the access code follows. */
            if (data != NULL) Finish(type, data);
            break;
        case NOTIFY_SIGN_IN_CLOSED:
        case NOTIFY_SIGN_IN_ERROR:
        case NOTIFY_AUTH_CODE_STATE_4:
        case NOTIFY_AUTH_CODE_ERROR_7:
        case NOTIFY_AUTH_CODE_ERROR_8:
            Finish(type, NULL);
            break;
        default:
            printf("notification %d %s: %s\n", type, NxAccountNotifyName(type),
                   NxAccountNotificationText(type));
            break;
    }
}

/* ---- The program -------------------------------------------------------- */

static void Report(const char* call, int result) {
    printf("%s: %d %s: %s\n", call, result, NxAccountResultName(result), NxAccountResultText(result));
}

int main(void) {
    int result;
    int signedIn = 0;

    OutcomeStart();
    RegisterNotifyFunction(OnNotify); /* first, so that no notification finds it missing */
    result = Init();
    Report("Init", result);
    if (result != SDK_OK) return 1;

    result = SignIn("10086", "openid", NULL);
    Report("SignIn", result);
    if (result == SDK_OK || result == SDK_PENDING) {
        /* SDK_OK: the access code has already come, inside SignIn.
         * SDK_PENDING: it comes once the user has logged in. */
        if (!WaitForOutcome(TIMEOUT_MS)) {
            printf("no outcome within %d s; the sign-in stays pending\n", TIMEOUT_MS / 1000);
        } else if (g_outcome.type == NOTIFY_SIGNED_IN) {
            /* The access code is a secret: hand it to your own backend, never log it. */
            printf("access code received (%u characters); it goes to the application's backend\n",
                   (unsigned)strlen(g_outcome.accessCode));
            signedIn = 1;
        } else {
            printf("notification %d %s: %s\n", g_outcome.type, NxAccountNotifyName(g_outcome.type),
                   NxAccountNotificationText(g_outcome.type));
        }
    }

    Uninit(); /* waits for broadcasts in progress; no notification comes after it */
    return signedIn ? 0 : 1;
}
