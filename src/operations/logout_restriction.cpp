// SetLogoutEnable: registers the application's logout restriction with the
// account service under a name and description from a JSON parameter text.
#include <string>

#include "NxAccountSdk.h"
#include "frame/json_write.h"
#include "frame/log.h"
#include "frame/log_sites.h"
#include "operations/operations.h"
#include "operations/request_support.h"
#include "request/base_interface.h"
#include "request/envelope.h"

namespace {

// The parameter text is parsed only when the body is built. Text that is not
// one JSON object (or null, which counts as an empty object) gives no body,
// so nothing is sent and the request ends with "invalid parameter".
class SetLogoutEnableInterface : public BaseInterface {
public:
    explicit SetLogoutEnableInterface(std::string param)
        : BaseInterface(envelope::RequestKind::SetLogoutEnable, nx::site::kLogoutRequest),
          param_(std::move(param)) {}

    std::optional<std::string> BuildMsgBody() override {
        const std::optional<nx::JsonValue> param = nx::ParseJson(param_);
        if (!param || !(param->IsObject() || param->IsNull())) return std::nullopt;
        const nx::JsonObject members(*param);
        const nx::JsonValue* description = nx::FindMember(members, "description");
        const nx::JsonValue* name = nx::FindMember(members, "name");
        constexpr envelope::RequestKind kKind = envelope::RequestKind::SetLogoutEnable;
        if (UsesDebugAppId(members)) {
            return envelope::RoutedBody(
                kKind,
                {{"appID", nx::FindMember(members, "appID")}, {"description", description}, {"name", name}});
        }
        return envelope::RoutedBody(
            kKind, {{"appID", envelope::ReadClientId()}, {"description", description}, {"name", name}});
    }

    int HandleResult(const nx::JsonObject& body) override {
        const std::optional<std::string> regResult = operations::FindString(body, "regResult");
        if (!regResult) {
            NX_LOGW(nx::site::kLogoutAnswer, "resp json donot contain [regResult]");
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
    static bool UsesDebugAppId(const nx::JsonObject& param) {
        const nx::JsonValue* useDebugAppId = nx::FindMember(param, "useDebugAppID");
        return useDebugAppId != nullptr && !nx::TextEquals(*useDebugAppId, "false");
    }

    std::string param_;
};

}  // namespace

int nx::SetLogoutEnable(const char* param) {
    if (param == nullptr) return SDK_ERR_INVALID_PARAM;
    return operations::RunRequest<SetLogoutEnableInterface>(nx::site::kSetLogoutEnable, param);
}
