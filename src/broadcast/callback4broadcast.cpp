#include "broadcast/callback4broadcast.h"

#include <iterator>

#include "broadcast/broadcast_scan.h"
#include "broadcast/handlers.h"
#include "frame/broadcast_thread.h"
#include "frame/log.h"

namespace {

constexpr const char* kAccountAction = "com.lumora.qvs.accountBroadcast";
constexpr const char* kParseMsg = "CallBack4Broadcast::ParseMsg";
constexpr const char* kIsMyMessage = "CallBack4Broadcast::IsMyMessage";
constexpr std::int32_t kSdkModuleId = 0x660000;

struct TextRoute {
    std::int32_t messageId;
    void (*handler)(const nx::Json& body);
};

struct MemberRoute {
    std::int32_t messageId;
    void (CallBack4Broadcast::*handler)(const nx::Json& body) const;
};

// Handlers that take the body as text; they are given the body parsed here,
// so that no text is parsed twice.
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

// The header or body member as a JSON value, without a copy: an object is
// used where it is, a string by its content, which must itself be JSON text
// and is parsed into storage. Null for a member of any other type.
const nx::Json* ReadEnvelopePart(const nx::Json& member, std::optional<nx::Json>& storage) {
    if (member.is_object()) return &member;
    if (!member.is_string()) return nullptr;
    storage = nx::ParseJson(member.get_ref<const std::string&>());
    return storage ? &*storage : nullptr;
}

// True for our action; otherwise false, after the warning for the action.
bool IsOurAction(broadcast::ActionKind action) {
    switch (action) {
        case broadcast::ActionKind::Ours:
            return true;
        case broadcast::ActionKind::Missing:
            NX_LOGW(kIsMyMessage, "Error: Can't find action in broadcastMsg.");
            return false;
        case broadcast::ActionKind::NotText:
            NX_LOGW(kIsMyMessage, "Error: Can't parse action in broadcastMsg.");
            return false;
        case broadcast::ActionKind::Foreign:
            break;
    }
    NX_LOGW(kIsMyMessage, "This message is not mine.");
    return false;
}

// IsMyMessage for a scanned broadcast: the same checks and warnings.
bool HeaderIsOurs(const broadcast::ScannedBroadcast& parts) {
    switch (parts.header) {
        case broadcast::PartKind::Object:
            return IsOurAction(parts.action);
        case broadcast::PartKind::Text:
            if (const std::optional<nx::Json> header = nx::ParseJson(parts.headerText)) {
                return IsOurAction(broadcast::ActionOf(*header, kAccountAction));
            }
            break;
        case broadcast::PartKind::Missing:
            NX_LOGW(kIsMyMessage, "Error: Can't find header in broadcastMsg.");
            return false;
        case broadcast::PartKind::Other:
            break;
    }
    NX_LOGW(kIsMyMessage, "Error: Can't parse header in broadcastMsg.");
    return false;
}

// The body of a scanned broadcast as a value, moved out of the scan; false
// after the warning when there is none.
bool TakeBody(broadcast::ScannedBroadcast& parts, nx::Json& body) {
    switch (parts.body) {
        case broadcast::PartKind::Object:
            body = std::move(parts.bodyValue);
            return true;
        case broadcast::PartKind::Text:
            if (std::optional<nx::Json> value = nx::ParseJson(parts.bodyText)) {
                body = std::move(*value);
                return true;
            }
            break;
        case broadcast::PartKind::Missing:
            NX_LOGW(kParseMsg, "Error: Can't find body in broadcastMsg.");
            return false;
        case broadcast::PartKind::Other:
            break;
    }
    NX_LOGW(kParseMsg, "Error: Can't parse body in broadcastMsg.");
    return false;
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
        std::int32_t messageId = 0;
        nx::Json body;
        if (!ReadMsg(message, nullptr, messageId, body)) {
            NX_LOGW("CallBack4Broadcast::CallBack", "parse msg failed");
            return;
        }
        NX_LOGI("CallBack4Broadcast::CallBack", nx::LogText("MessageId: ", messageId));
        Route(messageId, body);
        // A handler may have run Uninit, which destroys this receiver: from
        // here on nothing of it is touched.
        NX_LOGI("CallBack4Broadcast::CallBack", "- OnMsgCallback");
    } catch (...) {
    }
}

void CallBack4Broadcast::Route(std::int32_t messageId, const nx::Json& body) const {
    for (const TextRoute& route : kTextRoutes) {
        if (route.messageId == messageId) return route.handler(body);
    }
    for (const MemberRoute& route : kMemberRoutes) {
        if (route.messageId == messageId) return (this->*route.handler)(body);
    }
    NX_LOGW("CallBack4Broadcast::CallBack", nx::LogText("ignored msg id is ", messageId));
}

bool CallBack4Broadcast::ParseMsg(const char* message, std::string& bodyText, std::int32_t& messageId,
                                  nx::Json& body) const {
    return ReadMsg(message, &bodyText, messageId, body);
}

bool CallBack4Broadcast::ReadMsg(const char* message, std::string* bodyText, std::int32_t& messageId,
                                 nx::Json& body) const {
    // One pass over the text; of the message only the header's action and
    // the body are built.
    broadcast::ScannedBroadcast parts;
    if (!broadcast::ScanBroadcast(message == nullptr ? "" : message, kAccountAction, parts)) {
        NX_LOGW(kParseMsg, "Error: broadcastMsg is not json!");
        return false;
    }
    if (!HeaderIsOurs(parts)) {
        NX_LOGW(kParseMsg, "is not my msg");
        return false;
    }
    if (!TakeBody(parts, body)) return false;
    if (bodyText != nullptr) {
        *bodyText =
            parts.body == broadcast::PartKind::Object ? nx::DumpParsed(body) : std::move(parts.bodyText);
    }
    if (const nx::Json* toModule = nx::FindMember(body, "toModuleId")) {
        if (*toModule != nx::Json(kSdkModuleId) && *toModule != nx::Json(0)) {
            NX_LOGW(kParseMsg, nx::LogText("msg is not for me, toModuleId is ", nx::LogJson(*toModule)));
        }
    }
    const nx::Json* id = nx::FindMember(body, "messageId");
    const std::optional<std::int32_t> number = id ? nx::ReadInt32(*id, true) : std::nullopt;
    if (!number) {
        NX_LOGW(kParseMsg, "Error: Can't find messageId in broadcastMsg.");
        return false;
    }
    messageId = *number;
    return true;
}

bool CallBack4Broadcast::IsMyMessage(const nx::Json& message) const {
    const nx::Json* member = nx::FindMember(message, "header");
    if (member == nullptr) {
        NX_LOGW(kIsMyMessage, "Error: Can't find header in broadcastMsg.");
        return false;
    }
    std::optional<nx::Json> headerFromText;
    const nx::Json* header = ReadEnvelopePart(*member, headerFromText);
    if (header == nullptr) {
        NX_LOGW(kIsMyMessage, "Error: Can't parse header in broadcastMsg.");
        return false;
    }
    return IsOurAction(broadcast::ActionOf(*header, kAccountAction));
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
