// The one reader of a number member of a broadcast body, for every handler.
#ifndef NX_BROADCAST_BODY_MEMBERS_H
#define NX_BROADCAST_BODY_MEMBERS_H

#include <cstdint>
#include <optional>
#include <string>

#include "frame/log.h"
#include "json/json_read.h"

namespace nx::broadcast {

// The two wordings of the warning for a member that is not a number: the
// sign-in handlers' and the account-flow handlers'.
enum class NotNumber {
    IsNotANumber,  // "<name> is not a number"
    CannotParse,   // "Can't parse <name> in broadcastMsg"
};

// A number member cut to 32 bits (booleans count as 0 and 1 when allowBool
// is set). Any other type drops the broadcast, after the warning of the
// handler named function, in its wording.
inline std::optional<std::int32_t> ReadNumberMember(const json::JsonValue& member, const char* name,
                                                    bool allowBool, const char* function, NotNumber wording) {
    const std::optional<std::int32_t> number = json::ReadInt32(member, allowBool);
    if (number) return number;
    if (wording == NotNumber::IsNotANumber) {
        NX_LOGW(function, std::string(name) + " is not a number");
    } else {
        NX_LOGW(function, std::string("Can't parse ") + name + " in broadcastMsg");
    }
    return std::nullopt;
}

}  // namespace nx::broadcast

#endif  // NX_BROADCAST_BODY_MEMBERS_H
