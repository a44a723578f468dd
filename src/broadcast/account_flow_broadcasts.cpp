// Broadcasts that complete the page and verification flows: each handler
// checks that the broadcast concerns this process and tells the application
// through the notify callback.
#include <cstdint>
#include <optional>
#include <string>

#include "NxAccountSdk.h"
#include "broadcast/body_members.h"
#include "broadcast/handlers.h"
#include "frame/context.h"
#include "frame/log.h"
#include "frame/log_sites.h"
#include "frame/notify.h"
#include "frame/platform.h"
#include "json/json_write.h"

namespace nx::broadcast {

namespace {

bool IsProcess(std::int32_t sdkProcessId, std::uint32_t processId) {
    return static_cast<std::uint32_t>(sdkProcessId) == processId;
}

// Warning of the member handlers for a broadcast that names another process.
void WarnOtherProcess(const char* function, std::int32_t sdkProcessId) {
    NX_LOGW(function, frame::LogText("sdkProcessId is ", sdkProcessId, ", curProcessId is ",
                                     frame::platform::CurrentProcessId()));
}

// Warning of the real-name handlers for a broadcast that names another process.
void WarnOtherPid(const char* function, std::int32_t sdkProcessId) {
    NX_LOGW(function,
            frame::LogText("sdk pid ", sdkProcessId, ", cur pid ", frame::TheContext().ProcessId()));
}

// The numbers of a real-name body: "sdkProcessId" and, when withAuthStatus,
// "authStatus". Nothing when no callback is registered or a member is missing
// (silently), when a member is not a number (warned), or when the body names
// another process (warned).
struct RealNameBody {
    std::int32_t sdkProcessId = 0;
    std::int32_t authStatus = 0;
};

std::optional<RealNameBody> ReadRealNameBody(const json::JsonObject& body, bool withAuthStatus,
                                             const char* function) {
    if (frame::TheContext().NotifyCallback() == nullptr) return std::nullopt;
    const json::JsonValue* processMember = json::FindMember(body, "sdkProcessId");
    const json::JsonValue* statusMember = withAuthStatus ? json::FindMember(body, "authStatus") : nullptr;
    if (processMember == nullptr || (withAuthStatus && statusMember == nullptr)) return std::nullopt;
    RealNameBody numbers;
    const std::optional<std::int32_t> sdkProcessId =
        ReadNumberMember(*processMember, "sdkProcessId", true, function, NotNumber::CannotParse);
    if (!sdkProcessId) return std::nullopt;
    numbers.sdkProcessId = *sdkProcessId;
    if (withAuthStatus) {
        const std::optional<std::int32_t> authStatus =
            ReadNumberMember(*statusMember, "authStatus", true, function, NotNumber::CannotParse);
        if (!authStatus) return std::nullopt;
        numbers.authStatus = *authStatus;
    }
    if (!IsProcess(numbers.sdkProcessId, frame::TheContext().ProcessId())) {
        WarnOtherPid(function, numbers.sdkProcessId);
        return std::nullopt;
    }
    return numbers;
}

// The outcome of a verification or guardianship page, logged at Site: type with the "message"
// member as compact JSON text (a string keeps its quotes), or an empty text when there is none.
template <const auto& Site>
void NotifyFlowResult(const json::JsonObject& body, std::uint32_t processId, int type) {
    NX_LOGI(Site, "enter");
    const json::JsonValue* member = json::FindMember(body, "sdkProcessId");
    if (member == nullptr) {
        NX_LOGW(Site, "Can't find sdkProcessId in broadcastMsg");
        return;
    }
    const std::optional<std::int32_t> sdkProcessId =
        ReadNumberMember(*member, "sdkProcessId", true, Site, NotNumber::CannotParse);
    if (!sdkProcessId) return;
    if (!IsProcess(*sdkProcessId, processId)) {
        WarnOtherProcess(Site, *sdkProcessId);
        return;
    }
    const json::JsonObject::Member* message = body.FindEntry("message");
    const std::string text = message == nullptr ? std::string() : json::DumpParsed(*message);
    frame::NotifyApplication(type, nullptr, text.c_str());
}

}  // namespace

void OnRealNameClosed(const json::JsonObject& body) {
    NX_LOGI(frame::site::kRealNameClosed, "enter");
    const std::optional<RealNameBody> numbers = ReadRealNameBody(body, true, frame::site::kRealNameClosed);
    if (!numbers) return;
    const std::int32_t authStatus = numbers->authStatus;
    if (authStatus == 1) frame::NotifyApplication(NOTIFY_REAL_NAME_AUTH, nullptr, nullptr);
    if (authStatus == 0) frame::NotifyApplication(NOTIFY_REAL_NAME_CLOSED, nullptr, nullptr);
    NX_LOGI(frame::site::kRealNameClosed, "exit");
}

void OnRealNameVerifying(const json::JsonObject& body) {
    NX_LOGI(frame::site::kRealNameVerifying, "enter");
    // An "authStatus" plays no part here.
    if (!ReadRealNameBody(body, false, frame::site::kRealNameVerifying)) return;
    frame::NotifyApplication(NOTIFY_REAL_NAME_AUTH, nullptr, nullptr);
    NX_LOGI(frame::site::kRealNameVerifying, "exit");
}

void OnPasswordCheckDone(const json::JsonObject& body) {
    NotifyFlowResult<frame::site::kPasswordCheckDone>(body, frame::TheContext().ProcessId(),
                                                      NOTIFY_PWD_VERIFY_RESULT);
}

void OnChildGrowthDone(const json::JsonObject& body) {
    NotifyFlowResult<frame::site::kChildGrowthDone>(body, frame::TheContext().ProcessId(),
                                                    NOTIFY_GROW_UP_RESULT);
}

void OnAccountCenterClosed(const json::JsonObject& body) {
    NX_LOGI(frame::site::kAccountCenterClosed, "enter");
    const json::JsonValue* member = json::FindMember(body, "sdkProcessId");
    if (member == nullptr) {
        // A broadcast that names no process cannot be told apart: it counts
        // as process 0, warned about, and still closes the page flow.
        WarnOtherProcess(frame::site::kAccountCenterClosed, 0);
    } else {
        const std::optional<std::int32_t> sdkProcessId = ReadNumberMember(
            *member, "sdkProcessId", true, frame::site::kAccountCenterClosed, NotNumber::CannotParse);
        if (!sdkProcessId) return;
        // Another application's account centre is none of this one's business.
        if (!IsProcess(*sdkProcessId, frame::TheContext().ProcessId())) {
            WarnOtherProcess(frame::site::kAccountCenterClosed, *sdkProcessId);
            return;
        }
    }
    frame::NotifyApplication(NOTIFY_ACCOUNT_CENTER_CLOSED, nullptr, nullptr);
}

}  // namespace nx::broadcast
