#include "operations/sign_in.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "NxAccountSdk.h"
#include "frame/guard.h"
#include "frame/log.h"
#include "frame/notify.h"
#include "frame/platform.h"
#include "frame/sdk_state.h"
#include "request/envelope.h"

std::atomic<std::int32_t> g_signInType{0};
std::atomic<std::int32_t> g_loginType{0};
std::atomic<bool> g_signInPending{false};
char g_savedAppId[40] = {};
char g_savedScope[1024] = {};
char g_savedExtendedParams[1024] = {};

namespace {

constexpr std::int32_t kAccessCodeReplyId = envelope::SIGN_IN_IDS.replyMessageId;

// The header of each sign-in kind, serialised on its first request.
const envelope::RequestHeader& HeaderOf(std::int32_t signInType) {
    switch (signInType) {
        case SIGN_IN_TYPE_ACCOUNT_PICKER: {
            static const envelope::RequestHeader header("AccountPickerSignIn");
            return header;
        }
        case SIGN_IN_TYPE_SILENT: {
            static const envelope::RequestHeader header("SilentSignIn");
            return header;
        }
        default: {
            static const envelope::RequestHeader header("SignIn");
            return header;
        }
    }
}

// Copies the text and its terminator when both fit; otherwise empties the
// buffer and fails.
template <std::size_t N>
bool BoundedCopy(char (&buffer)[N], const std::string& text) {
    if (text.size() >= N) {
        buffer[0] = '\0';
        return false;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

// Keeps the parameters of a sign-in that waits for the user's login, for the
// re-request after the login broadcast. A sign-in without extendedParams
// empties the kept ones, so that a re-request never sends those of an earlier
// sign-in.
int KeepPendingSignIn(const SignInParams& params, bool hasExtendedParams) {
    SignInStateLock lock;
    if (!lock.owns()) return SDK_ERR_INTERNAL;
    if (!BoundedCopy(g_savedAppId, params.appId)) {
        NX_LOGW("SignInImpl", "appId strcpy_s error");
        return SDK_ERR_INTERNAL;
    }
    if (!BoundedCopy(g_savedScope, params.scope)) {
        NX_LOGW("SignInImpl", "scope strcpy_s error");
        return SDK_ERR_INTERNAL;
    }
    if (!hasExtendedParams) {
        g_savedExtendedParams[0] = '\0';
    } else if (!BoundedCopy(g_savedExtendedParams, params.extendedParams)) {
        NX_LOGW("SignInImpl", "extendedParams strcpy_s error");
        return SDK_ERR_INTERNAL;
    }
    g_signInPending = true;
    return SDK_PENDING;
}

// The members of extendedParams that go into the body: its object (JSON null
// counts as an empty one), or nothing when it is no object.
std::optional<nx::Json> ExtendedMembers(const std::string& extendedParams) {
    if (extendedParams.empty()) return std::nullopt;
    std::optional<nx::Json> value = nx::ParseJson(extendedParams);
    if (!value || !(value->is_object() || value->is_null())) return std::nullopt;
    if (value->is_null()) return nx::Json::object();
    return value;
}

// An answer member that is missing or of the wrong JSON type: 9.
int MemberMissing(const char* name) {
    NX_LOGW("SignInInterface::HandleResult", std::string("resp json donot contain [") + name + "]");
    return SDK_ERR_FAILED;
}

bool IsTextOrAbsent(const nx::Json* member) { return member == nullptr || member->is_string(); }

// The sign-in exports differ only in the kind and login type they record.
int RunSignIn(const char* function, std::int32_t signInType, std::int32_t loginType, const char* appId,
              const char* scope, const char* extendedParams) {
    return nx::GuardedCall([&]() -> int {
        NX_LOGI(function, "enter");
        {
            SignInStateLock lock;
            // Only from a broadcast while the library stops.
            if (!lock.owns()) return SDK_ERR_FAILED;
            g_signInType = signInType;
            g_loginType = loginType;
        }
        const int result = SignInImpl(appId, scope, extendedParams);
        NX_LOGI(function, "exit");
        return result;
    });
}

}  // namespace

void ResetSignInState() {
    SignInStateLock lock;
    g_signInType = 0;
    g_loginType = 0;
    g_signInPending = false;
    g_savedAppId[0] = '\0';
    g_savedScope[0] = '\0';
    g_savedExtendedParams[0] = '\0';
}

std::string AccountInfoText(std::string_view exMsg, std::int32_t signInType, std::int32_t loginType) {
    nx::Json info = nullptr;
    if (!exMsg.empty()) {
        if (std::optional<nx::Json> parsed = nx::ParseJson(exMsg)) info = std::move(*parsed);
    }
    if (signInType == SIGN_IN_TYPE_ACCOUNT_PICKER) {
        // Only an object (or nothing) can carry the attribute.
        if (!info.is_object()) info = nx::Json::object();
        info["accountAttr"] = loginType == 2 ? "1" : "0";
    }
    return nx::DumpParsed(info);
}

SignInInterface::SignInInterface(std::int32_t signInType, std::int32_t loginType, SignInParams params)
    : BaseInterface(HeaderOf(signInType), "SignInInterface"),
      signInType_(signInType),
      loginType_(loginType),
      appId_(std::move(params.appId)),
      scope_(std::move(params.scope)),
      extendedParams_(std::move(params.extendedParams)) {}

std::optional<std::string> SignInInterface::BuildMsgBody() {
    const std::string clientId = envelope::ReadClientId();
    if (appId_.empty()) appId_ = clientId;
    nx::Json body = nx::Json::object();
    if (std::optional<nx::Json> members = ExtendedMembers(extendedParams_)) {
        body = std::move(*members);
    } else {
        NX_LOGW("SignInInterface::BuildMsgBody", "clear ex param");
        extendedParams_.clear();
    }
    body["api"] = "GetAccessCode";
    body["sdkProcessId"] = platform::CurrentProcessId();
    body["appId"] = appId_;
    body["scope"] = scope_;
    envelope::SetRoutingMembers(body, envelope::SIGN_IN_IDS);
    body["accountSignInType"] = signInType_;
    body["accountLoginType"] = loginType_;
    return nx::DumpJson(body);
}

int SignInInterface::HandleResult(const nx::Json& body) {
    const nx::Json* messageId = nx::FindMember(body, "messageId");
    if (messageId == nullptr || !messageId->is_number()) {
        NX_LOGW("SignInInterface::HandleResult", "msg doesnot contain [messageId]");
        return SDK_ERR_FAILED;
    }
    if (*messageId != nx::Json(kAccessCodeReplyId)) {
        NX_LOGW("SignInInterface::HandleResult", nx::LogText("Get access code failed, messageId[",
                                                             nx::LogJson(*messageId), "] is not expected."));
        return SDK_ERR_INVALID_PARAM;
    }
    std::int32_t accountState = 0;
    if (const nx::Json* errorCode = nx::FindMember(body, "errorCode")) {
        const std::optional<std::int32_t> state = nx::ReadInt32(*errorCode, true);
        if (!state) return MemberMissing("errorCode");
        accountState = *state;
    }
    const int result = CheckResultCode(accountState);
    if (result == SDK_OK) return ReportAccessCode(body);
    NX_LOGW("SignInInterface::HandleResult", nx::LogText("ret code is ", result));
    if (result == SDK_ACCT_STATE_UNKNOWN) VemiSdkHelper::NotifyCaller(NOTIFY_SIGN_IN_ERROR, nullptr, nullptr);
    return result;
}

// The access code and the account information of an answer with account
// state 0, handed to the application. Neither is ever logged.
int SignInInterface::ReportAccessCode(const nx::Json& body) {
    const nx::Json* accessCode = nx::FindMember(body, "accessCode");
    const nx::Json* exMsg = nx::FindMember(body, "exMsg");
    if (!IsTextOrAbsent(accessCode)) return MemberMissing("accessCode");
    if (!IsTextOrAbsent(exMsg)) return MemberMissing("exMsg");
    const char* code = accessCode ? accessCode->get_ref<const std::string&>().c_str() : "";
    const std::string_view extra = exMsg ? std::string_view(exMsg->get_ref<const std::string&>()) : "";
    exMsg_ = AccountInfoText(extra, signInType_, loginType_);
    VemiSdkHelper::NotifyCaller(NOTIFY_SIGNED_IN, code, exMsg_.c_str());
    return SDK_OK;
}

int SignInInterface::CheckResultCode(std::int32_t accountState) const {
    NX_LOGI("SignInInterface::CheckResultCode", nx::LogText("acct stat is ", accountState));
    switch (accountState) {
        case 0:
            return SDK_OK;
        case 1:
            return SDK_PENDING;
        case 2:
            return SDK_ACCT_STATE_2;
        case 3:
            return SDK_PENDING;
        case 4:
            return SDK_ACCT_STATE_4;
        case 5:
            return SDK_ERR_INVALID_PARAM;
        case 6:
            return SDK_ACCT_STATE_6;
        default:
            return SDK_ACCT_STATE_UNKNOWN;
    }
}

int SignInImpl(const char* appId, const char* scope, const char* extendedParams) {
    if (appId == nullptr || scope == nullptr) {
        NX_LOGW("SignInImpl", "invalid parameter");
        return SDK_ERR_INVALID_PARAM;
    }
    const int initResult = InitSdk();
    if (initResult != SDK_OK) return initResult;
    SignInParams params{appId, scope, extendedParams ? extendedParams : ""};
    const auto request = std::unique_ptr<SignInInterface>(
        new (std::nothrow) SignInInterface(g_signInType, g_loginType, params));
    if (!request) {
        NX_LOGW("SignInImpl", "alloc memory failed");
        return SDK_ERR_INTERNAL;
    }
    const int result = request->DoInvoke();
    if (result != SDK_PENDING) {
        NX_LOGW("SignInImpl", nx::LogText("not need save param -- ", result));
        return result;
    }
    return KeepPendingSignIn(params, extendedParams != nullptr);
}

extern "C" NXACCOUNT_API int SignIn(const char* appId, const char* scope, const char* extendedParams) {
    return RunSignIn("SignIn", SIGN_IN_TYPE_NORMAL, 1, appId, scope, extendedParams);
}

extern "C" NXACCOUNT_API int AccountPickerSignIn(const char* appId, const char* scope,
                                                 const char* extendedParams) {
    return RunSignIn("AccountPickerSignIn", SIGN_IN_TYPE_ACCOUNT_PICKER, 0, appId, scope, extendedParams);
}

extern "C" NXACCOUNT_API int SilentSignIn(const char* appId, const char* scope, const char* extendedParams) {
    return RunSignIn("SilentSignIn", SIGN_IN_TYPE_SILENT, 1, appId, scope, extendedParams);
}
