#include "call_steps.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "NxAccountSdk.h"
#include "account_protocol.h"

namespace nxemulator {

namespace {

using Json = nlohmann::json;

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

Json TextOrNull(const Json& body, const char* name) {
    const auto member = body.find(name);
    return member != body.end() && member->is_string() ? *member : Json(nullptr);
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

// The members of extendedParams went into the body beside the library's own.
Json ExtendedParams(const Json& body) {
    static const char* const kOwn[] = {
        "accountLoginType", "accountSignInType", "api",        "appId",       "scope", "sdkProcessId",
        "messageId",        "replyMessageId",    "toModuleId", "fromModuleId"};
    Json extended = Json::object();
    for (const auto& [name, value] : body.items()) {
        if (std::find(std::begin(kOwn), std::end(kOwn), name) == std::end(kOwn)) extended[name] = value;
    }
    return extended.empty() ? Json(nullptr) : Json(extended.dump());
}

constexpr int kDomainBuffer = 4096;

Json Step(const char* call, Json args, int expect) {
    Json step = {{"call", call}, {"expect", NxAccountResultName(expect)}};
    if (!args.empty()) step["args"] = std::move(args);
    return step;
}

std::optional<Json> SignInStep(const std::string& api, const Json& body, const Json& answer) {
    if (api != "SignIn" && api != "AccountPickerSignIn" && api != "SilentSignIn") return std::nullopt;
    const Json args = {TextMember(body, "appId"), TextMember(body, "scope"), ExtendedParams(body)};
    return Step(api == "SignIn"         ? "SignIn"
                : api == "SilentSignIn" ? "SilentSignIn"
                                        : "AccountPickerSignIn",
                args, SignInResult(answer));
}

std::optional<Json> QueryStep(const std::string& api, const Json& body, const Json& answer) {
    if (api == "HasAccountChanged") {
        const std::string userId = TextMember(body, "userId");
        if (userId.empty()) return Step("IsAccountLoggedIn", Json::array(), AccountCheckResult(answer, true));
        return Step("HasAccountChanged", {userId}, AccountCheckResult(answer, false));
    }
    if (api == "GetOAuthDomain") {
        const std::string domain = TextMember(answer, "oauthDomain");
        const int result = domain.empty()                                             ? SDK_ERR_FAILED
                           : domain.size() >= static_cast<std::size_t>(kDomainBuffer) ? SDK_ERR_INIT
                                                                                      : SDK_OK;
        Json step = Step("GetOAuthDomain", {kDomainBuffer}, result);
        step["note"] =
            "The buffer's size is not in the request: this one takes any domain the service keeps.";
        return step;
    }
    if (api == "IsSupportAccount") {
        const std::string support = TextMember(answer, "isSupport");
        const int result = support.empty() ? SDK_ERR_FAILED : support[0] == 'Y' ? SDK_OK : SDK_NOT_SUPPORTED;
        return Step("IsSupportAccount", {TextMember(body, "countryCode")}, result);
    }
    if (api == "SetLogoutEnable") {
        const Json param = {{"description", TextOrNull(body, "description")},
                            {"name", TextOrNull(body, "name")}};
        const std::string reg = TextMember(answer, "regResult");
        const int result = !answer.contains("regResult") || !answer["regResult"].is_string() ? SDK_ERR_FAILED
                           : reg == "LOGOUT_REG_OK"                                          ? SDK_OK
                           : reg == "LOGOUT_REG_NOTLOGIN"                                    ? SDK_ERR_FAILED
                                                          : SDK_ERR_RESPONSE;
        return Step("SetLogoutEnable", {param.dump()}, result);
    }
    return std::nullopt;
}

std::optional<Json> PageStep(const std::string& api, const Json& body, const Json& answer) {
    if (api == "AccountCenter") {
        const int result = StatusResult(answer, SDK_OK, SDK_PENDING);
        if (body.contains("exParam"))
            return Step("OpenAccountCenterEx", {TextMember(body, "exParam")}, result);
        return Step("OpenAccountCenter", Json::array(), result);
    }
    if (api == "OpenRealNameInfo") {
        const Json args = {TextMember(body, "appID"), TextMember(body, "sourceApp")};
        return Step("OpenRealNameInfo", args, IntegerMember(answer, "status") ? SDK_OK : SDK_ERR_FAILED);
    }
    if (api == "OpenOOBELogin") {
        return Step("OpenOOBELogin", Json::array(),
                    IntegerMember(answer, "status") ? SDK_OK : SDK_ERR_FAILED);
    }
    if (api == "VerifyPassword") {
        return Step("VerifyPassword", {IntegerMember(body, "chkPwdType").value_or(0)}, PageResult(answer));
    }
    if (api == "OpenChildGrowUp") return Step("OpenChildGrowUp", Json::array(), PageResult(answer));
    return std::nullopt;
}

}  // namespace

std::optional<Json> CallStepOf(const std::string& api, const Json& body, const std::optional<Json>& answer) {
    if (!body.is_object()) return std::nullopt;
    // No answer at all: the base library's error, which the library reads as a failure.
    const Json read = answer && answer->is_object() ? *answer : Json::object();
    for (auto* stepOf : {SignInStep, QueryStep, PageStep}) {
        if (std::optional<Json> step = stepOf(api, body, read)) {
            if (!answer) (*step)["expect"] = NxAccountResultName(SDK_ERR_FAILED);
            return step;
        }
    }
    return std::nullopt;
}

bool IsSignInCall(const Json& step) {
    const std::string call = step.value("call", "");
    return call == "SignIn" || call == "AccountPickerSignIn" || call == "SilentSignIn";
}

}  // namespace nxemulator
