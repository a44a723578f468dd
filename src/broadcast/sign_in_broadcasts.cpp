// Broadcasts of the sign-in flow: login status, access code, page closed.
#include "broadcast/sign_in_broadcasts.h"

#include <optional>
#include <thread>
#include <utility>

#include "NxAccountSdk.h"
#include "broadcast/body_members.h"
#include "broadcast/handlers.h"
#include "frame/context.h"
#include "frame/guard.h"
#include "frame/log.h"
#include "frame/log_sites.h"
#include "frame/notify.h"
#include "json/json_read.h"
#include "operations/sign_in.h"
#include "operations/sign_in_session.h"

namespace nx::broadcast {

namespace {

// A broadcast of this login type is checked against this process; one of
// another type is taken whatever process it names.
constexpr std::int32_t kProcessLoginType = 2;

// The one warning for a body member of an unexpected JSON type; the broadcast
// is then dropped.
void WarnWrongType(const char* function, const char* name, const char* expected) {
    NX_LOGW(function, std::string(name) + " is not " + expected);
}

// A string member's content.
std::optional<std::string> ReadText(const json::JsonValue& member, const char* name, const char* function) {
    if (member.IsString()) return json::TextOf(member);
    WarnWrongType(function, name, "a string");
    return std::nullopt;
}

// True, after the warning, when the broadcast concerns another process.
bool IsOtherProcess(std::uint32_t processId, const char* function) {
    const std::uint32_t current = frame::TheContext().ProcessId();
    if (processId == current) return false;
    NX_LOGW(function, frame::LogText("sdkProcessId is ", static_cast<std::int32_t>(processId),
                                     ", g_curProcessId is ", current));
    return true;
}

void Notify(int type) { frame::NotifyApplication(type, nullptr, nullptr); }

// Resumed sign-ins, one at a time among broadcast threads. A login or a
// closed sign-in page that arrives while another broadcast resumes a sign-in
// waits for it to end, so that the user's steps are handled in the order they
// came, as the resumed request can make the sign-in pending again. The turn
// passes a thread that holds it already, should the base library deliver on
// the thread of a resumed request. A waiting broadcast gives up once the
// library stops: Uninit waits for every broadcast in progress. Application
// threads never take a turn.
// The turn lives in the context's record, under its lock.
class ResumeTurn {
public:
    ResumeTurn() {
        const std::thread::id self = std::this_thread::get_id();
        held_ = *frame::TheContext().WaitFor([self](frame::LifecycleRecord& record) -> std::optional<bool> {
            if (!frame::Context::TakesBroadcasts(record.state)) return false;
            if (record.resumeDepth != 0 && record.resumeOwner != self) return std::nullopt;
            record.resumeOwner = self;
            ++record.resumeDepth;
            return true;
        });
    }
    ~ResumeTurn() { Release(); }
    explicit operator bool() const { return held_; }

    void Release() {
        if (!std::exchange(held_, false)) return;
        frame::TheContext().Update([](frame::LifecycleRecord& record) {
            if (--record.resumeDepth == 0) record.resumeOwner = std::thread::id();
        });
    }

    ResumeTurn(const ResumeTurn&) = delete;
    ResumeTurn& operator=(const ResumeTurn&) = delete;

private:
    bool held_ = false;
};

// Sends the pending sign-in again; yields the request's result.
int ResendPendingSignIn(operations::TakenSignIn taken, std::int32_t loginType) {
    NX_LOGI(frame::site::kResumeSignIn, "enter");
    const int result = frame::GuardedCall([&]() -> int { return ResumeSignIn(std::move(taken), loginType); });
    NX_LOGI(frame::site::kResumeSignIn, frame::LogText("get auth code result:", result));
    NX_LOGI(frame::site::kResumeSignIn, "exit");
    return result;
}

// The user has logged in: the pending sign-in is sent again. False when the
// handling of the broadcast ends here: the library stopped, nothing was
// pending, or the re-request found account state 4.
bool ResumePendingSignIn(std::int32_t loginType) {
    ResumeTurn turn;
    if (!turn) return false;
    std::optional<operations::TakenSignIn> taken = operations::TheSignInSession().Take();
    if (!taken) {
        turn.Release();
        Notify(NOTIFY_SIGNED_IN);
        return false;
    }
    if (ResendPendingSignIn(std::move(*taken), loginType) == SDK_ACCT_STATE_4) {
        Notify(NOTIFY_AUTH_CODE_STATE_4);
        return false;
    }
    return true;
}

// The access code of an access-code broadcast with errorCode 0, with the
// account information, handed to the application. Neither is ever logged.
bool ReportAccessCode(const json::JsonObject& body, const json::JsonValue& accessCode,
                      std::int32_t loginType) {
    const std::optional<std::string> code = ReadText(accessCode, "accessCode", frame::site::kAccessCode);
    if (!code) return false;
    std::string exMsg;
    if (const json::JsonValue* extra = json::FindMember(body, "exMsg")) {
        std::optional<std::string> text = ReadText(*extra, "exMsg", frame::site::kAccessCode);
        if (!text) return false;
        exMsg = std::move(*text);
    }
    const std::string info =
        AccountInfoText(exMsg, operations::TheSignInSession().KindForAccessCode(), loginType);
    frame::NotifyApplication(NOTIFY_SIGNED_IN, code->c_str(), info.c_str());
    return true;
}

}  // namespace

bool ParseLoginTypeAndPid(const json::JsonObject& body, const char* function, std::int32_t& loginType,
                          std::uint32_t& processId) {
    const json::JsonValue* type = json::FindMember(body, "accountLoginType");
    if (type == nullptr) {
        loginType = 1;
        processId = 0;
        return true;
    }
    const std::optional<std::int32_t> typeValue =
        ReadNumberMember(*type, "accountLoginType", false, function, NotNumber::IsNotANumber);
    if (!typeValue) return false;
    const json::JsonValue* pid = json::FindMember(body, "sdkProcessId");
    if (pid == nullptr) {
        NX_LOGW(function, "Can't find sdkProcessId in broadcastMsg");
        return false;
    }
    const std::optional<std::int32_t> pidValue =
        ReadNumberMember(*pid, "sdkProcessId", true, function, NotNumber::IsNotANumber);
    if (!pidValue) return false;
    loginType = *typeValue;
    processId = static_cast<std::uint32_t>(*pidValue);
    return true;
}

void OnLoginStatus(const json::JsonObject& body) {
    NX_LOGI(frame::site::kLoginStatus, "enter");
    if (!frame::TheContext().TakesBroadcasts()) {
        NX_LOGW(frame::site::kLoginStatus, "have not init sdk");
        return;
    }
    std::int32_t loginType = 0;
    std::uint32_t processId = 0;
    if (!ParseLoginTypeAndPid(body, frame::site::kLoginStatus, loginType, processId)) return;
    if (loginType == kProcessLoginType && IsOtherProcess(processId, frame::site::kLoginStatus)) return;
    HandleLoginStatus(body, loginType);
    NX_LOGI(frame::site::kLoginStatus, "exit");
}

void OnSystemAccountLogin(const json::JsonObject& body) {
    NX_LOGI(frame::site::kSystemAccountLogin, "enter");
    if (!frame::TheContext().TakesBroadcasts() || frame::TheContext().NotifyCallback() == nullptr) return;
    const json::JsonValue* pid = json::FindMember(body, "sdkProcessId");
    if (pid == nullptr) {
        NX_LOGW(frame::site::kSystemAccountLogin, "Can't find sdkProcessId in broadcastMsg");
        return;
    }
    const std::optional<std::int32_t> processId = ReadNumberMember(
        *pid, "sdkProcessId", true, frame::site::kSystemAccountLogin, NotNumber::IsNotANumber);
    if (!processId || static_cast<std::uint32_t>(*processId) != frame::TheContext().ProcessId()) return;
    // A login through the system account resumes a sign-in as login type 1.
    HandleLoginStatus(body, 1);
    NX_LOGI(frame::site::kSystemAccountLogin, "exit");
}

void HandleLoginStatus(const json::JsonObject& body, std::int32_t loginType) {
    NX_LOGI(frame::site::kLoginStatusSteps, "enter");
    if (!frame::TheContext().TakesBroadcasts()) return;
    const json::JsonValue* sessionMember = json::FindMember(body, "winSessionId");
    const json::JsonValue* errorMember = json::FindMember(body, "errorCode");
    const json::JsonValue* statusMember = json::FindMember(body, "status");
    if (sessionMember == nullptr || errorMember == nullptr || statusMember == nullptr) {
        NX_LOGW(frame::site::kLoginStatusSteps,
                "Can't find winSessionId or errorCode or status in broadcastMsg");
        return;
    }
    const std::optional<std::int32_t> sessionId = ReadNumberMember(
        *sessionMember, "winSessionId", true, frame::site::kLoginStatusSteps, NotNumber::IsNotANumber);
    if (!sessionId) return;
    const std::uint32_t ownSession = frame::TheContext().SessionId();
    if (static_cast<std::uint32_t>(*sessionId) != ownSession && ownSession != 0) {
        NX_LOGW(frame::site::kLoginStatusSteps,
                frame::LogText("for other win user information -- ", static_cast<std::uint32_t>(*sessionId)));
        return;
    }
    const std::optional<std::int32_t> errorCode = ReadNumberMember(
        *errorMember, "errorCode", true, frame::site::kLoginStatusSteps, NotNumber::IsNotANumber);
    if (!errorCode) return;
    if (*errorCode != 0) {
        NX_LOGW(frame::site::kLoginStatusSteps,
                frame::LogText("errorCode is ", static_cast<std::uint32_t>(*errorCode)));
        return;
    }
    const std::optional<std::int32_t> status = ReadNumberMember(
        *statusMember, "status", true, frame::site::kLoginStatusSteps, NotNumber::IsNotANumber);
    if (!status) return;
    switch (*status) {
        case 1:
            if (!ResumePendingSignIn(loginType)) return;
            break;
        case 3:
            Notify(NOTIFY_LOGIN_STATUS_3);
            break;
        case 0:
            Notify(NOTIFY_LOGIN_STATUS_0);
            break;
        default:
            break;
    }
    NX_LOGI(frame::site::kLoginStatusSteps, "exit");
}

void OnAccessCode(const json::JsonObject& body) {
    NX_LOGI(frame::site::kAccessCode, "enter");
    std::int32_t loginType = 0;
    std::uint32_t processId = 0;
    if (!ParseLoginTypeAndPid(body, frame::site::kAccessCode, loginType, processId)) return;
    if (IsOtherProcess(processId, frame::site::kAccessCode)) return;
    const json::JsonValue* errorMember = json::FindMember(body, "errorCode");
    const json::JsonValue* accessCode = json::FindMember(body, "accessCode");
    if (errorMember == nullptr || accessCode == nullptr) {
        NX_LOGW(frame::site::kAccessCode, "Can't find errorCode or accessCode in broadcastMsg");
        return;
    }
    const std::optional<std::int32_t> errorCode =
        ReadNumberMember(*errorMember, "errorCode", true, frame::site::kAccessCode, NotNumber::IsNotANumber);
    if (!errorCode) return;
    switch (*errorCode) {
        case 0:
            break;
        case 7:
            Notify(NOTIFY_AUTH_CODE_ERROR_7);
            return;
        case 8:
            Notify(NOTIFY_AUTH_CODE_ERROR_8);
            return;
        default:
            NX_LOGW(frame::site::kAccessCode,
                    frame::LogText("errorCode is ", static_cast<std::uint32_t>(*errorCode)));
            return;
    }
    if (!ReportAccessCode(body, *accessCode, loginType)) return;
    NX_LOGI(frame::site::kAccessCode, "exit");
}

void OnSignInPageClosed(const json::JsonObject& body) {
    if (frame::TheContext().NotifyCallback() == nullptr) return;
    std::int32_t loginType = 0;
    std::uint32_t processId = 0;
    if (!ParseLoginTypeAndPid(body, frame::site::kSignInPageClosed, loginType, processId)) return;
    if (loginType == kProcessLoginType && IsOtherProcess(processId, frame::site::kSignInPageClosed)) return;
    std::optional<operations::TakenSignIn> closed;
    {
        // After a resumed sign-in in progress, which may make it pending again.
        ResumeTurn turn;
        if (!turn) return;
        closed = operations::TheSignInSession().Take();
    }
    // Taken before the application hears of it, so that a sign-in it starts
    // again from inside the notification stays pending.
    if (closed) Notify(NOTIFY_SIGN_IN_CLOSED);
}

}  // namespace nx::broadcast
