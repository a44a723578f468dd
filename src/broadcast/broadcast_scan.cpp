#include "broadcast/broadcast_scan.h"

namespace nx::broadcast {

namespace {

PartKind KindOf(const json::JsonValue* member) {
    if (member == nullptr) return PartKind::Missing;
    if (member->IsObject()) return PartKind::Object;
    if (member->IsString()) return PartKind::Text;
    return PartKind::Other;
}

}  // namespace

bool ScanBroadcast(std::string_view text, std::string_view ourAction, ScannedBroadcast& parts) {
    const std::optional<json::JsonValue> message = json::ParseJson(text);
    if (!message) return false;
    const json::JsonObject members(*message);
    const json::JsonValue* header = json::FindMember(members, "header");
    parts.header = KindOf(header);
    if (parts.header == PartKind::Object) parts.action = ActionOf(*header, ourAction);
    if (parts.header == PartKind::Text) parts.headerText = json::TextOf(*header);
    const json::JsonValue* body = json::FindMember(members, "body");
    parts.body = KindOf(body);
    if (parts.body == PartKind::Object) parts.bodyValue = *body;
    if (parts.body == PartKind::Text) parts.bodyText = json::TextOf(*body);
    return true;
}

ActionKind ActionOf(const json::JsonValue& header, std::string_view ourAction) {
    const std::optional<json::JsonValue> action = json::FindMember(header, "action");
    if (!action) return ActionKind::Missing;
    if (!action->IsString()) return ActionKind::NotText;
    return json::TextEquals(*action, ourAction) ? ActionKind::Ours : ActionKind::Foreign;
}

}  // namespace nx::broadcast
