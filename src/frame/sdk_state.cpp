#include "frame/sdk_state.h"

#include <chrono>
#include <thread>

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
    // Tried and slept on rather than waited for with a timeout: a timed wait
    // (pthread_mutex_clocklock) is invisible to ThreadSanitizer, which then
    // loses track of everything this lock guards.
    constexpr std::chrono::milliseconds kPoll{1};
    while (!(owns_ = g_signInMutex.try_lock())) {
        if (!g_initialized.load()) {
            NX_LOGW("SignInStateLock", "sdk is stopping, sign-in state not taken");
            return;
        }
        std::this_thread::sleep_for(kPoll);
    }
}

SignInStateLock::~SignInStateLock() {
    if (owns_) g_signInMutex.unlock();
}
