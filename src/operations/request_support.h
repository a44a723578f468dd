// Small pieces shared by the account operations: creating a request object,
// reading typed members of an answer, and ASCII byte classes for the checks
// of argument texts.
#ifndef NX_OPERATIONS_REQUEST_SUPPORT_H
#define NX_OPERATIONS_REQUEST_SUPPORT_H

#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "NxAccountSdk.h"
#include "frame/log.h"
#include "json/json_read.h"

namespace nx::operations {

// A request object, or null when there is no memory for it (the caller logs
// "alloc memory failed" and returns SDK_ERR_INTERNAL).
template <typename Request, typename... Args>
std::unique_ptr<Request> NewRequest(Args&&... args) {
    return std::unique_ptr<Request>(new (std::nothrow) Request(std::forward<Args>(args)...));
}

// The common end of an export: creates the request, runs it once and logs
// "exit" under the export's site (its lines joined when compiled).
// SDK_ERR_INTERNAL after "alloc memory failed" without memory for it.
template <typename Request, const auto& Site, typename... Args>
int RunRequest(Args&&... args) {
    const auto request = NewRequest<Request>(std::forward<Args>(args)...);
    if (!request) {
        NX_LOGW(Site, "alloc memory failed");
        return SDK_ERR_INTERNAL;
    }
    const int result = request->Send();
    NX_LOGI(Site, "exit");
    return result;
}

// The content of the member when it is a JSON string; empty when it is
// missing, of another type, or the value is no object.
inline std::optional<std::string> FindString(const json::JsonObject& value, const char* name) {
    const json::JsonValue* member = json::FindMember(value, name);
    if (member == nullptr || !member->IsString()) return std::nullopt;
    return json::TextOf(*member);
}

// The member when it is a JSON integer (signed or unsigned), cut to 32 bits.
// A floating-point number, a boolean or any other type counts as missing.
inline std::optional<std::int32_t> FindInteger(const json::JsonValue* member) {
    if (member == nullptr || !member->IsInteger()) return std::nullopt;
    return json::ReadInt32(*member, false);
}

// Byte classes of the "C" locale, whatever locale the process runs in:
// bytes above 127 are neither letters nor digits.
inline bool IsAsciiLetter(char byte) { return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z'); }
inline bool IsAsciiDigit(char byte) { return byte >= '0' && byte <= '9'; }

}  // namespace nx::operations

#endif  // NX_OPERATIONS_REQUEST_SUPPORT_H
