#include "broadcast/broadcast_scan.h"

namespace nx::broadcast {

namespace {

PartKind KindOf(const std::optional<json::JsonValue>& member) {
    if (!member) return PartKind::Missing;
    if (member->IsObject()) return PartKind::Object;
    if (member->IsString()) return PartKind::Text;
    return PartKind::Other;
}

ActionKind ActionKindOf(const json::JsonValue* action, std::string_view ourAction) {
    if (action == nullptr) return ActionKind::Missing;
    if (!action->IsString()) return ActionKind::NotText;
    return json::TextEquals(*action, ourAction) ? ActionKind::Ours : ActionKind::Foreign;
}

ActionKind ActionIn(const json::JsonObject& header, std::string_view ourAction) {
    return ActionKindOf(json::FindMember(header, "action"), ourAction);
}

}  // namespace

bool ScanBroadcast(std::string_view text, std::string_view ourAction, ScannedBroadcast& parts) {
    if (!json::ParseJson(text, parts.recorded)) return false;
    const std::optional<json::JsonValue>& header = parts.recorded.values[0];
    parts.header = KindOf(header);
    if (parts.header == PartKind::Object) parts.action = ActionIn(parts.recorded.objects[0], ourAction);
    if (parts.header == PartKind::Text) parts.headerText = json::TextOf(*header);
    const std::optional<json::JsonValue>& body = parts.recorded.values[1];
    parts.body = KindOf(body);
    if (parts.body == PartKind::Object) parts.bodyValue = *body;
    if (parts.body == PartKind::Text) parts.bodyText = json::TextOf(*body);
    return true;
}

ActionKind ActionOf(const json::JsonValue& header, std::string_view ourAction) {
    const std::optional<json::JsonValue> action = json::FindMember(header, "action");
    return ActionKindOf(action ? &*action : nullptr, ourAction);
}

}  // namespace nx::broadcast
