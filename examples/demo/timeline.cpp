/*
 * Prints the demo's output as text lines on stdout. Trace turns a traffic record into one line and
 * hands it to Event, which puts Stamp's prefix before it; Plain prints its text without a prefix.
 * Event and Plain hold the same mutex while printing and flushing, so their lines do not mix.
 */
#include "timeline.h"

#include <cstdio>

namespace demo {

namespace {

// Each label is nine characters wide, so the text after it lines up.
const char* TrafficLabel(nxtestkit::Traffic::Kind kind) {
    switch (kind) {
        case nxtestkit::Traffic::Kind::Request:
            return "request  ";
        case nxtestkit::Traffic::Kind::Response:
            return "response ";
        case nxtestkit::Traffic::Kind::Broadcast:
            return "broadcast";
    }
    return "";
}

}  // namespace

// The constructing thread counts as the app thread from here on; Stamp labels every other one
// "broadcast thread".
Timeline::Timeline() : start_(std::chrono::steady_clock::now()), appThread_(std::this_thread::get_id()) {}

std::string Timeline::Stamp() const {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%6lld ms  %-16s  ", static_cast<long long>(elapsed.count()),
                  OnAppThread() ? "app thread" : "broadcast thread");
    return stamp;
}

void Timeline::Event(const std::string& text) {
    // Locked before Stamp runs, so stamps appear in the order they were taken.
    std::lock_guard<std::mutex> lock(mutex_);
    std::printf("%s%s\n", Stamp().c_str(), text.c_str());
    std::fflush(stdout);
}

void Timeline::Plain(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

// Takes no lock itself: Event locks mutex_, which is not recursive.
void Timeline::Trace(const nxtestkit::Traffic& traffic) {
    std::string text = std::string("  ") + TrafficLabel(traffic.kind) + " ";
    switch (traffic.kind) {
        case nxtestkit::Traffic::Kind::Request:
            text += "header " + traffic.header + "  body " + traffic.body;
            break;
        case nxtestkit::Traffic::Kind::Response:
            text += "retCode " + std::to_string(traffic.retCode) + "  header " + traffic.header + "  body " +
                    MaskAccessCodes(traffic.body);
            break;
        case nxtestkit::Traffic::Kind::Broadcast:
            text += MaskAccessCodes(traffic.body);
            break;
    }
    Event(text);
}

std::string TextOrNull(const char* text) {
    return text != nullptr ? std::string(text) : std::string("(null)");
}

}  // namespace demo
