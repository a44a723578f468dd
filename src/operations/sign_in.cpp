#include "operations/sign_in.h"

#include <cstddef>
#include <utility>

#include "NxAccountSdk.h"
#include "frame/context.h"
#include "frame/log.h"
#include "frame/log_json.h"
#include "frame/log_sites.h"
#include "frame/notify.h"
#include "frame/platform.h"
#include "json/json_write.h"
#include "operations/operations.h"
#include "operations/request_support.h"
#include "request/envelope.h"

namespace nx::operations {

using nx::operations::SignInKind;
using nx::operations::SignInParams;

namespace {

// Each kind sends a header of its own.
nx::request::RequestKind RequestKindOf(SignInKind kind) {
    switch (kind) {
        case SignInKind::AccountPicker:
            return nx::request::RequestKind::AccountPickerSignIn;
        case SignInKind::Silent:
            return nx::request::RequestKind::SilentSignIn;
        case SignInKind::Normal:
            break;
    }
    return nx::request::RequestKind::SignIn;
}

// A kept sign-in holds an appId of 39 bytes at most, and a scope and
// extendedParams of 1023 bytes each: the limits the header documents.
constexpr std::size_t kAppIdCapacity = 40;
constexpr std::size_t kTextCapacity = 1024;

bool Fits(std::string_view text, std::size_t capacity) { return text.size() < capacity; }

// Keeps a sign-in that waits for the user's login, for the re-request after
// the login broadcast. One that cannot be kept leaves an earlier pending
// sign-in as it was.
int KeepPendingSignIn(SignInKind kind, SignInTexts texts, bool hasExtendedParams) {
    if (!Fits(texts.appId, kAppIdCapacity)) {
        NX_LOGW(nx::frame::site::kSignInRun, "appId strcpy_s error");
        return SDK_ERR_INTERNAL;
    }
    if (!Fits(texts.scope, kTextCapacity)) {
        NX_LOGW(nx::frame::site::kSignInRun, "scope strcpy_s error");
        return SDK_ERR_INTERNAL;
    }
    if (hasExtendedParams && !Fits(texts.extendedParams, kTextCapacity)) {
        NX_LOGW(nx::frame::site::kSignInRun, "extendedParams strcpy_s error");
        return SDK_ERR_INTERNAL;
    }
    SignInParams params{std::string(texts.appId), std::string(texts.scope), std::string(texts.extendedParams),
                        hasExtendedParams};
    nx::operations::TheSignInSession().Keep({kind, std::move(params)});
    return SDK_PENDING;
}

// The steps of a sign-in from the initialisation on: the request's result.
int RunSignInRequest(SignInKind kind, std::int32_t loginType, SignInTexts texts) {
    const int initResult = nx::frame::TheContext().StartOnDemand();
    if (initResult != SDK_OK) return initResult;
    const auto request = nx::operations::NewRequest<SignInRequest>(kind, loginType, texts);
    if (!request) {
        NX_LOGW(nx::frame::site::kSignInRun, "alloc memory failed");
        return SDK_ERR_INTERNAL;
    }
    const int result = request->Send();
    if (result != SDK_PENDING)
        NX_LOGW(nx::frame::site::kSignInRun, nx::frame::LogText("not need save param -- ", result));
    return result;
}

// The value of extendedParams whose members go into the body: an object, or
// JSON null, which counts as an empty one; nothing for any other text.
std::optional<nx::json::JsonValue> ExtendedMembers(std::string_view extendedParams) {
    if (extendedParams.empty()) return std::nullopt;
    std::optional<nx::json::JsonValue> value = nx::json::ParseJson(extendedParams);
    if (!value || !(value->IsObject() || value->IsNull())) return std::nullopt;
    return value;
}

// An answer member that is missing or of the wrong JSON type: 9.
int MemberMissing(const char* name) {
    NX_LOGW(nx::frame::site::kSignInAnswer, std::string("resp json donot contain [") + name + "]");
    return SDK_ERR_FAILED;
}

bool IsTextOrAbsent(const nx::json::JsonValue* member) { return member == nullptr || member->IsString(); }

}  // namespace

std::string AccountInfoText(std::string_view exMsg, SignInKind kind, std::int32_t loginType) {
    std::optional<nx::json::JsonValue> info;
    if (!exMsg.empty()) info = nx::json::ParseJson(exMsg);
    if (kind == SignInKind::AccountPicker) {
        // Only an object (or nothing) can carry the attribute.
        const nx::json::JsonValue* members = info && info->IsObject() ? &*info : nullptr;
        return *nx::json::WriteObject({{"accountAttr", loginType == 2 ? "1" : "0"}}, members);
    }
    return info ? nx::json::DumpParsed(*info) : std::string("null");
}

SignInRequest::SignInRequest(SignInKind kind, std::int32_t loginType, SignInTexts texts)
    : request::Request(RequestKindOf(kind), nx::frame::site::kSignInRequest),
      kind_(kind),
      loginType_(loginType),
      appId_(texts.appId),
      scope_(texts.scope),
      extendedParams_(texts.extendedParams) {}

std::optional<std::string> SignInRequest::Body() {
    if (appId_.empty()) appId_ = nx::request::ReadClientId();
    const std::optional<nx::json::JsonValue> members = ExtendedMembers(extendedParams_);
    if (!members) {
        NX_LOGW(nx::frame::site::kSignInBody, "clear ex param");
        extendedParams_ = std::string_view();
    }
    // The library's members take the place of extendedParams' of the same name.
    return nx::request::RoutedBody(
        RequestKindOf(kind_),
        {
            {"accountLoginType", std::int64_t{loginType_}},
            {"accountSignInType", std::int64_t{static_cast<std::int32_t>(kind_)}},
            {"api", "GetAccessCode"},
            {"appId", appId_},
            {"scope", scope_},
            {"sdkProcessId", std::int64_t{nx::frame::platform::CurrentProcessId()}},
        },
        members ? &*members : nullptr);
}

int SignInRequest::ReadAnswer(const nx::json::JsonObject& body) {
    const nx::json::JsonValue* messageId = nx::json::FindMember(body, "messageId");
    if (messageId == nullptr || !messageId->IsNumber()) {
        NX_LOGW(nx::frame::site::kSignInAnswer, "msg doesnot contain [messageId]");
        return SDK_ERR_FAILED;
    }
    if (!nx::json::NumberEquals(*messageId, nx::base_link::kAccessCodeReplyId)) {
        NX_LOGW(nx::frame::site::kSignInAnswer,
                nx::frame::LogText("Get access code failed, messageId[", nx::frame::LogJson(*messageId),
                                   "] is not expected."));
        return SDK_ERR_INVALID_PARAM;
    }
    std::int32_t accountState = 0;
    if (const nx::json::JsonValue* errorCode = nx::json::FindMember(body, "errorCode")) {
        const std::optional<std::int32_t> state = nx::json::ReadInt32(*errorCode, true);
        if (!state) return MemberMissing("errorCode");
        accountState = *state;
    }
    const int result = ResultOfAccountState(accountState);
    if (result == SDK_OK) return ReportAccessCode(body);
    NX_LOGW(nx::frame::site::kSignInAnswer, nx::frame::LogText("ret code is ", result));
    if (result == SDK_ACCT_STATE_UNKNOWN)
        nx::frame::NotifyApplication(NOTIFY_SIGN_IN_ERROR, nullptr, nullptr);
    return result;
}

// The access code and the account information of an answer with account
// state 0, handed to the application. Neither is ever logged.
int SignInRequest::ReportAccessCode(const nx::json::JsonObject& body) {
    const nx::json::JsonValue* accessCode = nx::json::FindMember(body, "accessCode");
    const nx::json::JsonValue* exMsg = nx::json::FindMember(body, "exMsg");
    if (!IsTextOrAbsent(accessCode)) return MemberMissing("accessCode");
    if (!IsTextOrAbsent(exMsg)) return MemberMissing("exMsg");
    const std::string code = accessCode ? nx::json::TextOf(*accessCode) : std::string();
    exMsg_ = AccountInfoText(exMsg ? nx::json::TextOf(*exMsg) : std::string(), kind_, loginType_);
    nx::frame::NotifyApplication(NOTIFY_SIGNED_IN, code.c_str(), exMsg_.c_str());
    return SDK_OK;
}

int SignInRequest::ResultOfAccountState(std::int32_t accountState) const {
    NX_LOGI(nx::frame::site::kSignInState, nx::frame::LogText("acct stat is ", accountState));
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

int RunSignIn(SignInKind kind, std::int32_t loginType, const char* appId, const char* scope,
              const char* extendedParams) {
    if (appId == nullptr || scope == nullptr) {
        NX_LOGW(nx::frame::site::kSignInRun, "invalid parameter");
        return SDK_ERR_INVALID_PARAM;
    }
    const SignInTexts texts{appId, scope, extendedParams ? extendedParams : ""};
    const int result = RunSignInRequest(kind, loginType, texts);
    if (result != SDK_PENDING) return result;
    return KeepPendingSignIn(kind, texts, extendedParams != nullptr);
}

int ResumeSignIn(nx::operations::TakenSignIn taken, std::int32_t loginType) {
    const SignInParams& params = taken.signIn.params;
    const int result =
        RunSignInRequest(taken.signIn.kind, loginType, {params.appId, params.scope, params.extendedParams});
    if (result == SDK_PENDING) nx::operations::TheSignInSession().PutBack(std::move(taken));
    return result;
}

int SignIn(SignInKind kind, std::int32_t loginType, const char* appId, const char* scope,
           const char* extendedParams) {
    nx::operations::TheSignInSession().RecordExportKind(kind);
    return RunSignIn(kind, loginType, appId, scope, extendedParams);
}

}  // namespace nx::operations
