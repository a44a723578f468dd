// The application's sign-in code that the example test exercises: it starts a
// sign-in and waits for the access code, whichever way the code arrives (at
// once inside SignIn, or later on the base library's broadcast thread after
// the user has logged in).
#ifndef SIGN_IN_FLOW_H
#define SIGN_IN_FLOW_H

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "NxAccountSdk.h"

namespace app {

enum class SignInOutcome { AccessCode, Cancelled, Failed, TimedOut };

struct SignInResult {
    SignInOutcome outcome;
    int code;                // what SignIn returned
    std::string accessCode;  // with SignInOutcome::AccessCode
};

namespace detail {

// What the notify callback hands over to the waiting thread. Static, so that
// a late notification never finds it gone.
struct Waiter {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    SignInOutcome outcome = SignInOutcome::Failed;
    std::string accessCode;
};

inline Waiter& TheWaiter() {
    static Waiter waiter;
    return waiter;
}

inline void Finish(SignInOutcome outcome, const char* accessCode) {
    Waiter& waiter = TheWaiter();
    {
        std::lock_guard<std::mutex> lock(waiter.mutex);
        if (waiter.done) return;
        waiter.done = true;
        waiter.outcome = outcome;
        waiter.accessCode = accessCode;  // a copy: the library's text dies with the call
    }
    waiter.finished.notify_all();
}

// Runs on the thread that called SignIn, or on a broadcast thread.
inline void OnNotify(int type, const char* data, const char* /*data2*/) {
    switch (type) {
        case NOTIFY_SIGNED_IN:
            if (data != nullptr) Finish(SignInOutcome::AccessCode, data);  // null: a login, no code
            break;
        case NOTIFY_SIGN_IN_CLOSED:
            Finish(SignInOutcome::Cancelled, "");
            break;
        case NOTIFY_SIGN_IN_ERROR:
        case NOTIFY_AUTH_CODE_ERROR_7:
        case NOTIFY_AUTH_CODE_ERROR_8:
        case NOTIFY_AUTH_CODE_STATE_4:
            Finish(SignInOutcome::Failed, "");
            break;
        default:
            break;
    }
}

}  // namespace detail

// Signs the user in for appId and waits at most timeout for the outcome.
inline SignInResult SignInAndWait(const std::string& appId, std::chrono::milliseconds timeout) {
    detail::Waiter& waiter = detail::TheWaiter();
    {
        std::lock_guard<std::mutex> lock(waiter.mutex);
        waiter.done = false;
    }
    RegisterNotifyFunction(detail::OnNotify);
    // No lock of ours is held across SignIn: the callback may run inside it.
    const int code = SignIn(appId.c_str(), "openid", nullptr);
    if (code != SDK_OK && code != SDK_PENDING) return {SignInOutcome::Failed, code, ""};
    std::unique_lock<std::mutex> lock(waiter.mutex);
    if (!waiter.finished.wait_for(lock, timeout, [&waiter] { return waiter.done; })) {
        return {SignInOutcome::TimedOut, code, ""};
    }
    return {waiter.outcome, code, waiter.accessCode};
}

}  // namespace app

#endif  // SIGN_IN_FLOW_H
