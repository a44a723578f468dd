// The account service's protocol over the base library, in one table: the
// module ids, every request kind with its API name and message ids, the
// exports with the request each sends (read from the export list), and every
// broadcast with the handler it goes to and the processes it goes to.
// The library's request and broadcast code, the test kit's service model and
// the emulator take their ids from here; every list that cannot (the public
// header's, the bindings', the tests' and the fuzzers' tables) is checked
// against it by a test. Standard C++17 and nothing else, so that the kit and
// the emulator include it as it is.
#ifndef NX_BASE_LINK_ACCOUNT_PROTOCOL_H
#define NX_BASE_LINK_ACCOUNT_PROTOCOL_H

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>

#include "export_list.h"

namespace nx::base_link {

// Module ids: requests go from this library to the account service.
inline constexpr std::int32_t kAccountModuleId = 0x80000;
inline constexpr std::int32_t kSdkModuleId = 0x660000;

// The "action" of a broadcast header meant for this library.
inline constexpr char kBroadcastAction[] = "com.lumora.qvs.accountBroadcast";

// Message ids of the requests, to the account service.
inline constexpr std::int32_t kSignInRequestId = 0x8002a;  // the three sign-in kinds
inline constexpr std::int32_t kAccountCheckRequestId = 0x8002c;
inline constexpr std::int32_t kAccountCenterRequestId = 0x80032;
inline constexpr std::int32_t kSupportRequestId = 0x80036;
inline constexpr std::int32_t kOAuthDomainRequestId = 0x80037;
inline constexpr std::int32_t kRealNameRequestId = 0x8004a;
inline constexpr std::int32_t kOobeLoginRequestId = 0x80050;
inline constexpr std::int32_t kLogoutRequestId = 0x80052;
inline constexpr std::int32_t kPasswordRequestId = 0x80055;
inline constexpr std::int32_t kChildGrowUpRequestId = 0x8005f;

// Message ids of the answers the requests ask for, to this library. The
// access code's, the password check's and the guardianship page's are also
// the ids of broadcasts.
inline constexpr std::int32_t kAccessCodeReplyId = 0x660001;
inline constexpr std::int32_t kAccountCheckReplyId = 0x660007;
inline constexpr std::int32_t kAccountCenterReplyId = 0x660008;
inline constexpr std::int32_t kSupportReplyId = 0x660009;
inline constexpr std::int32_t kOAuthDomainReplyId = 0x66000a;
inline constexpr std::int32_t kRealNameReplyId = 0x66000c;
inline constexpr std::int32_t kOobeLoginReplyId = 0x660010;
inline constexpr std::int32_t kLogoutReplyId = 0x660011;
inline constexpr std::int32_t kPasswordReplyId = 0x660012;
inline constexpr std::int32_t kChildGrowUpReplyId = 0x660014;

// Message ids of the broadcasts to this library.
inline constexpr std::int32_t kLoginStatusBroadcastId = 0xc0002;
inline constexpr std::int32_t kAccessCodeBroadcastId = 0x660001;
inline constexpr std::int32_t kSignInPageClosedBroadcastId = 0x660003;
inline constexpr std::int32_t kSystemAccountLoginBroadcastId = 0x66000b;
inline constexpr std::int32_t kRealNameClosedBroadcastId = 0x66000d;
inline constexpr std::int32_t kRealNameClosedAltBroadcastId = 0x66000e;  // the same broadcast, another id
inline constexpr std::int32_t kRealNameVerifyingBroadcastId = 0x66000f;
inline constexpr std::int32_t kPasswordCheckDoneBroadcastId = 0x660012;
inline constexpr std::int32_t kAccountCenterClosedBroadcastId = 0x660013;
inline constexpr std::int32_t kChildGrowthDoneBroadcastId = 0x660014;

// Every request the library sends. The three sign-in kinds share their
// message ids and differ in API name.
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
    std::int32_t messageId;
    std::int32_t replyMessageId;
};

inline constexpr RequestRow REQUEST_ROWS[] = {
    {RequestKind::SignIn, "SignIn", kSignInRequestId, kAccessCodeReplyId},
    {RequestKind::AccountPickerSignIn, "AccountPickerSignIn", kSignInRequestId, kAccessCodeReplyId},
    {RequestKind::SilentSignIn, "SilentSignIn", kSignInRequestId, kAccessCodeReplyId},
    {RequestKind::HasAccountChanged, "HasAccountChanged", kAccountCheckRequestId, kAccountCheckReplyId},
    {RequestKind::AccountCenter, "AccountCenter", kAccountCenterRequestId, kAccountCenterReplyId},
    {RequestKind::IsSupportAccount, "IsSupportAccount", kSupportRequestId, kSupportReplyId},
    {RequestKind::GetOAuthDomain, "GetOAuthDomain", kOAuthDomainRequestId, kOAuthDomainReplyId},
    {RequestKind::OpenRealNameInfo, "OpenRealNameInfo", kRealNameRequestId, kRealNameReplyId},
    {RequestKind::OpenOOBELogin, "OpenOOBELogin", kOobeLoginRequestId, kOobeLoginReplyId},
    {RequestKind::SetLogoutEnable, "SetLogoutEnable", kLogoutRequestId, kLogoutReplyId},
    {RequestKind::VerifyPassword, "VerifyPassword", kPasswordRequestId, kPasswordReplyId},
    {RequestKind::OpenChildGrowUp, "OpenChildGrowUp", kChildGrowUpRequestId, kChildGrowUpReplyId},
};

constexpr const RequestRow& RowOf(RequestKind kind) { return REQUEST_ROWS[static_cast<std::size_t>(kind)]; }

constexpr bool RowsFollowTheKinds() {
    for (std::size_t index = 0; index < std::size(REQUEST_ROWS); ++index) {
        if (static_cast<std::size_t>(REQUEST_ROWS[index].kind) != index) return false;
    }
    return true;
}
static_assert(RowsFollowTheKinds(), "REQUEST_ROWS must list the kinds in their order");

// The library's exports, in the order of the export list, with the request
// kind each sends; none for those that send none of their own.
struct ExportRow {
    const char* name;
    std::optional<RequestKind> request;
};

#define NX_SENDS(kind) RequestKind::kind
#define NX_SENDS_NOTHING std::nullopt
#define NX_EXPORT_ROW(name, params, request, ...) {#name, request},
inline constexpr ExportRow EXPORT_ROWS[] = {NX_EXPORT_LIST(NX_EXPORT_ROW)};
#undef NX_EXPORT_ROW
#undef NX_SENDS_NOTHING
#undef NX_SENDS

// The handlers of the library's broadcast receiver.
enum class BroadcastHandler {
    LoginStatus,
    AccessCode,
    SignInPageClosed,
    SystemAccountLogin,
    RealNameClosed,
    RealNameVerifying,
    PasswordCheckDone,
    AccountCenterClosed,
    ChildGrowthDone,
};

// Which processes the service sends a broadcast to. One that names a
// process ("sdkProcessId") goes to that process; a login status goes to
// every process, and each library keeps those of its Windows session.
enum class Audience { NamedProcess, EveryProcess };

struct BroadcastRow {
    std::int32_t messageId;
    const char* name;
    BroadcastHandler handler;
    Audience audience;
};

// The receiver routes a broadcast by its message id to the row's handler;
// an id without a row is ignored.
inline constexpr BroadcastRow BROADCAST_ROWS[] = {
    {kLoginStatusBroadcastId, "LoginStatus", BroadcastHandler::LoginStatus, Audience::EveryProcess},
    {kAccessCodeBroadcastId, "AccessCode", BroadcastHandler::AccessCode, Audience::NamedProcess},
    {kSignInPageClosedBroadcastId, "SignInPageClosed", BroadcastHandler::SignInPageClosed,
     Audience::NamedProcess},
    {kSystemAccountLoginBroadcastId, "SystemAccountLogin", BroadcastHandler::SystemAccountLogin,
     Audience::NamedProcess},
    {kRealNameClosedBroadcastId, "RealNameClosed", BroadcastHandler::RealNameClosed, Audience::NamedProcess},
    {kRealNameClosedAltBroadcastId, "RealNameClosedAlt", BroadcastHandler::RealNameClosed,
     Audience::NamedProcess},
    {kRealNameVerifyingBroadcastId, "RealNameVerifying", BroadcastHandler::RealNameVerifying,
     Audience::NamedProcess},
    {kPasswordCheckDoneBroadcastId, "PasswordCheckDone", BroadcastHandler::PasswordCheckDone,
     Audience::NamedProcess},
    {kAccountCenterClosedBroadcastId, "AccountCenterClosed", BroadcastHandler::AccountCenterClosed,
     Audience::NamedProcess},
    {kChildGrowthDoneBroadcastId, "ChildGrowthDone", BroadcastHandler::ChildGrowthDone,
     Audience::NamedProcess},
};

// The row of a broadcast id; nullptr for an id the library ignores.
constexpr const BroadcastRow* BroadcastRowOf(std::int32_t messageId) {
    for (const BroadcastRow& row : BROADCAST_ROWS) {
        if (row.messageId == messageId) return &row;
    }
    return nullptr;
}

}  // namespace nx::base_link

#endif  // NX_BASE_LINK_ACCOUNT_PROTOCOL_H
