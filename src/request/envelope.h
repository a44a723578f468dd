// The parts of every request that do not depend on the operation: the table
// of request kinds with their API names and message numbers, the header of
// each kind, the routing members of the body, and the application's client id.
#ifndef NX_REQUEST_ENVELOPE_H
#define NX_REQUEST_ENVELOPE_H

#include <cstddef>
#include <cstdint>
#include <string>

#include <initializer_list>
#include <optional>

#include "frame/json_write.h"

namespace envelope {

constexpr std::int32_t ACCOUNT_MODULE_ID = 0x80000;  // the account service
constexpr std::int32_t SDK_MODULE_ID = 0x660000;     // this library

// Message numbers of a request and of the answer it asks for.
struct MessageIds {
    std::int32_t messageId;
    std::int32_t replyMessageId;
};

// Every request the library sends. The three sign-in kinds share their
// message numbers and differ in API name.
enum class RequestKind {
    SignIn,
    AccountPickerSignIn,
    SilentSignIn,
    HasAccountChanged,
    AccountCenter,
    IsSupportAccount,
    GetOAuthDomain,
    OpenRealNameInfo,
    OpenOOBELogin,
    SetLogoutEnable,
    VerifyPassword,
    OpenChildGrowUp,
};

struct RequestRow {
    RequestKind kind;
    const char* apiName;  // "api_name" without "Account."
    MessageIds ids;
};

inline constexpr RequestRow REQUEST_ROWS[] = {
    {RequestKind::SignIn, "SignIn", {0x8002a, 0x660001}},
    {RequestKind::AccountPickerSignIn, "AccountPickerSignIn", {0x8002a, 0x660001}},
    {RequestKind::SilentSignIn, "SilentSignIn", {0x8002a, 0x660001}},
    {RequestKind::HasAccountChanged, "HasAccountChanged", {0x8002c, 0x660007}},
    {RequestKind::AccountCenter, "AccountCenter", {0x80032, 0x660008}},
    {RequestKind::IsSupportAccount, "IsSupportAccount", {0x80036, 0x660009}},
    {RequestKind::GetOAuthDomain, "GetOAuthDomain", {0x80037, 0x66000a}},
    {RequestKind::OpenRealNameInfo, "OpenRealNameInfo", {0x8004a, 0x66000c}},
    {RequestKind::OpenOOBELogin, "OpenOOBELogin", {0x80050, 0x660010}},
    {RequestKind::SetLogoutEnable, "SetLogoutEnable", {0x80052, 0x660011}},
    {RequestKind::VerifyPassword, "VerifyPassword", {0x80055, 0x660012}},
    {RequestKind::OpenChildGrowUp, "OpenChildGrowUp", {0x8005f, 0x660014}},
};

constexpr const RequestRow& RowOf(RequestKind kind) { return REQUEST_ROWS[static_cast<std::size_t>(kind)]; }

// The request header for an API name ("Account." is prefixed here).
std::string BuildHeader(const std::string& apiName);

// The header of a request kind. It depends on nothing but the API name, so
// each is serialised once, on first use, and then only read.
const std::string& HeaderOf(RequestKind kind);

// The body of a request of the kind: the members given (in ascending order of
// their names) and the kind's four routing members "toModuleId",
// "fromModuleId", "messageId" and "replyMessageId", merged with the members of
// base when it is an object (a name both have takes the library's member).
// Empty when a text is not valid UTF-8.
std::optional<std::string> RoutedBody(RequestKind kind, std::initializer_list<nx::JsonMember> members = {},
                                      const nx::JsonValue* base = nullptr);

// The application's id as GetClientId writes it into a zero-filled 40-byte
// buffer: up to the first zero byte, or all 40 bytes when there is none.
std::string ReadClientId();

}  // namespace envelope

#endif  // NX_REQUEST_ENVELOPE_H
