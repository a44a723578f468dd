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

// A posting thread: the queued texts in order, until none is left.
void DeliverPosted() {
    t_inPostedBroadcast = true;
    KitState& state = State();
    std::unique_lock<std::mutex> lock(state.mutex);
    while (!state.postQueue.empty()) {
        const std::string text = std::move(state.postQueue.front());
        state.postQueue.pop_front();
        lock.unlock();
        RunBroadcast(text.c_str());
        lock.lock();
        --state.unfinishedPosts;
        state.broadcastDone.notify_all();
    }
    --state.postingThreads;
    state.postingEnded.push_back(std::this_thread::get_id());
    state.broadcastDone.notify_all();
}

// Under the lock: one more posting thread. Reserved first: a thread must
// never be dropped while still joinable.
void StartPostingThread(KitState& state) {
    state.posted.reserve(state.posted.size() + 1);
    state.posted.emplace_back(DeliverPosted);
    ++state.postingThreads;
}

// Under the lock: the posting threads that have ended, to join outside it.
std::vector<std::thread> TakeEndedThreads(KitState& state) {
    std::vector<std::thread> ended;
    std::vector<std::thread> running;
    for (std::thread& thread : state.posted) {
        const bool done = std::find(state.postingEnded.begin(), state.postingEnded.end(), thread.get_id()) !=
                          state.postingEnded.end();
        (done ? ended : running).push_back(std::move(thread));
    }
    state.posted = std::move(running);
    state.postingEnded.clear();
    return ended;
}

void Join(std::vector<std::thread>& threads) {
    for (std::thread& thread : threads) thread.join();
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
    std::vector<std::thread> ended;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        ended = TakeEndedThreads(state);
        state.postQueue.push_back(std::move(text));
        ++state.unfinishedPosts;
        if (state.postingThreads - state.postingWaiting < kPostingThreads) {
            try {
                StartPostingThread(state);
            } catch (...) {
                // Another posting thread takes the text; with none, it is not posted.
                if (state.postingThreads - state.postingWaiting > 0) return Join(ended);
                state.postQueue.pop_back();
                --state.unfinishedPosts;
                Join(ended);
                throw;
            }
        }
    }
    Join(ended);
}

// A posting thread that waits here does not count as one delivering: when
// every other one waits too, one more starts for what is queued.
void JoinPostedBroadcasts() {
    KitState& state = State();
    std::vector<std::thread> ended;
    {
        std::unique_lock<std::mutex> lock(state.mutex);
        const int own = t_inPostedBroadcast ? 1 : 0;
        state.postingWaiting += own;
        if (!state.postQueue.empty() && state.postingThreads == state.postingWaiting) {
            try {
                StartPostingThread(state);
            } catch (...) {
                // No thread to be had: the others may yet end and take what is queued.
            }
        }
        state.broadcastDone.wait(
            lock, [&state, own] { return state.unfinishedPosts <= own && state.postingThreads <= own; });
        state.postingWaiting -= own;
        ended = TakeEndedThreads(state);
    }
    Join(ended);
}

}  // namespace nxtestkit::detail
