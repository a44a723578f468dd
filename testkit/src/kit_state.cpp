#include "kit_state.h"

#include <algorithm>
#include <utility>

#include "kit_log.h"

namespace nxtestkit::detail {

namespace {

// Set on the threads of PostBroadcast, so that a receiver that waits for the
// posted broadcasts does not wait for its own.
thread_local bool t_inPostedBroadcast = false;

bool OtherThreadDelivering(const KitState& state) {
    const std::thread::id self = std::this_thread::get_id();
    return std::any_of(state.delivering.begin(), state.delivering.end(),
                       [self](std::thread::id id) { return id != self; });
}

void FinishPostedBroadcast() {
    KitState& state = State();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        --state.unfinishedPosts;
    }
    state.broadcastDone.notify_all();
}

// Moves every posted thread except the calling one into a list to join.
std::vector<std::thread> TakePostedThreads(KitState& state) {
    const std::thread::id self = std::this_thread::get_id();
    std::vector<std::thread> taken;
    std::vector<std::thread> kept;
    for (std::thread& thread : state.posted) {
        (thread.get_id() == self ? kept : taken).push_back(std::move(thread));
    }
    state.posted = std::move(kept);
    return taken;
}

}  // namespace

KitState& State() {
    static KitState* const state = new KitState;
    return *state;
}

void Observe(const Traffic& traffic) noexcept {
    try {
        KitState& state = State();
        std::function<void(const Traffic&)> observer;
        {
            std::lock_guard<std::mutex> lock(state.mutex);
            observer = state.script.observer;
        }
        if (observer) {
            observer(traffic);
        }
    } catch (...) {
        // What an observer throws must not stop a request or a broadcast.
    }
}

bool RunBroadcast(const char* text) {
    KitState& state = State();
    const std::thread::id self = std::this_thread::get_id();
    BaseSDKBroadcastCallBack* receiver = nullptr;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        receiver = state.receiver;
        if (receiver == nullptr) {
            return false;
        }
        state.delivering.push_back(self);
    }
    if (state.switches.observing) Observe({Traffic::Kind::Broadcast, "", text != nullptr ? text : ""});
    LogBroadcast(text);
    receiver->CallBack(text);
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.delivering.erase(std::find(state.delivering.begin(), state.delivering.end(), self));
    }
    state.broadcastDone.notify_all();
    return true;
}

void StopDelivery() {
    KitState& state = State();
    std::unique_lock<std::mutex> lock(state.mutex);
    state.receiver = nullptr;
    state.broadcastDone.wait(lock, [&state] { return !OtherThreadDelivering(state); });
}

void StartPostedBroadcast(std::string text) {
    KitState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Reserved first: a thread must never be dropped while still joinable.
    state.posted.reserve(state.posted.size() + 1);
    state.posted.emplace_back([text = std::move(text)] {
        t_inPostedBroadcast = true;
        RunBroadcast(text.c_str());
        FinishPostedBroadcast();
    });
    ++state.unfinishedPosts;
}

void JoinPostedBroadcasts() {
    KitState& state = State();
    std::vector<std::thread> finished;
    {
        std::unique_lock<std::mutex> lock(state.mutex);
        const int own = t_inPostedBroadcast ? 1 : 0;
        state.broadcastDone.wait(lock, [&state, own] { return state.unfinishedPosts <= own; });
        finished = TakePostedThreads(state);
    }
    for (std::thread& thread : finished) {
        thread.join();
    }
}

}  // namespace nxtestkit::detail
