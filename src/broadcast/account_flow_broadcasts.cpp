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

using nx::broadcast::NotNumber;
using nx::broadcast::ReadNumberMember;

bool IsProcess(std::int32_t sdkProcessId, std::uint32_t processId) {
    return static_cast<std::uint32_t>(sdkProcessId) == processId;
}

// Warning of the member handlers for a broadcast that names another process.
void WarnOtherProcess(const char* function, std::int32_t sdkProcessId) {
    NX_LOGW(function, nx::frame::LogText("sdkProcessId is ", sdkProcessId, ", curProcessId is ",
                                         nx::frame::platform::CurrentProcessId()));
}

// Warning of the real-name handlers for a broadcast that names another process.
void WarnOtherPid(const char* function, std::int32_t sdkProcessId) {
    NX_LOGW(function,
            nx::frame::LogText("sdk pid ", sdkProcessId, ", cur pid ", nx::frame::TheContext().ProcessId()));
}

// The numbers of a real-name body: "sdkProcessId" and, when withAuthStatus,
// "authStatus". Nothing when no callback is registered or a member is missing
// (silently), when a member is not a number (warned), or when the body names
// another process (warned).
struct RealNameBody {
    std::int32_t sdkProcessId = 0;
    std::int32_t authStatus = 0;
};

std::optional<RealNameBody> ReadRealNameBody(const nx::json::JsonObject& body, bool withAuthStatus,
                                             const char* function) {
    if (nx::frame::TheContext().NotifyCallback() == nullptr) return std::nullopt;
    const nx::json::JsonValue* processMember = nx::json::FindMember(body, "sdkProcessId");
    const nx::json::JsonValue* statusMember =
        withAuthStatus ? nx::json::FindMember(body, "authStatus") : nullptr;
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
    if (!IsProcess(numbers.sdkProcessId, nx::frame::TheContext().ProcessId())) {
        WarnOtherPid(function, numbers.sdkProcessId);
        return std::nullopt;
    }
    return numbers;
}

// The outcome of a verification or guardianship page: notification type with
// the "message" member as compact JSON text (a string keeps its quotes), or
// an empty text when there is none.
void NotifyFlowResult(const nx::json::JsonObject& body, std::uint32_t processId, int type,
                      const char* function) {
    NX_LOGI(function, "enter");
    const nx::json::JsonValue* member = nx::json::FindMember(body, "sdkProcessId");
    if (member == nullptr) {
        NX_LOGW(function, "Can't find sdkProcessId in broadcastMsg");
        return;
    }
    const std::optional<std::int32_t> sdkProcessId =
        ReadNumberMember(*member, "sdkProcessId", true, function, NotNumber::CannotParse);
    if (!sdkProcessId) return;
    if (!IsProcess(*sdkProcessId, processId)) {
        WarnOtherProcess(function, *sdkProcessId);
        return;
    }
    const nx::json::JsonValue* message = nx::json::FindMember(body, "message");
    const std::string text = message == nullptr ? std::string() : nx::json::DumpParsed(*message);
    nx::frame::NotifyApplication(type, nullptr, text.c_str());
}

}  // namespace

void OnRealNameClosed(const nx::json::JsonObject& body) {
    NX_LOGI(nx::frame::site::kRealNameClosed, "enter");
    const std::optional<RealNameBody> numbers =
        ReadRealNameBody(body, true, nx::frame::site::kRealNameClosed);
    if (!numbers) return;
    const std::int32_t authStatus = numbers->authStatus;
    if (authStatus == 1) nx::frame::NotifyApplication(NOTIFY_REAL_NAME_AUTH, nullptr, nullptr);
    if (authStatus == 0) nx::frame::NotifyApplication(NOTIFY_REAL_NAME_CLOSED, nullptr, nullptr);
    NX_LOGI(nx::frame::site::kRealNameClosed, "exit");
}

void OnRealNameVerifying(const nx::json::JsonObject& body) {
    NX_LOGI(nx::frame::site::kRealNameVerifying, "enter");
    // An "authStatus" plays no part here.
    if (!ReadRealNameBody(body, false, nx::frame::site::kRealNameVerifying)) return;
    nx::frame::NotifyApplication(NOTIFY_REAL_NAME_AUTH, nullptr, nullptr);
    NX_LOGI(nx::frame::site::kRealNameVerifying, "exit");
}

void OnPasswordCheckDone(const nx::json::JsonObject& body) {
    NotifyFlowResult(body, nx::frame::TheContext().ProcessId(), NOTIFY_PWD_VERIFY_RESULT,
                     nx::frame::site::kPasswordCheckDone);
}

void OnChildGrowthDone(const nx::json::JsonObject& body) {
    NotifyFlowResult(body, nx::frame::TheContext().ProcessId(), NOTIFY_GROW_UP_RESULT,
                     nx::frame::site::kChildGrowthDone);
}

void OnAccountCenterClosed(const nx::json::JsonObject& body) {
    NX_LOGI(nx::frame::site::kAccountCenterClosed, "enter");
    const nx::json::JsonValue* member = nx::json::FindMember(body, "sdkProcessId");
    if (member == nullptr) {
        // A broadcast that names no process cannot be told apart: it counts
        // as process 0, warned about, and still closes the page flow.
        WarnOtherProcess(nx::frame::site::kAccountCenterClosed, 0);
    } else {
        const std::optional<std::int32_t> sdkProcessId = ReadNumberMember(
            *member, "sdkProcessId", true, nx::frame::site::kAccountCenterClosed, NotNumber::CannotParse);
        if (!sdkProcessId) return;
        // Another application's account centre is none of this one's business.
        if (!IsProcess(*sdkProcessId, nx::frame::TheContext().ProcessId())) {
            WarnOtherProcess(nx::frame::site::kAccountCenterClosed, *sdkProcessId);
            return;
        }
    }
    nx::frame::NotifyApplication(NOTIFY_ACCOUNT_CENTER_CLOSED, nullptr, nullptr);
}

}  // namespace nx::broadcast
