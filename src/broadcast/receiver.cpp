#include "broadcast/receiver.h"

#include "base_link/account_protocol.h"
#include "broadcast/broadcast_scan.h"
#include "broadcast/handlers.h"
#include "frame/broadcast_thread.h"
#include "frame/log.h"
#include "frame/log_json.h"
#include "frame/log_sites.h"
#include "json/json_write.h"

namespace {

using Handler = void (*)(const nx::json::JsonObject& body);

Handler HandlerOf(protocol::BroadcastHandler handler) {
    switch (handler) {
        case protocol::BroadcastHandler::LoginStatus:
            return OnLoginStatus;
        case protocol::BroadcastHandler::AccessCode:
            return OnAccessCode;
        case protocol::BroadcastHandler::SignInPageClosed:
            return OnSignInPageClosed;
        case protocol::BroadcastHandler::SystemAccountLogin:
            return OnSystemAccountLogin;
        case protocol::BroadcastHandler::RealNameClosed:
            return OnRealNameClosed;
        case protocol::BroadcastHandler::RealNameVerifying:
            return OnRealNameVerifying;
        case protocol::BroadcastHandler::PasswordCheckDone:
            return OnPasswordCheckDone;
        case protocol::BroadcastHandler::AccountCenterClosed:
            return OnAccountCenterClosed;
        case protocol::BroadcastHandler::ChildGrowthDone:
            return OnChildGrowthDone;
    }
    return nullptr;
}

// True for our action; otherwise false, after the warning for the action.
bool IsOurAction(broadcast::ActionKind action) {
    switch (action) {
        case broadcast::ActionKind::Ours:
            return true;
        case broadcast::ActionKind::Missing:
            NX_LOGW(nx::site::kBroadcastOurs, "Error: Can't find action in broadcastMsg.");
            return false;
        case broadcast::ActionKind::NotText:
            NX_LOGW(nx::site::kBroadcastOurs, "Error: Can't parse action in broadcastMsg.");
            return false;
        case broadcast::ActionKind::Foreign:
            break;
    }
    NX_LOGW(nx::site::kBroadcastOurs, "This message is not mine.");
    return false;
}

// Whether the scanned broadcast is ours, by its header's action; a warning
// for every reason it is not.
bool HeaderIsOurs(const broadcast::ScannedBroadcast& parts) {
    switch (parts.header) {
        case broadcast::PartKind::Object:
            return IsOurAction(parts.action);
        case broadcast::PartKind::Text:
            if (const std::optional<nx::json::JsonValue> header = nx::json::ParseJson(parts.headerText)) {
                return IsOurAction(broadcast::ActionOf(*header, protocol::kBroadcastAction));
            }
            break;
        case broadcast::PartKind::Missing:
            NX_LOGW(nx::site::kBroadcastOurs, "Error: Can't find header in broadcastMsg.");
            return false;
        case broadcast::PartKind::Other:
            break;
    }
    NX_LOGW(nx::site::kBroadcastOurs, "Error: Can't parse header in broadcastMsg.");
    return false;
}

// The body of a scanned broadcast, read; false after the warning when there
// is none.
bool TakeBody(const broadcast::ScannedBroadcast& parts, std::optional<nx::json::JsonObject>& body) {
    switch (parts.body) {
        case broadcast::PartKind::Object:
            body.emplace(parts.bodyValue);
            return true;
        case broadcast::PartKind::Text:
            if (const std::optional<nx::json::JsonValue> value = nx::json::ParseJson(parts.bodyText)) {
                body.emplace(*value);
                return true;
            }
            break;
        case broadcast::PartKind::Missing:
            NX_LOGW(nx::site::kBroadcastRead, "Error: Can't find body in broadcastMsg.");
            return false;
        case broadcast::PartKind::Other:
            break;
    }
    NX_LOGW(nx::site::kBroadcastRead, "Error: Can't parse body in broadcastMsg.");
    return false;
}

}  // namespace

BroadcastReceiver::BroadcastReceiver(std::uint32_t processId, std::uint32_t winSessionId) {
    NX_LOGI(nx::site::kReceiverMade, nx::LogText("cur pid is ", processId, ", win sid is ", winSessionId));
}

void BroadcastReceiver::CallBack(const char* message) {
    nx::BroadcastThreadScope onBroadcastThread;
    // Called by the base library: nothing may escape from here.
    try {
        NX_LOGI(nx::site::kReceiver, "+ OnMsgCallback");
        std::int32_t messageId = 0;
        broadcast::ScannedBroadcast parts;
        std::optional<nx::json::JsonObject> body;
        if (!ReadOurBroadcast(message, parts, messageId, body)) {
            NX_LOGW(nx::site::kReceiver, "parse msg failed");
            return;
        }
        NX_LOGI(nx::site::kReceiver, nx::LogText("MessageId: ", messageId));
        RouteToHandler(messageId, *body);
        // A handler may have run Uninit, which destroys this receiver: from
        // here on nothing of it is touched.
        NX_LOGI(nx::site::kReceiver, "- OnMsgCallback");
    } catch (...) {
    }
}

void BroadcastReceiver::RouteToHandler(std::int32_t messageId, const nx::json::JsonObject& body) {
    if (const protocol::BroadcastRow* row = protocol::BroadcastRowOf(messageId)) {
        if (const Handler handler = HandlerOf(row->handler)) return handler(body);
    }
    NX_LOGW(nx::site::kReceiver, nx::LogText("ignored msg id is ", messageId));
}

bool BroadcastReceiver::ReadOurBroadcast(const char* message, broadcast::ScannedBroadcast& parts,
                                         std::int32_t& messageId,
                                         std::optional<nx::json::JsonObject>& body) const {
    // One check of the text; of the message only the header's action and the
    // body are read.
    if (!broadcast::ScanBroadcast(message == nullptr ? "" : message, protocol::kBroadcastAction, parts)) {
        NX_LOGW(nx::site::kBroadcastRead, "Error: broadcastMsg is not json!");
        return false;
    }
    if (!HeaderIsOurs(parts)) {
        NX_LOGW(nx::site::kBroadcastRead, "is not my msg");
        return false;
    }
    if (!TakeBody(parts, body)) return false;
    if (const nx::json::JsonValue* toModule = nx::json::FindMember(*body, "toModuleId")) {
        if (!nx::json::NumberEquals(*toModule, protocol::kSdkModuleId) &&
            !nx::json::NumberEquals(*toModule, 0)) {
            NX_LOGW(nx::site::kBroadcastRead,
                    nx::LogText("msg is not for me, toModuleId is ", nx::LogJson(*toModule)));
        }
    }
    const nx::json::JsonValue* id = nx::json::FindMember(*body, "messageId");
    const std::optional<std::int32_t> number = id ? nx::json::ReadInt32(*id, true) : std::nullopt;
    if (!number) {
        NX_LOGW(nx::site::kBroadcastRead, "Error: Can't find messageId in broadcastMsg.");
        return false;
    }
    messageId = *number;
    return true;
}
