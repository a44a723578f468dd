// The kit's shared state and its broadcast machinery, used by the base-library
// exports (base_api.cpp) and by the control interface (control.cpp).
#ifndef NX_TESTKIT_KIT_STATE_H
#define NX_TESTKIT_KIT_STATE_H

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "nx_testkit.h"
#include "qvscore_base.h"

namespace nxtestkit::detail {

inline constexpr const char* kDefaultClientId = "100200300";
// Posted broadcasts delivered at once, at most; the others wait their turn.
inline constexpr int kPostingThreads = 8;
// Requests and log lines kept for a test to read, each: a program run against
// the kit for hours (an application of the emulator) keeps the newest only,
// so its memory stays flat.
inline constexpr std::size_t kKeptRecords = 65536;

template <typename Record>
void KeepNewest(std::deque<Record>& records, Record&& record) {
    if (records.size() >= kKeptRecords) records.pop_front();
    records.push_back(std::move(record));
}

// Everything Reset() puts back to its initial value.
struct Script {
    std::deque<Response> responses;
    std::function<Response(const Request&)> responder;
    std::function<void(const Traffic&)> observer;
    std::function<void(StartStep)> startHook;
    std::deque<Request> requests;
    std::deque<LogLine> logs;
    std::string clientId = kDefaultClientId;
    int initStatus = 0;
    int initCount = 0;
    int uninitCount = 0;
    int registerCount = 0;
    int logInitCount = 0;
};

// Read on every log line and request without the lock, on a cache line of
// their own so that taking the lock elsewhere does not slow their readers.
struct alignas(64) Switches {
    std::atomic<bool> keepLogs{true};
    std::atomic<bool> recordRequests{true};
    std::atomic<bool> observing{false};              // an observer is set: traffic is copied for it
    std::atomic<const Response*> standing{nullptr};  // KitState::standingResponse
};

struct KitState {
    Switches switches;  // back to their defaults on Reset()
    std::unique_ptr<const Response> standingResponse;
    std::mutex mutex;
    // Signalled when a broadcast leaves the receiver or a posted one ends.
    std::condition_variable broadcastDone;
    Script script;
    BaseSDKBroadcastCallBack* receiver = nullptr;  // null: delivery is off
    std::vector<std::thread::id> delivering;       // threads inside receiver->CallBack
    // PostBroadcast: its texts wait here for a posting thread, which takes
    // them in order and ends once none is left.
    std::deque<std::string> postQueue;
    std::vector<std::thread> posted;            // posting threads, not yet joined
    std::vector<std::thread::id> postingEnded;  // of those, the ones that have ended
    int postingThreads = 0;                     // posting threads not ended
    int postingWaiting = 0;                     // of those, the ones waiting in JoinPostedBroadcasts
    int unfinishedPosts = 0;                    // queued or being delivered
};

// Created on first use and never destroyed: no destructor may join or wait
// for threads while the process exits.
KitState& State();

// Shows the traffic to the observer, if there is one, outside the kit's lock.
// Callers build the traffic only when switches.observing is set.
void Observe(const Traffic& traffic) noexcept;

// Calls the receiver with the text on the calling thread when delivery is on.
// True when the receiver was called.
bool RunBroadcast(const char* text);

// Turns delivery off and waits until no other thread is inside the receiver.
void StopDelivery();

// Queues the text for a posting thread, starting one when fewer than
// kPostingThreads run; ended posting threads are joined here too.
void StartPostedBroadcast(std::string text);

// Waits for every posted broadcast except the calling thread's own.
void JoinPostedBroadcasts();

}  // namespace nxtestkit::detail

#endif  // NX_TESTKIT_KIT_STATE_H
