#include "player.h"

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <variant>

#include "NxAccountSdk.h"
#include "nx_export_call.h"

namespace demo {

namespace {

using nxtestkit::ScenarioArg;
using Args = std::vector<ScenarioArg>;

// The SDK's callback carries no pointer of the caller's, so the player is found through this
// global. Register sets it and nothing here clears it, so the player must outlive the last
// notification.
Player* g_player = nullptr;

// The call as written in C: texts quoted, null as null.
std::string CallText(const std::string& name, const Args& args) {
    std::string text = name + "(";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0) text += ", ";
        if (const std::string* arg = std::get_if<std::string>(&args[i])) {
            // Dumping as JSON adds the quotes and escapes. Bytes that are not UTF-8 are replaced,
            // where the default would throw.
            text += nlohmann::json(*arg).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        } else if (const int* number = std::get_if<int>(&args[i])) {
            text += std::to_string(*number);
        } else {
            text += "null";
        }
    }
    return text + ")";
}

}  // namespace

std::string ResultText(int code) { return std::to_string(code) + " " + NxAccountResultName(code); }

std::string NotifyText(int type) { return std::to_string(type) + " " + NxAccountNotifyName(type); }

bool Player::Register() {
    // Set before registering, so that a notification arriving at once already finds its player.
    g_player = this;
    const int result = RegisterNotifyFunction(&Player::OnNotify);
    timeline_.Event("RegisterNotifyFunction(OnNotify) -> " + ResultText(result));
    return result == SDK_OK;
}

void Player::OnNotify(int type, const char* data, const char* data2) {
    if (g_player != nullptr) g_player->Record(type, data, data2);
}

// Can run inside an export on the app thread or on a broadcast thread. The line is written before
// the notification joins the list, so the timeline shows it ahead of the "waited for" line that
// claims it.
void Player::Record(int type, const char* data, const char* data2) {
    const bool onAppThread = timeline_.OnAppThread();
    // The data of a sign-in holds an access code, which must not be printed as it is.
    const std::string shownData =
        type == NOTIFY_SIGNED_IN && data != nullptr ? MaskAccessCode(data) : TextOrNull(data);
    std::string line =
        "notify " + NotifyText(type) + "  data: " + shownData + "  data2: " + TextOrNull(data2);
    // The thread is tested first: callInProgress_ has no lock and is changed by Call, so a
    // broadcast thread must not read it.
    if (onAppThread && !callInProgress_.empty()) line += "  (inside " + callInProgress_ + ")";
    timeline_.Event(line);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        notifications_.push_back({type, onAppThread});
    }
    arrived_.notify_all();
}

// Returns how many steps were not met; a failed step does not stop the rest. A step with a call
// ignores its waitFor, and one with neither is only a note and counts as met.
int Player::Play(const std::vector<nxtestkit::ScenarioStep>& steps) {
    int failures = 0;
    for (const nxtestkit::ScenarioStep& step : steps) {
        if (!step.note.empty()) timeline_.Plain("          # " + step.note);
        const bool met = !step.call.empty() ? Call(step) : !step.waitFor || Wait(step);
        if (!met) ++failures;
    }
    return failures;
}

bool Player::Call(const nxtestkit::ScenarioStep& step) {
    const nxtestkit::exports::ExportCall* known = nxtestkit::exports::ExportCallNamed(step.call);
    if (known == nullptr) {
        timeline_.Event(step.call + ": this demo cannot call it  << NOT MET");
        return false;
    }
    callInProgress_ = step.call;
    const nxtestkit::exports::Outcome outcome = known->call(step.args);
    callInProgress_.clear();
    std::string line = CallText(step.call, step.args) + " -> " + ResultText(outcome.result);
    // The one export that writes for its caller is GetOAuthDomain.
    if (outcome.written && outcome.result == SDK_OK) line += ", domain \"" + *outcome.written + "\"";
    const bool met = !step.expect || *step.expect == outcome.result;
    if (!met) line += "  << NOT MET: expected " + ResultText(*step.expect);
    timeline_.Event(line);
    return met;
}

// Takes the first notification of the type not yet waited for, arrived
// earlier or arriving within the step's timeout.
bool Player::Wait(const nxtestkit::ScenarioStep& step) {
    // Play calls this only when waitFor has a value.
    const int type = *step.waitFor;
    std::unique_lock<std::mutex> lock(mutex_);
    // Finds the earliest notification of the type that no step has claimed. With two of one type
    // in the list, two waits take one each and a third has to wait for another. Call it only with
    // the lock held.
    auto unclaimed = [this, type] {
        return std::find_if(notifications_.begin(), notifications_.end(),
                            [type](const Notification& n) { return n.type == type && !n.waitedFor; });
    };
    // The list is looked at before sleeping, so a notification that came earlier ends the wait at
    // once.
    const bool arrived = arrived_.wait_for(lock, std::chrono::milliseconds(step.timeoutMs),
                                           [&] { return unclaimed() != notifications_.end(); });
    std::string line = "waited for " + NotifyText(type) + ": ";
    if (arrived) {
        Notification& notification = *unclaimed();
        notification.waitedFor = true;
        line += notification.onAppThread ? "it came on the app thread" : "it came on the broadcast thread";
    } else {
        line += "it did not come within " + std::to_string(step.timeoutMs) + " ms  << NOT MET";
    }
    // Released before writing, so that Record is not held up by the output.
    lock.unlock();
    timeline_.Event(line);
    return arrived;
}

}  // namespace demo
