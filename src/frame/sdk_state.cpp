#include "frame/sdk_state.h"

#include "broadcast/callback4broadcast.h"

std::atomic<std::uint32_t> g_curProcessId{0};
std::atomic<std::uint32_t> g_winSessionId{0};
std::atomic<bool> g_initialized{false};
std::unique_ptr<CallBack4Broadcast> g_broadcastReceiver;
std::atomic<NotifyFunction> g_notifyFunction{nullptr};
std::recursive_mutex g_signInMutex;
std::mutex g_lifecycleMutex;
