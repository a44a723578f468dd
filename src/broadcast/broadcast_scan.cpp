#include "broadcast/broadcast_scan.h"

namespace nx::broadcast {

namespace {

PartKind KindOf(const nx::json::JsonValue* member) {
    if (member == nullptr) return PartKind::Missing;
    if (member->IsObject()) return PartKind::Object;
    if (member->IsString()) return PartKind::Text;
    return PartKind::Other;
}

}  // namespace

bool ScanBroadcast(std::string_view text, std::string_view ourAction, ScannedBroadcast& parts) {
    const std::optional<nx::json::JsonValue> message = nx::json::ParseJson(text);
    if (!message) return false;
    const nx::json::JsonObject members(*message);
    const nx::json::JsonValue* header = nx::json::FindMember(members, "header");
    parts.header = KindOf(header);
    if (parts.header == PartKind::Object) parts.action = ActionOf(*header, ourAction);
    if (parts.header == PartKind::Text) parts.headerText = nx::json::TextOf(*header);
    const nx::json::JsonValue* body = nx::json::FindMember(members, "body");
    parts.body = KindOf(body);
    if (parts.body == PartKind::Object) parts.bodyValue = *body;
    if (parts.body == PartKind::Text) parts.bodyText = nx::json::TextOf(*body);
    return true;
}

ActionKind ActionOf(const nx::json::JsonValue& header, std::string_view ourAction) {
    const std::optional<nx::json::JsonValue> action = nx::json::FindMember(header, "action");
    if (!action) return ActionKind::Missing;
    if (!action->IsString()) return ActionKind::NotText;
    return nx::json::TextEquals(*action, ourAction) ? ActionKind::Ours : ActionKind::Foreign;
}

}  // namespace nx::broadcast
