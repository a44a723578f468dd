/*
 * Brings the library and the test kit to a known state for one input, cuts the input's bytes into
 * values and judges what the library left behind. A target calls BeginInput first, then queues
 * answers and drives the library, while Record copies each notification into a list guarded by a
 * mutex. The checks come last, because they read that list and the kit's logs and requests as they
 * stand at that moment. A violated check goes through Fail, which aborts the process, so code
 * after it can rely on the condition it tested.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>

#include "NxAccountSdk.h"
#include "frame/context.h"
#include "frame/log.h"
#include "support/documented_values.h"
#include "support/library_reset.h"
#include "support/log_text.h"

namespace fuzz {
namespace {

// Guards g_notifications, because the callback can run on a thread of the kit while the target's
// own thread reads or clears the list.
std::mutex g_mutex;
std::vector<Notification> g_notifications;

// Copies the texts, so the record does not depend on the caller's pointers after the callback
// returns. A null pointer stays an empty optional, distinct from "", which the payload check
// needs.
void Record(int type, const char* data, const char* data2) {
    Notification notification{type, std::nullopt, std::nullopt};
    if (data != nullptr) notification.data = data;
    if (data2 != nullptr) notification.data2 = data2;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_notifications.push_back(std::move(notification));
}

// A line holds at most one value from outside, shown in at most
// nx::frame::kMaxLoggedValue bytes and its length: the rest is the library's own text.
constexpr std::size_t kMaxLogLine = nx::frame::kMaxLoggedValue + 256;

bool HasControlByte(const std::string& text) {
    for (const char byte : text) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // count as control bytes, failing UTF-8 text. Tabs and line breaks do count.
        const unsigned char value = static_cast<unsigned char>(byte);
        if (value < 0x20 || value == 0x7F) return true;
    }
    return false;
}

void CheckResumedSignInResult(const std::string& text) {
    static const std::string kPrefix = "get auth code result:";
    if (text.compare(0, kPrefix.size(), kPrefix) != 0) return;
    // atoi stops at the first character that is not a digit, so "get auth code result:6(" followed
    // by the function yields 6.
    const int result = std::atoi(text.c_str() + kPrefix.size());
    CheckResult("the resumed sign-in", result);
}

}  // namespace

void Fail(const std::string& what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
    // Flushed explicitly because abort need not write out buffered streams.
    std::fflush(stderr);
    std::abort();
}

std::uint8_t Input::Byte() { return at_ < size_ ? data_[at_++] : 0; }

std::int32_t Input::Int32() {
    std::uint32_t value = 0;
    // The lowest byte comes first: 2C 01 00 00 gives 300 and FF FF FF FF gives -1. The shifts are
    // done unsigned so that the top byte cannot overflow a signed value.
    for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(Byte()) << (8 * i);
    return static_cast<std::int32_t>(value);
}

std::string Input::Text() {
    const std::size_t start = at_;
    while (at_ < size_ && data_[at_] != 0) ++at_;
    std::string text(reinterpret_cast<const char*>(data_) + start, at_ - start);
    // Skips one terminator only, so adjacent zero bytes yield empty texts: "a", 0, 0, "b" reads as
    // "a", "" and "b". At the end there is nothing to skip.
    if (at_ < size_) ++at_;
    return text;
}

std::string Input::Rest() {
    // Zero bytes are kept, unlike in Text.
    std::string rest(reinterpret_cast<const char*>(data_) + at_, size_ - at_);
    at_ = size_;
    return rest;
}

void BeginInput(bool withCallback) {
    library_reset::ResetLibrary();
    nxtestkit::Reset();
    if (Init() != SDK_OK) Fail("Init failed on the test kit's defaults");
    nx::frame::TheContext().SetNotifyCallback(withCallback ? Record : nullptr);
    // Clearing comes last, so a notification recorded during the set-up is not charged to the
    // input.
    std::lock_guard<std::mutex> lock(g_mutex);
    g_notifications.clear();
}

std::vector<Notification> Notifications() {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Returns a copy made under the lock, so callers can iterate without holding it; notifications
    // that arrive later are not in it.
    return g_notifications;
}

std::string FreshAccessCode() {
    // Drawn once per process, so a code that found its way into a saved input does not match in a
    // later run; the serial separates the calls within a run.
    static const unsigned kRun = std::random_device()();
    static unsigned serial = 0;
    return "ac-" + std::to_string(kRun) + "-" + std::to_string(++serial);
}

void CheckResult(const char* what, int result, std::optional<std::int32_t> serviceErrType) {
    if (documented::IsResultCode(result)) return;
    if (serviceErrType && result == *serviceErrType) return;
    Fail(std::string(what) + " returned the undocumented result " + std::to_string(result));
}

void CheckNotifications(const std::vector<std::string>& accessCodes) {
    for (const Notification& n : Notifications()) {
        const std::string which = "notification " + std::to_string(n.type);
        if (!documented::IsNotificationType(n.type)) Fail("undocumented " + which);
        const char* data = n.data ? n.data->c_str() : nullptr;
        const char* data2 = n.data2 ? n.data2->c_str() : nullptr;
        // PayloadFault gives null for a payload in order, otherwise the text to report.
        if (const char* fault = documented::PayloadFault(n.type, data, data2)) Fail(which + ": " + fault);
        // An answer without an access code hands over an empty one.
        if (n.data && !n.data->empty() && !accessCodes.empty()) {
            bool known = false;
            for (const std::string& code : accessCodes) known = known || *n.data == code;
            if (!known) Fail(which + " hands over an access code from nowhere: " + *n.data);
        }
        // The account information is JSON text; a flow's outcome is JSON text or empty.
        if (n.data2 && !(n.data2->empty() && n.type != NOTIFY_SIGNED_IN) && !reference::ParseJson(*n.data2)) {
            Fail(which + " with data2 that is no JSON: " + *n.data2);
        }
    }
}

void CheckLogs(const std::vector<std::string>& accessCodes) {
    for (const nxtestkit::LogLine& line : nxtestkit::Logs()) {
        if (line.tag != "Account") Fail("log line with the tag " + line.tag);
        if (!log_text::HasForm(line.text)) Fail("log line of another form: " + line.text);
        if (line.text.size() > kMaxLogLine)
            Fail("log line of " + std::to_string(line.text.size()) +
                 " bytes: " + line.text.substr(0, kMaxLogLine));
        if (HasControlByte(line.text)) Fail("log line with a control byte: " + line.text);
        for (const std::string& code : accessCodes) {
            if (line.text.find(code) != std::string::npos)
                Fail("log line holds the access code: " + line.text);
        }
        CheckResumedSignInResult(line.text);
    }
}

std::vector<LoggedLine> LoggedLines() {
    std::vector<LoggedLine> lines;
    for (const nxtestkit::LogLine& line : nxtestkit::Logs()) {
        LoggedLine logged{line.level, "", ""};
        // Lines keep the order in which they were logged, which a comparison of warning sequences
        // depends on.
        if (log_text::Split(line.text, logged.message, logged.function)) lines.push_back(std::move(logged));
    }
    return lines;
}

void CheckRequests() {
    for (const nxtestkit::Request& request : nxtestkit::SentRequests()) {
        const std::optional<reference::Json> header = reference::ParseJson(request.header);
        const std::optional<reference::Json> body = reference::ParseJson(request.body);
        if (!header || !header->is_object()) Fail("request header that is no JSON object: " + request.header);
        if (!body || !body->is_object()) Fail("request body that is no JSON object: " + request.body);
    }
}

std::optional<std::string> WithAccessCode(const std::string& bodyText, const std::string& code) {
    std::optional<reference::Json> body = reference::ParseJson(bodyText);
    if (!body) return std::nullopt;
    const reference::Json* member = reference::FindMember(*body, "accessCode");
    if (member == nullptr || !member->is_string()) return std::nullopt;
    (*body)["accessCode"] = code;
    // The whole body is written anew, so its spacing may differ from bodyText even though only one
    // member was replaced.
    return reference::DumpParsed(*body);
}

std::optional<std::int32_t> ServiceErrType(const std::string& bodyText) {
    const std::optional<reference::Json> body = reference::ParseJson(bodyText);
    const reference::Json* result = body ? reference::FindMember(*body, "result") : nullptr;
    const reference::Json* errType = result ? reference::FindMember(*result, "vemiErrType") : nullptr;
    // Values such as 2.0 or "2" are not integers to the parser and give no error type.
    if (errType == nullptr || !errType->is_number_integer()) return std::nullopt;
    return reference::ReadInt32(*errType, false);
}

}  // namespace fuzz
