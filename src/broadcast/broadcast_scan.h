// The reading of a broadcast's text. The text is checked, in one pass, to be
// one JSON value nested at most nx::json::kMaxJsonNesting levels deep, and
// that pass records what the receiver reads of the message: the header's
// action (or the header's text), and the body's members, as views of the
// text (or the body's text). A member named twice counts by its last
// occurrence.
#ifndef NX_BROADCAST_BROADCAST_SCAN_H
#define NX_BROADCAST_BROADCAST_SCAN_H

#include <optional>
#include <string>
#include <string_view>

#include "json/json_read.h"

namespace nx::broadcast {

// What a member of the message is.
enum class PartKind { Missing, Object, Text, Other };

// The "action" of a header object.
enum class ActionKind { Missing, Ours, Foreign, NotText };

struct ScannedBroadcast {
    json::RecordedRoot recorded{"header", "body"};  // the members of both, as the check passed them
    PartKind header = PartKind::Missing;            // Missing also when the message is no object
    ActionKind action = ActionKind::Missing;        // of a header object
    std::string headerText;                         // of a header string
    PartKind body = PartKind::Missing;
    json::JsonValue bodyValue;  // of a body object, a view of the scanned text
    std::string bodyText;       // of a body string
};

// False when the text is not one JSON value or nests too deep; parts are then
// meaningless. ourAction is the action of the broadcasts meant for us. The
// body's view and members refer to text.
bool ScanBroadcast(std::string_view text, std::string_view ourAction, ScannedBroadcast& parts);

// The action of a header value, as ScanBroadcast reads it of a header object.
ActionKind ActionOf(const json::JsonValue& header, std::string_view ourAction);

// The members of a scanned body object, as the check recorded them.
inline const json::JsonObject& BodyMembers(const ScannedBroadcast& parts) {
    return parts.recorded.objects[1];
}

}  // namespace nx::broadcast

#endif  // NX_BROADCAST_BROADCAST_SCAN_H
