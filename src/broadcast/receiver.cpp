#include "broadcast/receiver.h"

#include "base_link/account_protocol.h"
#include "broadcast/broadcast_scan.h"
#include "broadcast/handlers.h"
#include "frame/broadcast_thread.h"
#include "frame/log.h"
#include "frame/log_json.h"
#include "frame/log_sites.h"
#include "json/json_write.h"

namespace nx::broadcast {

namespace {

using Handler = void (*)(const json::JsonObject& body);

Handler HandlerOf(base_link::BroadcastHandler handler) {
    switch (handler) {
        case base_link::BroadcastHandler::LoginStatus:
            return OnLoginStatus;
        case base_link::BroadcastHandler::AccessCode:
            return OnAccessCode;
        case base_link::BroadcastHandler::SignInPageClosed:
            return OnSignInPageClosed;
        case base_link::BroadcastHandler::SystemAccountLogin:
            return OnSystemAccountLogin;
        case base_link::BroadcastHandler::RealNameClosed:
            return OnRealNameClosed;
        case base_link::BroadcastHandler::RealNameVerifying:
            return OnRealNameVerifying;
        case base_link::BroadcastHandler::PasswordCheckDone:
            return OnPasswordCheckDone;
        case base_link::BroadcastHandler::AccountCenterClosed:
            return OnAccountCenterClosed;
        case base_link::BroadcastHandler::ChildGrowthDone:
            return OnChildGrowthDone;
    }
    return nullptr;
}

// True for our action; otherwise false, after the warning for the action.
bool IsOurAction(ActionKind action) {
    switch (action) {
        case ActionKind::Ours:
            return true;
        case ActionKind::Missing:
            NX_LOGW(frame::site::kBroadcastOurs, "Error: Can't find action in broadcastMsg.");
            return false;
        case ActionKind::NotText:
            NX_LOGW(frame::site::kBroadcastOurs, "Error: Can't parse action in broadcastMsg.");
            return false;
        case ActionKind::Foreign:
            break;
    }
    NX_LOGW(frame::site::kBroadcastOurs, "This message is not mine.");
    return false;
}

// Whether the scanned broadcast is ours, by its header's action; a warning
// for every reason it is not.
bool HeaderIsOurs(const ScannedBroadcast& parts) {
    switch (parts.header) {
        case PartKind::Object:
            return IsOurAction(parts.action);
        case PartKind::Text:
            if (const std::optional<json::JsonValue> header = json::ParseJson(parts.headerText)) {
                return IsOurAction(ActionOf(*header, base_link::kBroadcastAction));
            }
            break;
        case PartKind::Missing:
            NX_LOGW(frame::site::kBroadcastOurs, "Error: Can't find header in broadcastMsg.");
            return false;
        case PartKind::Other:
            break;
    }
    NX_LOGW(frame::site::kBroadcastOurs, "Error: Can't parse header in broadcastMsg.");
    return false;
}

// The members of a scanned broadcast's body: those the scan recorded, or
// those of the body's text, read into fromText; null after the warning when
// there is none.
const json::JsonObject* TakeBody(const ScannedBroadcast& parts, std::optional<json::JsonObject>& fromText) {
    switch (parts.body) {
        case PartKind::Object:
            return &BodyMembers(parts);
        case PartKind::Text:
            if (const std::optional<json::JsonValue> value = json::ParseJson(parts.bodyText)) {
                return &fromText.emplace(*value);
            }
            break;
        case PartKind::Missing:
            NX_LOGW(frame::site::kBroadcastRead, "Error: Can't find body in broadcastMsg.");
            return nullptr;
        case PartKind::Other:
            break;
    }
    NX_LOGW(frame::site::kBroadcastRead, "Error: Can't parse body in broadcastMsg.");
    return nullptr;
}

}  // namespace

BroadcastReceiver::BroadcastReceiver(std::uint32_t processId, std::uint32_t winSessionId) {
    NX_LOGI(frame::site::kReceiverMade,
            frame::LogText("cur pid is ", processId, ", win sid is ", winSessionId));
}

void BroadcastReceiver::CallBack(const char* message) {
    frame::BroadcastThreadScope onBroadcastThread;
    // Called by the base library: nothing may escape from here.
    try {
        NX_LOGI(frame::site::kReceiver, "+ OnMsgCallback");
        std::int32_t messageId = 0;
        ScannedBroadcast parts;
        std::optional<json::JsonObject> bodyFromText;
        const json::JsonObject* body = ReadOurBroadcast(message, parts, messageId, bodyFromText);
        if (body == nullptr) {
            NX_LOGW(frame::site::kReceiver, "parse msg failed");
            return;
        }
        NX_LOGI(frame::site::kReceiver, frame::LogText("MessageId: ", messageId));
        RouteToHandler(messageId, *body);
        // A handler may have run Uninit, which destroys this receiver: from
        // here on nothing of it is touched.
        NX_LOGI(frame::site::kReceiver, "- OnMsgCallback");
    } catch (...) {
    }
}

void BroadcastReceiver::RouteToHandler(std::int32_t messageId, const json::JsonObject& body) {
    if (const base_link::BroadcastRow* row = base_link::BroadcastRowOf(messageId)) {
        if (const Handler handler = HandlerOf(row->handler)) return handler(body);
    }
    NX_LOGW(frame::site::kReceiver, frame::LogText("ignored msg id is ", messageId));
}

const json::JsonObject* BroadcastReceiver::ReadOurBroadcast(
    const char* message, ScannedBroadcast& parts, std::int32_t& messageId,
    std::optional<json::JsonObject>& bodyFromText) const {
    // One check of the text, which records the header's action and the
    // body's members as it passes them.
    if (!ScanBroadcast(message == nullptr ? "" : message, base_link::kBroadcastAction, parts)) {
        NX_LOGW(frame::site::kBroadcastRead, "Error: broadcastMsg is not json!");
        return nullptr;
    }
    if (!HeaderIsOurs(parts)) {
        NX_LOGW(frame::site::kBroadcastRead, "is not my msg");
        return nullptr;
    }
    const json::JsonObject* body = TakeBody(parts, bodyFromText);
    if (body == nullptr) return nullptr;
    if (const json::JsonValue* toModule = json::FindMember(*body, "toModuleId")) {
        if (!json::NumberEquals(*toModule, base_link::kSdkModuleId) && !json::NumberEquals(*toModule, 0)) {
            NX_LOGW(frame::site::kBroadcastRead,
                    frame::LogText("msg is not for me, toModuleId is ", frame::LogJson(*toModule)));
        }
    }
    const json::JsonValue* id = json::FindMember(*body, "messageId");
    const std::optional<std::int32_t> number = id ? json::ReadInt32(*id, true) : std::nullopt;
    if (!number) {
        NX_LOGW(frame::site::kBroadcastRead, "Error: Can't find messageId in broadcastMsg.");
        return nullptr;
    }
    messageId = *number;
    return body;
}

}  // namespace nx::broadcast
