// SetLogoutEnable: registers the application's logout restriction with the
// account service under a name and description from a JSON parameter text.
#include <string>

#include "NxAccountSdk.h"
#include "frame/context.h"
#include "frame/guard.h"
#include "frame/log.h"
#include "operations/request_support.h"
#include "request/base_interface.h"
#include "request/envelope.h"

namespace {

// A copy of the member, whatever its JSON type; null when it is missing.
nx::Json MemberOrNull(const nx::Json& value, const char* name) {
    const nx::Json* member = nx::FindMember(value, name);
    return member == nullptr ? nx::Json() : *member;
}

// The parameter text is parsed only when the body is built. Text that is not
// one JSON object (or null, which counts as an empty object) gives no body,
// so nothing is sent and the request ends with "invalid parameter".
class SetLogoutEnableInterface : public BaseInterface {
public:
    explicit SetLogoutEnableInterface(std::string param)
        : BaseInterface(envelope::RequestKind::SetLogoutEnable, "SetLogoutEnableInterface"),
          param_(std::move(param)) {}

    std::optional<std::string> BuildMsgBody() override {
        const std::optional<nx::Json> param = nx::ParseJson(param_);
        if (!param || !(param->is_object() || param->is_null())) return std::nullopt;
        nx::Json body = envelope::RoutedBody(envelope::RequestKind::SetLogoutEnable);
        body["appID"] = AppId(*param);
        body["name"] = MemberOrNull(*param, "name");
        body["description"] = MemberOrNull(*param, "description");
        return nx::DumpJson(body);
    }

    int HandleResult(const nx::Json& body) override {
        const std::string* regResult = operations::FindString(body, "regResult");
        if (regResult == nullptr) {
            NX_LOGW("SetLogoutEnableInterface::HandleResult", "resp json donot contain [regResult]");
            return SDK_ERR_FAILED;
        }
        if (*regResult == "LOGOUT_REG_OK") return SDK_OK;
        if (*regResult == "LOGOUT_REG_NOTLOGIN") return SDK_ERR_FAILED;
        return SDK_ERR_RESPONSE;
    }

private:
    // The parameter's own "appID" when "useDebugAppID" is present and is not
    // the JSON string "false"; the application's client id otherwise.
    static nx::Json AppId(const nx::Json& param) {
        const nx::Json* useDebugAppId = nx::FindMember(param, "useDebugAppID");
        if (useDebugAppId != nullptr && *useDebugAppId != nx::Json("false"))
            return MemberOrNull(param, "appID");
        return envelope::ReadClientId();
    }

    std::string param_;
};

}  // namespace

extern "C" NXACCOUNT_API int SetLogoutEnable(const char* param) {
    return nx::GuardedCall([&]() -> int {
        NX_LOGI("SetLogoutEnable", "enter");
        // Unlike the other operations this one does not initialise on demand.
        if (!nx::TheContext().IsRunning()) return SDK_ERR_FAILED;
        if (param == nullptr) return SDK_ERR_INVALID_PARAM;
        return operations::RunRequest<SetLogoutEnableInterface>("SetLogoutEnable", param);
    });
}
