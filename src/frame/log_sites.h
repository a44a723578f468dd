// The function names that log lines carry, one constant each. Support tools
// read them, so they stay as they are whatever the code is called; the code
// refers to them only through these constants. A name that names no function
// of the code says so: it is kept for the log only.
#ifndef NX_FRAME_LOG_SITES_H
#define NX_FRAME_LOG_SITES_H

#include "base_link/export_list.h"

namespace nx::frame::site {

// The exports, by their own names: kInit for Init, and so on.
#define NX_EXPORT_SITE(name, ...) inline constexpr char k##name[] = #name;
NX_EXPORT_LIST(NX_EXPORT_SITE)
#undef NX_EXPORT_SITE

// Start and stop.
inline constexpr char kStart[] = "InitSdk";
inline constexpr char kBaseStart[] = "InitBaseSdk";

// The call of the application's notify callback.
inline constexpr char kNotify[] = "VemiSdkHelper::NotifyCaller";

// Steps of the operations below their exports.
inline constexpr char kSignInRun[] = "SignInImpl";
inline constexpr char kAccountCheck[] = "HasAccountChangedImpl";
inline constexpr char kResumeSignIn[] = "GetAuthCode";  // for the log only: the resend of a pending sign-in

// One request and its answer.
inline constexpr char kResponseArrived[] = "BaseInterface::CallBack";
inline constexpr char kRequestSend[] = "BaseInterface::DoInvoke";
inline constexpr char kResponseHeader[] = "BaseInterface::PrsRespHeader";
inline constexpr char kResponseBody[] = "BaseInterface::PrsRespBody";

// The request classes, as the warning of a missing response text names them,
// and the readers of their answers.
inline constexpr char kSignInRequest[] = "SignInInterface";
inline constexpr char kSignInBody[] = "SignInInterface::BuildMsgBody";
inline constexpr char kSignInState[] = "SignInInterface::CheckResultCode";
inline constexpr char kSignInAnswer[] = "SignInInterface::HandleResult";
inline constexpr char kAccountCheckRequest[] = "HasAccountChangedInterface";
inline constexpr char kAccountCheckAnswer[] = "HasAccountChangedInterface::HandleResult";
inline constexpr char kOAuthDomainRequest[] = "GetOauthDomainInterface";
inline constexpr char kOAuthDomainAnswer[] = "GetOauthDomainInterface::HandleResult";
inline constexpr char kSupportRequest[] = "IsSupportAccountInterface";
inline constexpr char kSupportAnswer[] = "IsSupportAccountInterface::HandleResult";
inline constexpr char kAccountCenterRequest[] = "OpenAccountCenterInterface";
inline constexpr char kAccountCenterAnswer[] = "OpenAccountCenterInterface::HandleResult";
inline constexpr char kRealNameRequest[] = "OpenRealNameInfoInterface";
inline constexpr char kRealNameAnswer[] = "OpenRealNameInfoInterface::HandleResult";
inline constexpr char kOobeLoginRequest[] = "OpenOOBELoginInterface";
inline constexpr char kOobeLoginAnswer[] = "OpenOOBELoginInterface::HandleResult";
inline constexpr char kPasswordRequest[] = "VerifyPasswordInterface";
inline constexpr char kPasswordAnswer[] = "VerifyPasswordInterface::HandleResult";
inline constexpr char kChildGrowUpRequest[] = "OpenChildGrowUpInterface";
inline constexpr char kChildGrowUpAnswer[] = "OpenChildGrowUpInterface::HandleResult";
inline constexpr char kLogoutRequest[] = "SetLogoutEnableInterface";
inline constexpr char kLogoutAnswer[] = "SetLogoutEnableInterface::HandleResult";

// The broadcast receiver.
inline constexpr char kReceiverMade[] = "CallBack4Broadcast::CallBack4Broadcast";
inline constexpr char kReceiver[] = "CallBack4Broadcast::CallBack";
inline constexpr char kBroadcastRead[] = "CallBack4Broadcast::ParseMsg";
// For the log only: the check of the header's action.
inline constexpr char kBroadcastOurs[] = "CallBack4Broadcast::IsMyMessage";

// The broadcast handlers, each named for the log only: in the code they are
// On<what arrived> (HandleLoginStatus for the steps of a login status), and
// the last three are no members of the receiver.
inline constexpr char kLoginStatus[] = "DealLoginMsg";
inline constexpr char kLoginStatusSteps[] = "DealLoginMsgImpl";
inline constexpr char kAccessCode[] = "DealSetAuthCode";
inline constexpr char kSignInPageClosed[] = "DealUserCloseLogin";
inline constexpr char kSystemAccountLogin[] = "DealSystemAccountLoginMsg";
inline constexpr char kRealNameClosed[] = "DealUserCloseRealName";
inline constexpr char kRealNameVerifying[] = "DealRealNameVerifying";
inline constexpr char kPasswordCheckDone[] = "CallBack4Broadcast::DealPwdVerifyResult";
inline constexpr char kAccountCenterClosed[] = "CallBack4Broadcast::OnCloseAccountCenter";
inline constexpr char kChildGrowthDone[] = "CallBack4Broadcast::DealOpenGrowUpResult";

}  // namespace nx::frame::site

#endif  // NX_FRAME_LOG_SITES_H
