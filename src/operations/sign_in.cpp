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

namespace {

// Each kind sends a header of its own.
request::RequestKind RequestKindOf(SignInKind kind) {
    switch (kind) {
        case SignInKind::AccountPicker:
            return request::RequestKind::AccountPickerSignIn;
        case SignInKind::Silent:
            return request::RequestKind::SilentSignIn;
        case SignInKind::Normal:
            break;
    }
    return request::RequestKind::SignIn;
}

// A kept sign-in holds an appId of 39 bytes at most, and a scope and
// extendedParams of 1023 bytes each: the limits the header documents.
constexpr std::size_t kAppIdCapacity = 40;
constexpr std::size_t kTextCapacity = 1024;

// The texts read from one answer that are kept in place: room for those of
// any answer that fits the request's own buffer.
constexpr std::size_t kAnswerTextsCapacity = 512;

bool Fits(std::string_view text, std::size_t capacity) { return text.size() < capacity; }

// Keeps a sign-in that waits for the user's login, for the re-request after
// the login broadcast. One that cannot be kept leaves an earlier pending
// sign-in as it was.
int KeepPendingSignIn(SignInKind kind, SignInTexts texts, bool hasExtendedParams) {
    if (!Fits(texts.appId, kAppIdCapacity)) {
        NX_LOGW(frame::site::kSignInRun, "appId strcpy_s error");
        return SDK_ERR_INTERNAL;
    }
    if (!Fits(texts.scope, kTextCapacity)) {
        NX_LOGW(frame::site::kSignInRun, "scope strcpy_s error");
        return SDK_ERR_INTERNAL;
    }
    if (hasExtendedParams && !Fits(texts.extendedParams, kTextCapacity)) {
        NX_LOGW(frame::site::kSignInRun, "extendedParams strcpy_s error");
        return SDK_ERR_INTERNAL;
    }
    SignInParams params{std::string(texts.appId), std::string(texts.scope), std::string(texts.extendedParams),
                        hasExtendedParams};
    TheSignInSession().Keep({kind, std::move(params)});
    return SDK_PENDING;
}

// The steps of a sign-in from the initialisation on: the request's result.
int RunSignInRequest(SignInKind kind, std::int32_t loginType, SignInTexts texts) {
    const int initResult = frame::TheContext().StartOnDemand();
    if (initResult != SDK_OK) return initResult;
    const auto request = NewRequest<SignInRequest>(kind, loginType, texts);
    if (!request) {
        NX_LOGW(frame::site::kSignInRun, "alloc memory failed");
        return SDK_ERR_INTERNAL;
    }
    const int result = request->Send();
    if (result != SDK_PENDING)
        NX_LOGW(frame::site::kSignInRun, frame::LogText("not need save param -- ", result));
    return result;
}

// The value of extendedParams whose members go into the body: an object, or
// JSON null, which counts as an empty one; nothing for any other text.
std::optional<json::JsonValue> ExtendedMembers(std::string_view extendedParams) {
    if (extendedParams.empty()) return std::nullopt;
    std::optional<json::JsonValue> value = json::ParseJson(extendedParams);
    if (!value || !(value->IsObject() || value->IsNull())) return std::nullopt;
    return value;
}

// An answer member that is missing or of the wrong JSON type: 9.
int MemberMissing(const char* name) {
    NX_LOGW(frame::site::kSignInAnswer, std::string("resp json donot contain [") + name + "]");
    return SDK_ERR_FAILED;
}

bool IsTextOrAbsent(const json::JsonValue* member) { return member == nullptr || member->IsString(); }

// The body of a sign-in of the kind without extendedParams' members; the
// caller fills in the login type, appId, scope and process id.
const request::BodyTemplate& PlainBody(SignInKind kind) {
    using request::BodyTemplate;
    const auto make = [](SignInKind of) {
        return BodyTemplate(RequestKindOf(of),
                            {BodyTemplate::Hole("accountLoginType"),
                             {"accountSignInType", std::int64_t{static_cast<std::int32_t>(of)}},
                             {"api", "GetAccessCode"},
                             BodyTemplate::Hole("appId"),
                             BodyTemplate::Hole("scope"),
                             BodyTemplate::Hole("sdkProcessId")});
    };
    static const BodyTemplate bodies[] = {make(SignInKind::Normal), make(SignInKind::AccountPicker),
                                          make(SignInKind::Silent)};
    return bodies[static_cast<std::size_t>(kind)];
}

// The account picker's information: the members of exMsg when it is an
// object, with "accountAttr" merged in at its place.
void AppendPickerInfo(json::TextBuffer& out, std::string_view exMsg, std::string_view attr) {
    const std::optional<json::JsonValue> info = exMsg.empty() ? std::nullopt : json::ParseJson(exMsg);
    const json::JsonMember member("accountAttr", attr);
    json::AppendObject(out, &member, &member + 1, info && info->IsObject() ? &*info : nullptr);
}

// AppendAccountInfo for an answer's exMsg member: a string, or null when the
// answer has none.
void AppendAccountInfoOf(json::TextBuffer& out, const json::JsonValue* exMsg, SignInKind kind,
                         std::int32_t loginType) {
    if (exMsg == nullptr || exMsg->Raw().size() == 2) {
        AppendAccountInfo(out, std::string_view(), kind, loginType);
        return;
    }
    json::InlineText<kAnswerTextsCapacity> content;
    json::AppendTextOf(content, *exMsg);
    AppendAccountInfo(out, content.View(), kind, loginType);
}

}  // namespace

std::string AccountInfoText(std::string_view exMsg, SignInKind kind, std::int32_t loginType) {
    std::optional<json::JsonValue> info;
    if (!exMsg.empty()) info = json::ParseJson(exMsg);
    if (kind == SignInKind::AccountPicker) {
        // Only an object (or nothing) can carry the attribute.
        const json::JsonValue* members = info && info->IsObject() ? &*info : nullptr;
        return *json::WriteObject({{"accountAttr", loginType == 2 ? "1" : "0"}}, members);
    }
    return info ? json::DumpParsed(*info) : std::string("null");
}

void AppendAccountInfo(json::TextBuffer& out, std::string_view exMsg, SignInKind kind,
                       std::int32_t loginType) {
    if (kind == SignInKind::AccountPicker) {
        AppendPickerInfo(out, exMsg, loginType == 2 ? "1" : "0");
        return;
    }
    const std::optional<json::JsonValue> info = exMsg.empty() ? std::nullopt : json::ParseJson(exMsg);
    if (info) {
        json::AppendCompact(out, *info);
    } else {
        out.Append("null");
    }
}

SignInRequest::SignInRequest(SignInKind kind, std::int32_t loginType, SignInTexts texts)
    : request::Request(RequestKindOf(kind), frame::site::kSignInRequest),
      kind_(kind),
      loginType_(loginType),
      appId_(texts.appId),
      scope_(texts.scope),
      extendedParams_(texts.extendedParams) {}

std::optional<std::string> SignInRequest::Body() {
    if (appId_.empty()) appId_ = request::ReadClientId();
    const std::optional<json::JsonValue> members = ExtendedMembers(extendedParams_);
    if (!members) {
        NX_LOGW(frame::site::kSignInBody, "clear ex param");
        extendedParams_ = std::string_view();
    }
    const std::int64_t processId = frame::platform::CurrentProcessId();
    if (!members || !members->IsObject())
        return PlainBody(kind_).Fill({loginType_, appId_, scope_, processId});
    // The library's members take the place of extendedParams' of the same name.
    return request::RoutedBody(RequestKindOf(kind_),
                               {
                                   {"accountLoginType", std::int64_t{loginType_}},
                                   {"accountSignInType", std::int64_t{static_cast<std::int32_t>(kind_)}},
                                   {"api", "GetAccessCode"},
                                   {"appId", appId_},
                                   {"scope", scope_},
                                   {"sdkProcessId", processId},
                               },
                               members ? &*members : nullptr);
}

int SignInRequest::ReadAnswer(const json::JsonObject& body) {
    const json::JsonValue* messageId = json::FindMember(body, "messageId");
    if (messageId == nullptr || !messageId->IsNumber()) {
        NX_LOGW(frame::site::kSignInAnswer, "msg doesnot contain [messageId]");
        return SDK_ERR_FAILED;
    }
    if (!json::NumberEquals(*messageId, base_link::kAccessCodeReplyId)) {
        NX_LOGW(frame::site::kSignInAnswer, frame::LogText("Get access code failed, messageId[",
                                                           frame::LogJson(*messageId), "] is not expected."));
        return SDK_ERR_INVALID_PARAM;
    }
    std::int32_t accountState = 0;
    if (const json::JsonValue* errorCode = json::FindMember(body, "errorCode")) {
        const std::optional<std::int32_t> state = json::ReadInt32(*errorCode, true);
        if (!state) return MemberMissing("errorCode");
        accountState = *state;
    }
    const int result = ResultOfAccountState(accountState);
    if (result == SDK_OK) return ReportAccessCode(body);
    NX_LOGW(frame::site::kSignInAnswer, frame::LogText("ret code is ", result));
    if (result == SDK_ACCT_STATE_UNKNOWN) frame::NotifyApplication(NOTIFY_SIGN_IN_ERROR, nullptr, nullptr);
    return result;
}

// The access code and the account information of an answer with account
// state 0, handed to the application. Neither is ever logged.
int SignInRequest::ReportAccessCode(const json::JsonObject& body) {
    const json::JsonValue* accessCode = json::FindMember(body, "accessCode");
    const json::JsonValue* exMsg = json::FindMember(body, "exMsg");
    if (!IsTextOrAbsent(accessCode)) return MemberMissing("accessCode");
    if (!IsTextOrAbsent(exMsg)) return MemberMissing("exMsg");
    // Both texts, each with a zero byte behind it, live here until the
    // application's callback returns; those of an answer that fits the
    // request's own buffer fit in place.
    json::InlineText<kAnswerTextsCapacity> texts;
    if (accessCode) json::AppendTextOf(texts, *accessCode);
    texts.Append(std::string_view("", 1));
    const std::size_t infoAt = texts.Size();
    AppendAccountInfoOf(texts, exMsg, kind_, loginType_);
    const char* code = texts.CStr();
    frame::NotifyApplication(NOTIFY_SIGNED_IN, code, code + infoAt);
    return SDK_OK;
}

int SignInRequest::ResultOfAccountState(std::int32_t accountState) const {
    NX_LOGI(frame::site::kSignInState, frame::LogText("acct stat is ", accountState));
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
        NX_LOGW(frame::site::kSignInRun, "invalid parameter");
        return SDK_ERR_INVALID_PARAM;
    }
    const SignInTexts texts{appId, scope, extendedParams ? extendedParams : ""};
    const int result = RunSignInRequest(kind, loginType, texts);
    if (result != SDK_PENDING) return result;
    return KeepPendingSignIn(kind, texts, extendedParams != nullptr);
}

int ResumeSignIn(TakenSignIn taken, std::int32_t loginType) {
    const SignInParams& params = taken.signIn.params;
    const int result =
        RunSignInRequest(taken.signIn.kind, loginType, {params.appId, params.scope, params.extendedParams});
    if (result == SDK_PENDING) TheSignInSession().PutBack(std::move(taken));
    return result;
}

int SignIn(SignInKind kind, std::int32_t loginType, const char* appId, const char* scope,
           const char* extendedParams) {
    TheSignInSession().RecordExportKind(kind);
    return RunSignIn(kind, loginType, appId, scope, extendedParams);
}

}  // namespace nx::operations
