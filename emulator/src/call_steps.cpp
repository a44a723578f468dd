#include "call_steps.h"

#include <cstdint>
#include <variant>
#include <vector>

#include "NxAccountSdk.h"
#include "account_protocol.h"
#include "request_call.h"

namespace nxemulator {

namespace {

using Json = nlohmann::json;
using nx::base_link::RequestKind;

// How the library reads each answer body (the reference in
// docs/testing-with-the-kit.md); the player checks the saved result against
// the library itself, so a rule that drifts shows as an unmet expectation.
std::optional<int> IntegerMember(const Json& answer, const char* name) {
    const auto member = answer.find(name);
    if (member == answer.end() || !member->is_number_integer()) return std::nullopt;
    return member->get<int>();
}

std::string TextMember(const Json& body, const char* name) {
    const auto member = body.find(name);
    return member != body.end() && member->is_string() ? member->get<std::string>() : std::string();
}

int SignInResult(const Json& answer) {
    const auto messageId = answer.find("messageId");
    if (messageId == answer.end() || !messageId->is_number()) return SDK_ERR_FAILED;
    if (*messageId != nx::base_link::kAccessCodeReplyId) return SDK_ERR_INVALID_PARAM;
    const auto state = answer.find("errorCode");
    int accountState = 0;
    if (state != answer.end() && state->is_boolean()) accountState = state->get<bool>() ? 1 : 0;
    if (state != answer.end() && state->is_number_integer()) accountState = state->get<int>();
    switch (accountState) {
        case 0:
            return answer.contains("accessCode") && !answer["accessCode"].is_string() ? SDK_ERR_FAILED
                                                                                      : SDK_OK;
        case 1:
        case 3:
            return SDK_PENDING;
        case 2:
            return SDK_ACCT_STATE_2;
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

int AccountCheckResult(const Json& answer, bool loggedInQuestion) {
    const std::string flags = TextMember(answer, "checkResult");
    if (flags.size() < 2) return SDK_ERR_FAILED;
    const auto isSet = [&flags](std::size_t at) { return at < flags.size() && flags[at] == '1'; };
    if (isSet(0)) return SDK_ACCT_NOT_LOGIN;
    if (isSet(2)) return isSet(1) ? SDK_ACCT_LOGGING_IN_FIT : SDK_ACCT_LOGGING_IN_NOT_FIT;
    if (isSet(1) || loggedInQuestion) return SDK_OK;
    return SDK_ACCT_NOT_FIT;
}

int StatusResult(const Json& answer, int one, int other) {
    const std::optional<int> status = IntegerMember(answer, "status");
    if (!status) return SDK_ERR_FAILED;
    return *status == 1 ? one : other;
}

int PageResult(const Json& answer) {
    const auto result = answer.find("result");
    if (result == answer.end() || !result->is_object()) return SDK_ERR_FAILED;
    const std::optional<int> type = IntegerMember(*result, "vemiErrType");
    return type ? *type : SDK_ERR_FAILED;
}

Json StepArgs(const std::vector<nxtestkit::ScenarioArg>& args) {
    Json shown = Json::array();
    for (const nxtestkit::ScenarioArg& arg : args) {
        if (const std::string* text = std::get_if<std::string>(&arg)) {
            shown.push_back(*text);
        } else if (const int* number = std::get_if<int>(&arg)) {
            shown.push_back(*number);
        } else {
            shown.push_back(nullptr);
        }
    }
    return shown;
}

int IntegerArg(const nxtestkit::exports::RequestCall& call, std::size_t index) {
    const int* number = index < call.args.size() ? std::get_if<int>(&call.args[index]) : nullptr;
    return number != nullptr ? *number : 0;
}

int DomainResult(const Json& answer, std::size_t bufferSize) {
    const std::string domain = TextMember(answer, "oauthDomain");
    return domain.empty() ? SDK_ERR_FAILED : domain.size() >= bufferSize ? SDK_ERR_INIT : SDK_OK;
}

int SupportResult(const Json& answer) {
    const std::string support = TextMember(answer, "isSupport");
    return support.empty() ? SDK_ERR_FAILED : support[0] == 'Y' ? SDK_OK : SDK_NOT_SUPPORTED;
}

int LogoutResult(const Json& answer) {
    const std::string reg = TextMember(answer, "regResult");
    return !answer.contains("regResult") || !answer["regResult"].is_string() ? SDK_ERR_FAILED
           : reg == "LOGOUT_REG_OK"                                          ? SDK_OK
           : reg == "LOGOUT_REG_NOTLOGIN"                                    ? SDK_ERR_FAILED
                                                                             : SDK_ERR_RESPONSE;
}

// The result the library gives for the answer, by the kind of its request.
int PredictedResult(const nxtestkit::exports::RequestCall& call, RequestKind kind, const Json& answer) {
    switch (kind) {
        case RequestKind::SignIn:
        case RequestKind::AccountPickerSignIn:
        case RequestKind::SilentSignIn:
            return SignInResult(answer);
        case RequestKind::HasAccountChanged:
            // IsAccountLoggedIn takes an account that does not fit the empty user id as signed in.
            return AccountCheckResult(answer, call.name == "IsAccountLoggedIn");
        case RequestKind::GetOAuthDomain:
            return DomainResult(answer, static_cast<std::size_t>(IntegerArg(call, 0)));
        case RequestKind::IsSupportAccount:
            return SupportResult(answer);
        case RequestKind::SetLogoutEnable:
            return LogoutResult(answer);
        case RequestKind::AccountCenter:
            return StatusResult(answer, SDK_OK, SDK_PENDING);
        case RequestKind::OpenRealNameInfo:
        case RequestKind::OpenOOBELogin:
            return IntegerMember(answer, "status") ? SDK_OK : SDK_ERR_FAILED;
        case RequestKind::VerifyPassword:
        case RequestKind::OpenChildGrowUp:
            return PageResult(answer);
    }
    return SDK_ERR_FAILED;
}

}  // namespace

std::optional<Json> CallStepOf(const std::string& api, const Json& body, const std::optional<Json>& answer) {
    if (!body.is_object()) return std::nullopt;
    // The emulator keeps no client id with a request: the appID it sent is taken as the client id.
    const std::optional<std::string> appId = body.contains("appID") && body["appID"].is_string()
                                                 ? std::optional<std::string>(body["appID"])
                                                 : std::nullopt;
    const std::optional<nxtestkit::exports::RequestCall> call =
        nxtestkit::exports::RequestCallOf({api, body, std::nullopt, appId});
    if (!call || !call->sends) return std::nullopt;
    // No answer at all: the base library's error, which the library reads as a failure.
    const Json read = answer && answer->is_object() ? *answer : Json::object();
    Json step = {{"call", call->name},
                 {"expect",
                  NxAccountResultName(answer ? PredictedResult(*call, *call->sends, read) : SDK_ERR_FAILED)}};
    if (!call->args.empty()) step["args"] = StepArgs(call->args);
    if (!call->note.empty()) step["note"] = call->note;
    return step;
}

bool IsSignInCall(const Json& step) {
    const std::optional<RequestKind> sends = nxtestkit::exports::RequestSentBy(step.value("call", ""));
    return sends && nx::base_link::RowOf(*sends).messageId == nx::base_link::kSignInRequestId;
}

}  // namespace nxemulator
