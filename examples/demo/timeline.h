// The demo's output: one line per event, with the time since the start and
// the thread it happened on, printed whole even when threads print at once.
#ifndef NXACCOUNT_DEMO_TIMELINE_H
#define NXACCOUNT_DEMO_TIMELINE_H

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "nx_testkit.h"

namespace demo {

class Timeline {
public:
    Timeline();

    // A line of the timeline, stamped with the time and the calling thread.
    void Event(const std::string& text);
    // A line without stamp, for notes and the summary.
    void Plain(const std::string& text);
    // A request, response or broadcast as JSON, access codes masked.
    void Trace(const nxtestkit::Traffic& traffic);

    bool OnAppThread() const { return std::this_thread::get_id() == appThread_; }

private:
    std::string Stamp() const;

    std::mutex mutex_;
    const std::chrono::steady_clock::time_point start_;
    const std::thread::id appThread_;
};

// Access codes are shown as the kit's log shows them.
using nxtestkit::MaskAccessCode;
using nxtestkit::MaskAccessCodes;

// null as (null), anything else as it is.
std::string TextOrNull(const char* text);

}  // namespace demo

#endif  // NXACCOUNT_DEMO_TIMELINE_H
