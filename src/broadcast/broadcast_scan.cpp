/*
 * Sorts a broadcast's text into header and body and notes the kind of each. ScanBroadcast logs
 * nothing and rejects nothing but unreadable text: it records what it saw in parts, and its caller
 * decides what that means.
 */
#include "broadcast/broadcast_scan.h"

namespace broadcast {
namespace {

PartKind KindOf(const nx::JsonValue* member) {
    if (member == nullptr) return PartKind::Missing;
    if (member->IsObject()) return PartKind::Object;
    if (member->IsString()) return PartKind::Text;
    // Numbers, booleans and arrays end here.
    return PartKind::Other;
}

}  // namespace

// parts should come in freshly made: action, headerText, bodyValue and bodyText are written only
// for the matching kind, so a reused one would keep old values.
bool ScanBroadcast(std::string_view text, std::string_view ourAction, ScannedBroadcast& parts) {
    const std::optional<nx::JsonValue> message = nx::ParseJson(text);
    if (!message) return false;
    const nx::JsonObject members(*message);
    const nx::JsonValue* header = nx::FindMember(members, "header");
    parts.header = KindOf(header);
    if (parts.header == PartKind::Object) parts.action = ActionOf(*header, ourAction);
    if (parts.header == PartKind::Text) parts.headerText = nx::TextOf(*header);
    const nx::JsonValue* body = nx::FindMember(members, "body");
    parts.body = KindOf(body);
    if (parts.body == PartKind::Object) parts.bodyValue = *body;
    if (parts.body == PartKind::Text) parts.bodyText = nx::TextOf(*body);
    return true;
}

ActionKind ActionOf(const nx::JsonValue& header, std::string_view ourAction) {
    const std::optional<nx::JsonValue> action = nx::FindMember(header, "action");
    if (!action) return ActionKind::Missing;
    if (!action->IsString()) return ActionKind::NotText;
    return nx::TextEquals(*action, ourAction) ? ActionKind::Ours : ActionKind::Foreign;
}

}  // namespace broadcast
