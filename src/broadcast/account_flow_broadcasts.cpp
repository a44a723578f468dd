// Broadcasts that complete the page and verification flows: each handler
// checks that the broadcast concerns this process and tells the application
// through the notify callback.
#include <cstdint>
#include <optional>
#include <string>

#include "NxAccountSdk.h"
#include "broadcast/handlers.h"
#include "frame/context.h"
#include "frame/json_write.h"
#include "frame/log.h"
#include "frame/notify.h"
#include "frame/platform.h"

namespace {

// A process id or status member as a number (booleans count as 0 and 1), cut
// to 32 bits. Any other type drops the broadcast: the warning names the member.
std::optional<std::int32_t> ReadNumber(const nx::JsonValue& member, const char* name, const char* function) {
    const std::optional<std::int32_t> number = nx::ReadInt32(member, true);
    if (!number) NX_LOGW(function, std::string("Can't parse ") + name + " in broadcastMsg");
    return number;
}

bool IsProcess(std::int32_t sdkProcessId, std::uint32_t processId) {
    return static_cast<std::uint32_t>(sdkProcessId) == processId;
}

// Warning of the member handlers for a broadcast that names another process.
void WarnOtherProcess(const char* function, std::int32_t sdkProcessId) {
    NX_LOGW(function, nx::LogText("sdkProcessId is ", sdkProcessId, ", curProcessId is ",
                                  platform::CurrentProcessId()));
}

// Warning of the real-name handlers for a broadcast that names another process.
void WarnOtherPid(const char* function, std::int32_t sdkProcessId) {
    NX_LOGW(function, nx::LogText("sdk pid ", sdkProcessId, ", cur pid ", nx::TheContext().ProcessId()));
}

// The numbers of a real-name body: "sdkProcessId" and, when withAuthStatus,
// "authStatus". Nothing when no callback is registered or a member is missing
// (silently), when a member is not a number (warned), or when the body names
// another process (warned).
struct RealNameBody {
    std::int32_t sdkProcessId = 0;
    std::int32_t authStatus = 0;
};

std::optional<RealNameBody> ReadRealNameBody(const nx::JsonObject& body, bool withAuthStatus,
                                             const char* function) {
    if (nx::TheContext().NotifyCallback() == nullptr) return std::nullopt;
    const nx::JsonValue* processMember = nx::FindMember(body, "sdkProcessId");
    const nx::JsonValue* statusMember = withAuthStatus ? nx::FindMember(body, "authStatus") : nullptr;
    if (processMember == nullptr || (withAuthStatus && statusMember == nullptr)) return std::nullopt;
    RealNameBody numbers;
    const std::optional<std::int32_t> sdkProcessId = ReadNumber(*processMember, "sdkProcessId", function);
    if (!sdkProcessId) return std::nullopt;
    numbers.sdkProcessId = *sdkProcessId;
    if (withAuthStatus) {
        const std::optional<std::int32_t> authStatus = ReadNumber(*statusMember, "authStatus", function);
        if (!authStatus) return std::nullopt;
        numbers.authStatus = *authStatus;
    }
    if (!IsProcess(numbers.sdkProcessId, nx::TheContext().ProcessId())) {
        WarnOtherPid(function, numbers.sdkProcessId);
        return std::nullopt;
    }
    return numbers;
}

// The outcome of a verification or guardianship page: notification type with
// the "message" member as compact JSON text (a string keeps its quotes), or
// an empty text when there is none.
void NotifyFlowResult(const nx::JsonObject& body, std::uint32_t processId, int type, const char* function) {
    NX_LOGI(function, "enter");
    const nx::JsonValue* member = nx::FindMember(body, "sdkProcessId");
    if (member == nullptr) {
        NX_LOGW(function, "Can't find sdkProcessId in broadcastMsg");
        return;
    }
    const std::optional<std::int32_t> sdkProcessId = ReadNumber(*member, "sdkProcessId", function);
    if (!sdkProcessId) return;
    if (!IsProcess(*sdkProcessId, processId)) {
        WarnOtherProcess(function, *sdkProcessId);
        return;
    }
    const nx::JsonValue* message = nx::FindMember(body, "message");
    const std::string text = message == nullptr ? std::string() : nx::DumpParsed(*message);
    VemiSdkHelper::NotifyCaller(type, nullptr, text.c_str());
}

}  // namespace

void DealUserCloseRealName(const nx::JsonObject& body) {
    constexpr const char* kFunction = "DealUserCloseRealName";
    NX_LOGI(kFunction, "enter");
    const std::optional<RealNameBody> numbers = ReadRealNameBody(body, true, kFunction);
    if (!numbers) return;
    const std::int32_t authStatus = numbers->authStatus;
    if (authStatus == 1) VemiSdkHelper::NotifyCaller(NOTIFY_REAL_NAME_AUTH, nullptr, nullptr);
    if (authStatus == 0) VemiSdkHelper::NotifyCaller(NOTIFY_REAL_NAME_CLOSED, nullptr, nullptr);
    NX_LOGI(kFunction, "exit");
}

void DealRealNameVerifying(const nx::JsonObject& body) {
    constexpr const char* kFunction = "DealRealNameVerifying";
    NX_LOGI(kFunction, "enter");
    // An "authStatus" plays no part here.
    if (!ReadRealNameBody(body, false, kFunction)) return;
    VemiSdkHelper::NotifyCaller(NOTIFY_REAL_NAME_AUTH, nullptr, nullptr);
    NX_LOGI(kFunction, "exit");
}

void DealPwdVerifyResult(const nx::JsonObject& body) {
    NotifyFlowResult(body, nx::TheContext().ProcessId(), NOTIFY_PWD_VERIFY_RESULT,
                     "CallBack4Broadcast::DealPwdVerifyResult");
}

void DealOpenGrowUpResult(const nx::JsonObject& body) {
    NotifyFlowResult(body, nx::TheContext().ProcessId(), NOTIFY_GROW_UP_RESULT,
                     "CallBack4Broadcast::DealOpenGrowUpResult");
}

void OnCloseAccountCenter(const nx::JsonObject& body) {
    constexpr const char* kFunction = "CallBack4Broadcast::OnCloseAccountCenter";
    NX_LOGI(kFunction, "enter");
    const nx::JsonValue* member = nx::FindMember(body, "sdkProcessId");
    if (member == nullptr) {
        // A broadcast that names no process cannot be told apart: it counts
        // as process 0, warned about, and still closes the page flow.
        WarnOtherProcess(kFunction, 0);
    } else {
        const std::optional<std::int32_t> sdkProcessId = ReadNumber(*member, "sdkProcessId", kFunction);
        if (!sdkProcessId) return;
        // Another application's account centre is none of this one's business.
        if (!IsProcess(*sdkProcessId, nx::TheContext().ProcessId())) {
            WarnOtherProcess(kFunction, *sdkProcessId);
            return;
        }
    }
    VemiSdkHelper::NotifyCaller(NOTIFY_ACCOUNT_CENTER_CLOSED, nullptr, nullptr);
}
