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

using Handler = void (*)(const nx::json::JsonObject& body);

Handler HandlerOf(nx::base_link::BroadcastHandler handler) {
    switch (handler) {
        case nx::base_link::BroadcastHandler::LoginStatus:
            return OnLoginStatus;
        case nx::base_link::BroadcastHandler::AccessCode:
            return OnAccessCode;
        case nx::base_link::BroadcastHandler::SignInPageClosed:
            return OnSignInPageClosed;
        case nx::base_link::BroadcastHandler::SystemAccountLogin:
            return OnSystemAccountLogin;
        case nx::base_link::BroadcastHandler::RealNameClosed:
            return OnRealNameClosed;
        case nx::base_link::BroadcastHandler::RealNameVerifying:
            return OnRealNameVerifying;
        case nx::base_link::BroadcastHandler::PasswordCheckDone:
            return OnPasswordCheckDone;
        case nx::base_link::BroadcastHandler::AccountCenterClosed:
            return OnAccountCenterClosed;
        case nx::base_link::BroadcastHandler::ChildGrowthDone:
            return OnChildGrowthDone;
    }
    return nullptr;
}

// True for our action; otherwise false, after the warning for the action.
bool IsOurAction(nx::broadcast::ActionKind action) {
    switch (action) {
        case nx::broadcast::ActionKind::Ours:
            return true;
        case nx::broadcast::ActionKind::Missing:
            NX_LOGW(nx::frame::site::kBroadcastOurs, "Error: Can't find action in broadcastMsg.");
            return false;
        case nx::broadcast::ActionKind::NotText:
            NX_LOGW(nx::frame::site::kBroadcastOurs, "Error: Can't parse action in broadcastMsg.");
            return false;
        case nx::broadcast::ActionKind::Foreign:
            break;
    }
    NX_LOGW(nx::frame::site::kBroadcastOurs, "This message is not mine.");
    return false;
}

// Whether the scanned broadcast is ours, by its header's action; a warning
// for every reason it is not.
bool HeaderIsOurs(const nx::broadcast::ScannedBroadcast& parts) {
    switch (parts.header) {
        case nx::broadcast::PartKind::Object:
            return IsOurAction(parts.action);
        case nx::broadcast::PartKind::Text:
            if (const std::optional<nx::json::JsonValue> header = nx::json::ParseJson(parts.headerText)) {
                return IsOurAction(nx::broadcast::ActionOf(*header, nx::base_link::kBroadcastAction));
            }
            break;
        case nx::broadcast::PartKind::Missing:
            NX_LOGW(nx::frame::site::kBroadcastOurs, "Error: Can't find header in broadcastMsg.");
            return false;
        case nx::broadcast::PartKind::Other:
            break;
    }
    NX_LOGW(nx::frame::site::kBroadcastOurs, "Error: Can't parse header in broadcastMsg.");
    return false;
}

// The body of a scanned broadcast, read; false after the warning when there
// is none.
bool TakeBody(const nx::broadcast::ScannedBroadcast& parts, std::optional<nx::json::JsonObject>& body) {
    switch (parts.body) {
        case nx::broadcast::PartKind::Object:
            body.emplace(parts.bodyValue);
            return true;
        case nx::broadcast::PartKind::Text:
            if (const std::optional<nx::json::JsonValue> value = nx::json::ParseJson(parts.bodyText)) {
                body.emplace(*value);
                return true;
            }
            break;
        case nx::broadcast::PartKind::Missing:
            NX_LOGW(nx::frame::site::kBroadcastRead, "Error: Can't find body in broadcastMsg.");
            return false;
        case nx::broadcast::PartKind::Other:
            break;
    }
    NX_LOGW(nx::frame::site::kBroadcastRead, "Error: Can't parse body in broadcastMsg.");
    return false;
}

}  // namespace

BroadcastReceiver::BroadcastReceiver(std::uint32_t processId, std::uint32_t winSessionId) {
    NX_LOGI(nx::frame::site::kReceiverMade,
            nx::frame::LogText("cur pid is ", processId, ", win sid is ", winSessionId));
}

void BroadcastReceiver::CallBack(const char* message) {
    nx::frame::BroadcastThreadScope onBroadcastThread;
    // Called by the base library: nothing may escape from here.
    try {
        NX_LOGI(nx::frame::site::kReceiver, "+ OnMsgCallback");
        std::int32_t messageId = 0;
        nx::broadcast::ScannedBroadcast parts;
        std::optional<nx::json::JsonObject> body;
        if (!ReadOurBroadcast(message, parts, messageId, body)) {
            NX_LOGW(nx::frame::site::kReceiver, "parse msg failed");
            return;
        }
        NX_LOGI(nx::frame::site::kReceiver, nx::frame::LogText("MessageId: ", messageId));
        RouteToHandler(messageId, *body);
        // A handler may have run Uninit, which destroys this receiver: from
        // here on nothing of it is touched.
        NX_LOGI(nx::frame::site::kReceiver, "- OnMsgCallback");
    } catch (...) {
    }
}

void BroadcastReceiver::RouteToHandler(std::int32_t messageId, const nx::json::JsonObject& body) {
    if (const nx::base_link::BroadcastRow* row = nx::base_link::BroadcastRowOf(messageId)) {
        if (const Handler handler = HandlerOf(row->handler)) return handler(body);
    }
    NX_LOGW(nx::frame::site::kReceiver, nx::frame::LogText("ignored msg id is ", messageId));
}

bool BroadcastReceiver::ReadOurBroadcast(const char* message, nx::broadcast::ScannedBroadcast& parts,
                                         std::int32_t& messageId,
                                         std::optional<nx::json::JsonObject>& body) const {
    // One check of the text; of the message only the header's action and the
    // body are read.
    if (!nx::broadcast::ScanBroadcast(message == nullptr ? "" : message, nx::base_link::kBroadcastAction,
                                      parts)) {
        NX_LOGW(nx::frame::site::kBroadcastRead, "Error: broadcastMsg is not json!");
        return false;
    }
    if (!HeaderIsOurs(parts)) {
        NX_LOGW(nx::frame::site::kBroadcastRead, "is not my msg");
        return false;
    }
    if (!TakeBody(parts, body)) return false;
    if (const nx::json::JsonValue* toModule = nx::json::FindMember(*body, "toModuleId")) {
        if (!nx::json::NumberEquals(*toModule, nx::base_link::kSdkModuleId) &&
            !nx::json::NumberEquals(*toModule, 0)) {
            NX_LOGW(nx::frame::site::kBroadcastRead,
                    nx::frame::LogText("msg is not for me, toModuleId is ", nx::frame::LogJson(*toModule)));
        }
    }
    const nx::json::JsonValue* id = nx::json::FindMember(*body, "messageId");
    const std::optional<std::int32_t> number = id ? nx::json::ReadInt32(*id, true) : std::nullopt;
    if (!number) {
        NX_LOGW(nx::frame::site::kBroadcastRead, "Error: Can't find messageId in broadcastMsg.");
        return false;
    }
    messageId = *number;
    return true;
}

}  // namespace nx::broadcast
