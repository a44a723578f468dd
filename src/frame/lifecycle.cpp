// Start and stop: the lazy initialisation every export relies on, and the
// exports Init, GetServiceStatus and Uninit.
#include <new>
#include <string>

#include "NxAccountSdk.h"
#include "base_link/qvscore_base.h"
#include "broadcast/callback4broadcast.h"
#include "frame/broadcast_thread.h"
#include "frame/guard.h"
#include "frame/log.h"
#include "frame/platform.h"
#include "frame/sdk_state.h"

namespace nx {
namespace {

thread_local bool t_onBroadcastThread = false;

// Takes the lifecycle lock. On the broadcast thread it only tries: an Uninit
// holding the lock waits for this very broadcast to finish.
bool LockLifecycle(std::unique_lock<std::mutex>& lock) {
    if (!OnBroadcastThread()) {
        lock.lock();
        return true;
    }
    return lock.try_lock();
}

void UninitLocked() {
    NX_LOGI("Uninit", "enter");
    const bool wasInitialized = g_initialized.exchange(false);
    // The base library stops delivery first, so no broadcast can reach the
    // receiver once it is destroyed.
    if (wasInitialized) BaseSDKUnInit();
    g_broadcastReceiver.reset();
    if (wasInitialized) {
        NX_LOGI("Uninit", "exit");
    } else {
        NX_LOGW("Uninit", "already uninit");
    }
}

int InitSdkLocked() {
    if (g_initialized.load()) return SDK_OK;
    initQvsLog(10, 10);
    NX_LOGI("InitSdk", "enter");
    g_curProcessId = platform::CurrentProcessId();
    if (g_curProcessId == 0) {
        NX_LOGE("InitSdk", "cur pid is 0");
        return SDK_ERR_INIT;
    }
    std::uint32_t sessionId = g_winSessionId;
    const bool found = platform::SessionIdOf(g_curProcessId, &sessionId);
    g_winSessionId = sessionId;
    if (!found) {
        NX_LOGE("InitSdk", "win sid is " + std::to_string(sessionId));
        return SDK_ERR_INIT;
    }
    const int result = InitBaseSdk();
    if (result != SDK_OK) {
        NX_LOGE("InitSdk", "init base sdk ret is " + std::to_string(result));
        UninitLocked();
        return result;
    }
    g_initialized.exchange(true);
    NX_LOGI("InitSdk", "exit");
    return SDK_OK;
}

}  // namespace

bool OnBroadcastThread() { return t_onBroadcastThread; }

BroadcastThreadScope::BroadcastThreadScope() : outer_(t_onBroadcastThread) {
    t_onBroadcastThread = true;
}

BroadcastThreadScope::~BroadcastThreadScope() { t_onBroadcastThread = outer_; }

}  // namespace nx

int InitBaseSdk() {
    NX_LOGI("InitBaseSdk", "enter");
    if (g_broadcastReceiver) {
        NX_LOGW("InitBaseSdk", "broad cast callback is already exist");
        return SDK_OK;
    }
    g_broadcastReceiver.reset(new (std::nothrow) CallBack4Broadcast(g_curProcessId, g_winSessionId));
    if (!g_broadcastReceiver) {
        NX_LOGE("InitBaseSdk", "broad cast callback is null");
        return SDK_ERR_INIT;
    }
    NX_LOGI("InitBaseSdk", "call base sdk init and regist callback");
    const int status = BaseSDKInitWithSerStatus();
    if (status != 0) {
        NX_LOGE("InitBaseSdk", "Initialize BaseSDK failed, BaseSDK's error is " + std::to_string(status));
        return status == 8 ? SDK_ERR_BASE_INIT : SDK_ERR_FAILED;
    }
    RegistBroadcastCallBack(g_broadcastReceiver.get());
    NX_LOGI("InitBaseSdk", "exit");
    return SDK_OK;
}

int InitSdk() {
    if (g_initialized.load()) return SDK_OK;
    std::unique_lock<std::mutex> lock(g_lifecycleMutex, std::defer_lock);
    // Only an Uninit in progress holds the lock while a broadcast runs.
    if (!nx::LockLifecycle(lock)) return SDK_ERR_FAILED;
    return nx::InitSdkLocked();
}

void OnLibraryLoad() { initQvsLog(10, 10); }

extern "C" NXACCOUNT_API int Init(void) {
    return nx::GuardedCall([]() -> int {
        NX_LOGI("Init", "enter");
        if (g_initialized.load()) return SDK_OK;
        return InitSdk();
    });
}

extern "C" NXACCOUNT_API int GetServiceStatus(void) {
    return nx::GuardedCall([]() -> int { return InitSdk(); });
}

extern "C" NXACCOUNT_API int Uninit(void) {
    return nx::GuardedCall([]() -> int {
        std::unique_lock<std::mutex> lock(g_lifecycleMutex, std::defer_lock);
        // From inside a broadcast while another thread stops the library:
        // that thread does the work.
        if (!nx::LockLifecycle(lock)) {
            NX_LOGI("Uninit", "enter");
            return SDK_OK;
        }
        nx::UninitLocked();
        return SDK_OK;
    });
}
