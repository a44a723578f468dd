// Broadcasts that complete the page and verification flows: each handler
// checks that the broadcast concerns this process and tells the application
// through the notify callback.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "NxAccountSdk.h"
#include "broadcast/callback4broadcast.h"
#include "broadcast/handlers.h"
#include "frame/log.h"
#include "frame/notify.h"
#include "frame/platform.h"
#include "frame/sdk_state.h"

namespace {

// A process id or status member as a number (booleans count as 0 and 1), cut
// to 32 bits. Any other type drops the broadcast: the warning names the member.
std::optional<std::int32_t> ReadNumber(const nx::Json& member, const char* name, const char* function) {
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
    NX_LOGW(function, nx::LogText("sdk pid ", sdkProcessId, ", cur pid ", g_curProcessId.load()));
}

// The numbers of a real-name body, in the order named; the first name is
// "sdkProcessId". Nothing when no callback is registered or a member is
// missing (silently), when a member is not a number (warned), or when the
// body names another process (warned).
std::optional<std::vector<std::int32_t>> ReadRealNameBody(const std::string& bodyText,
                                                          std::initializer_list<const char*> names,
                                                          const char* function) {
    if (g_notifyFunction.load() == nullptr) return std::nullopt;
    const std::optional<nx::Json> body = nx::ParseJson(bodyText);
    if (!body) return std::nullopt;
    const std::vector<const char*> memberNames(names);
    std::vector<const nx::Json*> members;
    for (const char* name : memberNames) {
        members.push_back(nx::FindMember(*body, name));
        if (members.back() == nullptr) return std::nullopt;
    }
    std::vector<std::int32_t> numbers;
    for (std::size_t i = 0; i < members.size(); ++i) {
        const std::optional<std::int32_t> number = ReadNumber(*members[i], memberNames[i], function);
        if (!number) return std::nullopt;
        numbers.push_back(*number);
    }
    if (!IsProcess(numbers.front(), g_curProcessId.load())) {
        WarnOtherPid(function, numbers.front());
        return std::nullopt;
    }
    return numbers;
}

// The outcome of a verification or guardianship page: notification type with
// the "message" member as compact JSON text (a string keeps its quotes), or
// an empty text when there is none.
void NotifyFlowResult(const nx::Json& body, std::uint32_t processId, int type, const char* function) {
    NX_LOGI(function, "enter");
    const nx::Json* member = nx::FindMember(body, "sdkProcessId");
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
    const nx::Json* message = nx::FindMember(body, "message");
    const std::string text = message == nullptr ? std::string() : nx::DumpParsed(*message);
    VemiSdkHelper::NotifyCaller(type, nullptr, text.c_str());
}

}  // namespace

void DealUserCloseRealName(const std::string& bodyText) {
    constexpr const char* kFunction = "DealUserCloseRealName";
    NX_LOGI(kFunction, "enter");
    const auto numbers = ReadRealNameBody(bodyText, {"sdkProcessId", "authStatus"}, kFunction);
    if (!numbers) return;
    const std::int32_t authStatus = (*numbers)[1];
    if (authStatus == 1) VemiSdkHelper::NotifyCaller(NOTIFY_REAL_NAME_AUTH, nullptr, nullptr);
    if (authStatus == 0) VemiSdkHelper::NotifyCaller(NOTIFY_REAL_NAME_CLOSED, nullptr, nullptr);
    NX_LOGI(kFunction, "exit");
}

void DealRealNameVerifying(const std::string& bodyText) {
    constexpr const char* kFunction = "DealRealNameVerifying";
    NX_LOGI(kFunction, "enter");
    // An "authStatus" plays no part here.
    if (!ReadRealNameBody(bodyText, {"sdkProcessId"}, kFunction)) return;
    VemiSdkHelper::NotifyCaller(NOTIFY_REAL_NAME_AUTH, nullptr, nullptr);
    NX_LOGI(kFunction, "exit");
}

void CallBack4Broadcast::DealPwdVerifyResult(const nx::Json& body) const {
    NotifyFlowResult(body, ProcessId(), NOTIFY_PWD_VERIFY_RESULT, "CallBack4Broadcast::DealPwdVerifyResult");
}

void CallBack4Broadcast::DealOpenGrowUpResult(const nx::Json& body) const {
    NotifyFlowResult(body, ProcessId(), NOTIFY_GROW_UP_RESULT, "CallBack4Broadcast::DealOpenGrowUpResult");
}

void CallBack4Broadcast::OnCloseAccountCenter(const nx::Json& body) const {
    constexpr const char* kFunction = "CallBack4Broadcast::OnCloseAccountCenter";
    NX_LOGI(kFunction, "enter");
    const nx::Json* member = nx::FindMember(body, "sdkProcessId");
    if (member == nullptr) {
        // A broadcast that names no process cannot be told apart: it counts
        // as process 0, warned about, and still closes the page flow.
        WarnOtherProcess(kFunction, 0);
    } else {
        const std::optional<std::int32_t> sdkProcessId = ReadNumber(*member, "sdkProcessId", kFunction);
        if (!sdkProcessId) return;
        // Another application's account centre is none of this one's business.
        if (!IsProcess(*sdkProcessId, ProcessId())) {
            WarnOtherProcess(kFunction, *sdkProcessId);
            return;
        }
    }
    VemiSdkHelper::NotifyCaller(NOTIFY_ACCOUNT_CENTER_CLOSED, nullptr, nullptr);
}
