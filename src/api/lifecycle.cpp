#include "api/lifecycle.h"

#include <new>
#include <optional>

#include "NxAccountSdk.h"
#include "base_link/qvscore_base.h"
#include "broadcast/receiver.h"
#include "frame/broadcast_thread.h"
#include "frame/context.h"
#include "frame/log.h"
#include "frame/log_sites.h"
#include "frame/platform.h"

namespace nx::api {

namespace {

using frame::LifecycleRecord;
using frame::LifecycleState;

// What the context starts with.
constexpr frame::Context::StartUp kStartUp = {
    InitSdk,  // the start that operations and broadcasts run on demand
};

void DestroyReceiver(BaseSDKBroadcastCallBack* receiver) {
    delete static_cast<nx::broadcast::BroadcastReceiver*>(receiver);
}

enum class Turn {
    Mine,       // this thread moved the state and does the work
    Done,       // nothing to do: running (for a start), stopped (for a stop)
    Elsewhere,  // another thread does it, or refuses it
};

// A start for this thread, unless the library runs. An application thread
// waits for a start in progress elsewhere. A broadcast thread never waits: a
// start in progress has let its broadcast in and may be waiting for it, and a
// stop in progress waits for it.
Turn TakeStart() {
    const bool onBroadcast = frame::OnBroadcastThread();
    return *frame::TheContext().WaitFor([onBroadcast](LifecycleRecord& record) -> std::optional<Turn> {
        switch (record.state.load()) {
            case LifecycleState::Running:
                return Turn::Done;
            case LifecycleState::Stopping:
                return Turn::Elsewhere;
            case LifecycleState::Starting:
                if (!onBroadcast) return std::nullopt;
                return record.stopRequested ? Turn::Elsewhere : Turn::Done;
            case LifecycleState::Stopped:
                break;
        }
        record.state = LifecycleState::Starting;
        record.stopRequested = false;
        return Turn::Mine;
    });
}

// A stop for this thread, unless the library is stopped. An application
// thread waits for a start or stop in progress elsewhere; a broadcast thread
// leaves a stop to the thread already stopping, and a start to be cancelled
// by the thread starting.
Turn TakeStop() {
    const bool onBroadcast = frame::OnBroadcastThread();
    return *frame::TheContext().WaitFor([onBroadcast](LifecycleRecord& record) -> std::optional<Turn> {
        switch (record.state.load()) {
            case LifecycleState::Running:
                record.state = LifecycleState::Stopping;
                return Turn::Mine;
            case LifecycleState::Stopped:
                return Turn::Done;
            case LifecycleState::Starting:
                if (!onBroadcast) return std::nullopt;
                record.stopRequested = true;
                return Turn::Elsewhere;
            case LifecycleState::Stopping:
                break;
        }
        return onBroadcast ? std::optional<Turn>(Turn::Elsewhere) : std::nullopt;
    });
}

void MoveTo(LifecycleState state) {
    frame::TheContext().Update([state](LifecycleRecord& record) { record.state = state; });
}

// The base library stops delivery first, so that no broadcast reaches the
// receiver once it is destroyed.
void StopRunningLibrary() {
    BaseSDKUnInit();
    frame::TheContext().ReceiverSlot().reset();
    MoveTo(LifecycleState::Stopped);
    NX_LOGI(frame::site::kUninit, "exit");
}

// The end of a start that could not initialise the base library.
void UndoFailedStart() {
    NX_LOGI(frame::site::kUninit, "enter");
    frame::TheContext().ReceiverSlot().reset();
    MoveTo(LifecycleState::Stopped);
    NX_LOGW(frame::site::kUninit, "already uninit");
}

// Running, unless Uninit asked from a broadcast meanwhile; then the library
// is stopping and false.
bool FinishStart() {
    return frame::TheContext().Update([](LifecycleRecord& record) {
        record.state = record.stopRequested ? LifecycleState::Stopping : LifecycleState::Running;
        return !record.stopRequested;
    });
}

// The steps of InitSdk on the thread that took the start.
int RunStart() {
    initQvsLog(10, 10);
    NX_LOGI(frame::site::kStart, "enter");
    frame::Context& context = frame::TheContext();
    const std::uint32_t processId = frame::platform::CurrentProcessId();
    context.SetProcessId(processId);
    if (processId == 0) {
        NX_LOGE(frame::site::kStart, "cur pid is 0");
        MoveTo(LifecycleState::Stopped);
        return SDK_ERR_INIT;
    }
    std::uint32_t sessionId = context.SessionId();
    const bool found = frame::platform::SessionIdOf(processId, &sessionId);
    context.SetSessionId(sessionId);
    if (!found) {
        NX_LOGE(frame::site::kStart, frame::LogText("win sid is ", sessionId));
        MoveTo(LifecycleState::Stopped);
        return SDK_ERR_INIT;
    }
    const int result = InitBaseSdk();
    if (result != SDK_OK) {
        NX_LOGE(frame::site::kStart, frame::LogText("init base sdk ret is ", result));
        UndoFailedStart();
        return result;
    }
    if (!FinishStart()) {
        StopRunningLibrary();
        return SDK_ERR_FAILED;
    }
    NX_LOGI(frame::site::kStart, "exit");
    return SDK_OK;
}

}  // namespace

int InitBaseSdk() {
    NX_LOGI(frame::site::kBaseStart, "enter");
    frame::Context::Receiver& receiver = frame::TheContext().ReceiverSlot();
    if (receiver) {
        NX_LOGW(frame::site::kBaseStart, "broad cast callback is already exist");
        return SDK_OK;
    }
    frame::Context& context = frame::TheContext();
    receiver = frame::Context::Receiver(
        new (std::nothrow) nx::broadcast::BroadcastReceiver(context.ProcessId(), context.SessionId()),
        DestroyReceiver);
    if (!receiver) {
        NX_LOGE(frame::site::kBaseStart, "broad cast callback is null");
        return SDK_ERR_INIT;
    }
    NX_LOGI(frame::site::kBaseStart, "call base sdk init and regist callback");
    const int status = BaseSDKInitWithSerStatus();
    if (status != 0) {
        NX_LOGE(frame::site::kBaseStart,
                frame::LogText("Initialize BaseSDK failed, BaseSDK's error is ", status));
        return status == 8 ? SDK_ERR_BASE_INIT : SDK_ERR_FAILED;
    }
    RegistBroadcastCallBack(receiver.get());
    NX_LOGI(frame::site::kBaseStart, "exit");
    return SDK_OK;
}

int InitSdk() {
    if (frame::TheContext().IsRunning()) return SDK_OK;
    switch (TakeStart()) {
        case Turn::Done:
            return SDK_OK;
        case Turn::Elsewhere:
            return SDK_ERR_FAILED;
        case Turn::Mine:
            break;
    }
    try {
        return RunStart();
    } catch (...) {
        // Only the base library can throw here; the library must not be
        // left starting for ever.
        frame::TheContext().ReceiverSlot().reset();
        MoveTo(LifecycleState::Stopped);
        throw;
    }
}

int StopSdk() {
    switch (TakeStop()) {
        case Turn::Mine:
            StopRunningLibrary();
            break;
        case Turn::Done:
            NX_LOGW(frame::site::kUninit, "already uninit");
            break;
        case Turn::Elsewhere:
            break;
    }
    return SDK_OK;
}

}  // namespace nx::api

nx::frame::Context& nx::frame::TheContext() {
    // Never destroyed: a base library still delivering while the process
    // exits must not find the receiver gone.
    static Context* const context = new Context(nx::api::kStartUp);
    return *context;
}
