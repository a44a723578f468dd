// The steps shared by the sign-in broadcast handlers (declared in handlers.h).
#ifndef NX_BROADCAST_SIGN_IN_BROADCASTS_H
#define NX_BROADCAST_SIGN_IN_BROADCASTS_H

#include <cstdint>

#include "json/json_read.h"

namespace nx::broadcast {

// The login type and process id a sign-in broadcast concerns: its
// "accountLoginType" and "sdkProcessId", or login type 1 and process id 0 when
// it has no "accountLoginType". False, after a warning of the handler named
// function, when the members cannot be read.
bool ParseLoginTypeAndPid(const json::JsonObject& body, const char* function, std::int32_t& loginType,
                          std::uint32_t& processId);

// A login status of this Windows session: a successful login resumes the
// pending sign-in with the login's type; the other states reach the
// application as notifications.
void HandleLoginStatus(const json::JsonObject& body, std::int32_t loginType);

}  // namespace nx::broadcast

#endif  // NX_BROADCAST_SIGN_IN_BROADCASTS_H
