// The library's process-wide values in one place: the process and session it
// runs in, the application's notify callback, the broadcast receiver, where
// the library stands between start and stop, the turn of the broadcasts that
// resume a sign-in, and the start that operations run on demand. Nothing else
// in the library keeps state with static storage but the sign-in session,
// which the operations own (operations/sign_in_session.h) and which the frame
// never needs.
//
// The state moves Stopped -> Starting -> Running -> Stopping -> Stopped, each
// step under the context's lock, which is held only for the step itself and
// never across a call of the base library or of the application. The work of
// a start or a stop runs outside it, on the one thread that moved the state
// to Starting or Stopping; that thread alone touches the receiver meanwhile.
#ifndef NX_FRAME_CONTEXT_H
#define NX_FRAME_CONTEXT_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "NxAccountSdk.h"
#include "base_link/qvscore_base.h"

namespace nx::frame {

enum class LifecycleState { Stopped, Starting, Running, Stopping };

// What changes only under the context's lock.
struct LifecycleRecord {
    std::atomic<LifecycleState> state{LifecycleState::Stopped};  // also read without the lock
    // Uninit was called from a broadcast while the start was in progress.
    bool stopRequested = false;
    // The broadcast thread whose turn it is to resume a sign-in, and how
    // often it holds the turn (a resumed request may deliver on its thread).
    std::thread::id resumeOwner;
    int resumeDepth = 0;
};

class Context {
public:
    // Destroys a receiver through its own type (the base class has no
    // virtual destructor).
    using ReceiverDeleter = void (*)(BaseSDKBroadcastCallBack*);
    using Receiver = std::unique_ptr<BaseSDKBroadcastCallBack, ReceiverDeleter>;
    // The start that operations run on demand (InitSdk).
    using Starter = int (*)();

    // What the layer above gives the context when it makes it.
    struct StartUp {
        Starter starter;
    };

    explicit Context(const StartUp& startUp);

    std::uint32_t ProcessId() const { return processId_.load(); }
    void SetProcessId(std::uint32_t processId) { processId_.store(processId); }
    std::uint32_t SessionId() const { return sessionId_.load(); }
    void SetSessionId(std::uint32_t sessionId) { sessionId_.store(sessionId); }

    NotifyFunction NotifyCallback() const { return notifyCallback_.load(); }
    void SetNotifyCallback(NotifyFunction callback) { notifyCallback_.store(callback); }

    LifecycleState State() const { return record_.state.load(); }
    bool IsRunning() const { return State() == LifecycleState::Running; }
    // Broadcasts are handled from the start, whose registration lets them in
    // before it has finished, until a stop begins.
    bool TakesBroadcasts() const { return TakesBroadcasts(State()); }
    static bool TakesBroadcasts(LifecycleState state) {
        return state == LifecycleState::Starting || state == LifecycleState::Running;
    }

    // Only for the thread that runs the start or the stop.
    Receiver& ReceiverSlot() { return receiver_; }

    // Runs change(record) under the lock, then wakes every waiter.
    template <typename Change>
    auto Update(Change&& change) {
        std::lock_guard<std::mutex> lock(mutex_);
        const Waker waker{changed_};
        return change(record_);
    }

    // Waits until ready(record), run under the lock, yields a value that
    // tests true, and returns it, waking every other waiter: ready may
    // change what the lock guards when it yields. It runs again after every
    // Update.
    template <typename Ready>
    auto WaitFor(Ready&& ready) {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (auto result = ready(record_)) {
                changed_.notify_all();
                return result;
            }
            changed_.wait(lock);
        }
    }

    // 0 at once while the library runs; otherwise the starter's result.
    int StartOnDemand() const;

    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

private:
    struct Waker {
        std::condition_variable& changed;
        ~Waker() { changed.notify_all(); }
    };

    std::atomic<std::uint32_t> processId_{0};
    std::atomic<std::uint32_t> sessionId_{0};
    std::atomic<NotifyFunction> notifyCallback_{nullptr};
    const Starter starter_;
    Receiver receiver_;
    std::mutex mutex_;
    std::condition_variable changed_;
    LifecycleRecord record_;
};

// The one context of the loaded library, made on first use by the layer
// that knows the start (api/lifecycle.cpp) and never destroyed.
Context& TheContext();

}  // namespace nx::frame

#endif  // NX_FRAME_CONTEXT_H
