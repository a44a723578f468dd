// Process-wide state of the library: the process and session it runs in,
// whether it is initialised, the broadcast receiver and the application's
// notify callback.
#ifndef NX_FRAME_SDK_STATE_H
#define NX_FRAME_SDK_STATE_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "NxAccountSdk.h"

class CallBack4Broadcast;

extern std::atomic<std::uint32_t> g_curProcessId;
extern std::atomic<std::uint32_t> g_winSessionId;
extern std::atomic<bool> g_initialized;
// Owned from InitBaseSdk to Uninit; touched only under g_lifecycleMutex.
extern std::unique_ptr<CallBack4Broadcast> g_broadcastReceiver;
extern std::atomic<NotifyFunction> g_notifyFunction;
// Guards the sign-in state; recursive so that a notify callback may start a
// sign-in again on the thread that holds it. Taken through SignInStateLock.
extern std::recursive_timed_mutex g_signInMutex;
// Serialises Init, InitSdk and Uninit against each other.
extern std::mutex g_lifecycleMutex;

// Holds g_signInMutex for a scope. On the broadcast thread it waits only while
// the library is initialised: a thread that holds the lock may be running
// Uninit, which waits for this very broadcast. owns() tells whether it holds.
class SignInStateLock {
public:
    SignInStateLock();
    ~SignInStateLock();
    bool owns() const { return owns_; }

    SignInStateLock(const SignInStateLock&) = delete;
    SignInStateLock& operator=(const SignInStateLock&) = delete;

private:
    bool owns_ = false;
};

int InitSdk();
int InitBaseSdk();

#endif  // NX_FRAME_SDK_STATE_H
