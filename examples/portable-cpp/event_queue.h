// The application's own queue of notifications: the notify handler pushes a
// copy of each one, on whichever thread the library calls it, and returns at
// once; the application's thread takes them out when it is ready.
#ifndef PORTABLE_SAMPLE_EVENT_QUEUE_H
#define PORTABLE_SAMPLE_EVENT_QUEUE_H

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "NxAccountSdk.hpp"

namespace sample {

struct Event {
    nxaccount::NotifyType type;
    std::optional<std::string> data;  // copies: the library's texts die with the call
    std::optional<std::string> data2;
};

class EventQueue {
public:
    // From the notify handler: no waiting, no work but the copy.
    void Push(Event event) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            events_.push_back(std::move(event));
        }
        pushed_.notify_one();
    }

    // The next event; nothing when none has come by the deadline.
    std::optional<Event> Pop(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!pushed_.wait_until(lock, deadline, [this] { return !events_.empty(); })) return std::nullopt;
        Event event = std::move(events_.front());
        events_.pop_front();
        return event;
    }

private:
    std::mutex mutex_;
    std::condition_variable pushed_;
    std::deque<Event> events_;
};

}  // namespace sample

#endif  // PORTABLE_SAMPLE_EVENT_QUEUE_H
