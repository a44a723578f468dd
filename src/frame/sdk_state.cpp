#include "frame/sdk_state.h"

#include <chrono>

#include "broadcast/callback4broadcast.h"
#include "frame/broadcast_thread.h"
#include "frame/log.h"

std::atomic<std::uint32_t> g_curProcessId{0};
std::atomic<std::uint32_t> g_winSessionId{0};
std::atomic<bool> g_initialized{false};
std::unique_ptr<CallBack4Broadcast> g_broadcastReceiver;
std::atomic<NotifyFunction> g_notifyFunction{nullptr};
std::recursive_timed_mutex g_signInMutex;
std::mutex g_lifecycleMutex;

SignInStateLock::SignInStateLock() {
    if (!nx::OnBroadcastThread()) {
        g_signInMutex.lock();
        owns_ = true;
        return;
    }
    constexpr std::chrono::milliseconds kPoll{10};
    while (!(owns_ = g_signInMutex.try_lock_for(kPoll))) {
        if (!g_initialized.load()) {
            NX_LOGW("SignInStateLock", "sdk is stopping, sign-in state not taken");
            return;
        }
    }
}

SignInStateLock::~SignInStateLock() {
    if (owns_) g_signInMutex.unlock();
}
