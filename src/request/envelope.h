// The parts of every request that do not depend on the operation: the module
// and message numbers, the header, and the application's client id.
#ifndef NX_REQUEST_ENVELOPE_H
#define NX_REQUEST_ENVELOPE_H

#include <cstdint>
#include <string>

#include "frame/json_text.h"

namespace envelope {

constexpr std::int32_t ACCOUNT_MODULE_ID = 0x80000;  // the account service
constexpr std::int32_t SDK_MODULE_ID = 0x660000;     // this library

// Message numbers of the requests and of the answers they ask for.
struct MessageIds {
    std::int32_t messageId;
    std::int32_t replyMessageId;
};

constexpr MessageIds SIGN_IN_IDS{0x8002a, 0x660001};
constexpr MessageIds HAS_ACCOUNT_CHANGED_IDS{0x8002c, 0x660007};
constexpr MessageIds ACCOUNT_CENTER_IDS{0x80032, 0x660008};
constexpr MessageIds IS_SUPPORT_ACCOUNT_IDS{0x80036, 0x660009};
constexpr MessageIds GET_OAUTH_DOMAIN_IDS{0x80037, 0x66000a};
constexpr MessageIds OPEN_REAL_NAME_INFO_IDS{0x8004a, 0x66000c};
constexpr MessageIds OPEN_OOBE_LOGIN_IDS{0x80050, 0x660010};
constexpr MessageIds SET_LOGOUT_ENABLE_IDS{0x80052, 0x660011};
constexpr MessageIds VERIFY_PASSWORD_IDS{0x80055, 0x660012};
constexpr MessageIds OPEN_CHILD_GROW_UP_IDS{0x8005f, 0x660014};

// The request header for an API name ("Account." is prefixed here).
std::string BuildHeader(const std::string& apiName);

// The header of one API name, serialised once. It depends on nothing but the
// name, so a request class keeps one as a constant for the life of the
// process and every request of the class sends the same text.
class RequestHeader {
public:
    explicit RequestHeader(const std::string& apiName) : text_(BuildHeader(apiName)) {}
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

// Sets "toModuleId", "fromModuleId", "messageId" and "replyMessageId".
void SetRoutingMembers(nx::Json& body, MessageIds ids);

// The application's id as GetClientId writes it into a zero-filled 40-byte
// buffer: up to the first zero byte, or all 40 bytes when there is none.
std::string ReadClientId();

}  // namespace envelope

#endif  // NX_REQUEST_ENVELOPE_H
