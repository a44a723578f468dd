#include "broadcast/callback4broadcast.h"

#include <iterator>

#include "broadcast/handlers.h"
#include "frame/broadcast_thread.h"
#include "frame/log.h"

namespace {

constexpr const char* kAccountAction = "com.lumora.qvs.accountBroadcast";
constexpr std::int32_t kSdkModuleId = 0x660000;

struct TextRoute {
    std::int32_t messageId;
    void (*handler)(const std::string& body);
};

struct MemberRoute {
    std::int32_t messageId;
    void (CallBack4Broadcast::*handler)(const nx::Json& body) const;
};

// Handlers that take the body as text.
constexpr TextRoute kTextRoutes[] = {
    {0xC0002, DealLoginMsg},
    {0x660001, DealSetAuthCode},
    {0x660003, DealUserCloseLogin},
    {0x66000B, DealSystemAccountLoginMsg},
    {0x66000D, DealUserCloseRealName},
    {0x66000E, DealUserCloseRealName},
    {0x66000F, DealRealNameVerifying},
};

// Handlers of the receiver that take the parsed body.
constexpr MemberRoute kMemberRoutes[] = {
    {0x660012, &CallBack4Broadcast::DealPwdVerifyResult},
    {0x660013, &CallBack4Broadcast::OnCloseAccountCenter},
    {0x660014, &CallBack4Broadcast::DealOpenGrowUpResult},
};

// The header or body member as a JSON value: an object is used as it is, a
// string by its content, which must itself be JSON text. text receives the
// member's text as GetFieldString gives it.
bool ReadEnvelopePart(const nx::Json& message, const char* name, std::string& text, nx::Json& value) {
    if (!CallBack4Broadcast::GetFieldString(message, name, text)) return false;
    const nx::Json& member = message.at(name);
    if (member.is_object()) {
        value = member;
        return true;
    }
    std::optional<nx::Json> parsed = nx::ParseJson(text);
    if (!parsed) return false;
    value = std::move(*parsed);
    return true;
}

}  // namespace

CallBack4Broadcast::CallBack4Broadcast(std::uint32_t processId, std::uint32_t winSessionId)
    : processId_(processId), winSessionId_(winSessionId) {
    NX_LOGI("CallBack4Broadcast::CallBack4Broadcast",
            nx::LogText("cur pid is ", processId_, ", win sid is ", winSessionId_));
}

void CallBack4Broadcast::CallBack(const char* message) {
    nx::BroadcastThreadScope onBroadcastThread;
    // Called by the base library: nothing may escape from here.
    try {
        NX_LOGI("CallBack4Broadcast::CallBack", "+ OnMsgCallback");
        std::string bodyText;
        std::int32_t messageId = 0;
        nx::Json body;
        if (!ParseMsg(message, bodyText, messageId, body)) {
            NX_LOGW("CallBack4Broadcast::CallBack", "parse msg failed");
            return;
        }
        NX_LOGI("CallBack4Broadcast::CallBack", nx::LogText("MessageId: ", messageId));
        Route(messageId, bodyText, body);
        // A handler may have run Uninit, which destroys this receiver: from
        // here on nothing of it is touched.
        NX_LOGI("CallBack4Broadcast::CallBack", "- OnMsgCallback");
    } catch (...) {
    }
}

void CallBack4Broadcast::Route(std::int32_t messageId, const std::string& bodyText,
                               const nx::Json& body) const {
    for (const TextRoute& route : kTextRoutes) {
        if (route.messageId == messageId) return route.handler(bodyText);
    }
    for (const MemberRoute& route : kMemberRoutes) {
        if (route.messageId == messageId) return (this->*route.handler)(body);
    }
    NX_LOGW("CallBack4Broadcast::CallBack", nx::LogText("ignored msg id is ", messageId));
}

bool CallBack4Broadcast::ParseMsg(const char* message, std::string& bodyText, std::int32_t& messageId,
                                  nx::Json& body) const {
    const std::optional<nx::Json> parsed = nx::ParseJson(message == nullptr ? "" : message);
    if (!parsed) {
        NX_LOGW("CallBack4Broadcast::ParseMsg", "Error: broadcastMsg is not json!");
        return false;
    }
    if (!IsMyMessage(*parsed)) {
        NX_LOGW("CallBack4Broadcast::ParseMsg", "is not my msg");
        return false;
    }
    if (nx::FindMember(*parsed, "body") == nullptr) {
        NX_LOGW("CallBack4Broadcast::ParseMsg", "Error: Can't find body in broadcastMsg.");
        return false;
    }
    if (!ReadEnvelopePart(*parsed, "body", bodyText, body)) {
        NX_LOGW("CallBack4Broadcast::ParseMsg", "Error: Can't parse body in broadcastMsg.");
        return false;
    }
    if (const nx::Json* toModule = nx::FindMember(body, "toModuleId")) {
        if (*toModule != nx::Json(kSdkModuleId) && *toModule != nx::Json(0)) {
            NX_LOGW("CallBack4Broadcast::ParseMsg", "msg is not for me, toModuleId is " + nx::DumpParsed(*toModule));
        }
    }
    const nx::Json* id = nx::FindMember(body, "messageId");
    const std::optional<std::int32_t> number = id ? nx::ReadInt32(*id, true) : std::nullopt;
    if (!number) {
        NX_LOGW("CallBack4Broadcast::ParseMsg", "Error: Can't find messageId in broadcastMsg.");
        return false;
    }
    messageId = *number;
    return true;
}

bool CallBack4Broadcast::IsMyMessage(const nx::Json& message) const {
    if (nx::FindMember(message, "header") == nullptr) {
        NX_LOGW("CallBack4Broadcast::IsMyMessage", "Error: Can't find header in broadcastMsg.");
        return false;
    }
    std::string headerText;
    nx::Json header;
    if (!ReadEnvelopePart(message, "header", headerText, header)) {
        NX_LOGW("CallBack4Broadcast::IsMyMessage", "Error: Can't parse header in broadcastMsg.");
        return false;
    }
    const nx::Json* action = nx::FindMember(header, "action");
    if (action == nullptr) {
        NX_LOGW("CallBack4Broadcast::IsMyMessage", "Error: Can't find action in broadcastMsg.");
        return false;
    }
    if (!action->is_string()) {
        NX_LOGW("CallBack4Broadcast::IsMyMessage", "Error: Can't parse action in broadcastMsg.");
        return false;
    }
    if (action->get_ref<const std::string&>() == kAccountAction) return true;
    NX_LOGW("CallBack4Broadcast::IsMyMessage", "This message is not mine.");
    return false;
}

bool CallBack4Broadcast::GetFieldString(const nx::Json& value, const char* name, std::string& text) {
    const nx::Json& member = value.at(name);
    if (member.is_string()) {
        text = member.get_ref<const std::string&>();
        return true;
    }
    if (member.is_object()) {
        text = nx::DumpParsed(member);
        return true;
    }
    return false;
}
