// SetLogoutEnable: registers the application's logout restriction with the
// account service under a name and description from a JSON parameter text.
#include <string>
#include <string_view>

#include "NxAccountSdk.h"
#include "frame/log.h"
#include "frame/log_sites.h"
#include "json/json_write.h"
#include "operations/operations.h"
#include "operations/request_support.h"
#include "request/envelope.h"
#include "request/request.h"

namespace nx::operations {

namespace {

// The parameter text is parsed only when the body is built. Text that is not
// one JSON object (or null, which counts as an empty object) gives no body,
// so nothing is sent and the request ends with "invalid parameter".
class LogoutRestrictionRequest : public request::Request {
public:
    // The text is referred to, not copied: the request runs within the call.
    explicit LogoutRestrictionRequest(std::string_view param)
        : request::Request(request::RequestKind::SetLogoutEnable, frame::site::kLogoutRequest),
          param_(param) {}

    std::optional<std::string> Body() override {
        const std::optional<json::JsonValue> param = json::ParseJson(param_);
        if (!param || !(param->IsObject() || param->IsNull())) return std::nullopt;
        const json::JsonObject members(*param);
        const json::JsonValue* description = json::FindMember(members, "description");
        const json::JsonValue* name = json::FindMember(members, "name");
        constexpr request::RequestKind kKind = request::RequestKind::SetLogoutEnable;
        if (UsesDebugAppId(members)) {
            return request::RoutedBody(kKind, {{"appID", json::FindMember(members, "appID")},
                                               {"description", description},
                                               {"name", name}});
        }
        return request::RoutedBody(
            kKind, {{"appID", request::ClientId().Text()}, {"description", description}, {"name", name}});
    }

    int ReadAnswer(const json::JsonObject& body) override {
        const std::optional<std::string> regResult = FindString(body, "regResult");
        if (!regResult) {
            NX_LOGW(frame::site::kLogoutAnswer, "resp json donot contain [regResult]");
            return SDK_ERR_FAILED;
        }
        if (*regResult == "LOGOUT_REG_OK") return SDK_OK;
        if (*regResult == "LOGOUT_REG_NOTLOGIN") return SDK_ERR_FAILED;
        return SDK_ERR_RESPONSE;
    }

private:
    // Whether the parameter's own "appID" (or null) is sent: when
    // "useDebugAppID" is present and is not the JSON string "false";
    // otherwise the application's client id is.
    static bool UsesDebugAppId(const json::JsonObject& param) {
        const json::JsonValue* useDebugAppId = json::FindMember(param, "useDebugAppID");
        return useDebugAppId != nullptr && !json::TextEquals(*useDebugAppId, "false");
    }

    std::string_view param_;
};

}  // namespace

int SetLogoutEnable(const char* param) {
    if (param == nullptr) return SDK_ERR_INVALID_PARAM;
    return RunRequest<LogoutRestrictionRequest, frame::site::kSetLogoutEnable>(param);
}

}  // namespace nx::operations
