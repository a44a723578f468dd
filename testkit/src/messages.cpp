// The messages that the service sends (builders.h), apart from the kit's
// control interface, so that nxaccount-emulator builds them the same way.
#include <utility>

#include "account_protocol.h"
#include "builders.h"

namespace nxtestkit::model {

std::string Dumped(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace nxtestkit::model

namespace nxtestkit::detail {

std::string BroadcastText(nlohmann::json body, int messageId) {
    body["messageId"] = messageId;
    body["fromModuleId"] = nx::base_link::kAccountModuleId;
    body["toModuleId"] = nx::base_link::kSdkModuleId;
    const nlohmann::json message{{"header", {{"action", nx::base_link::kBroadcastAction}}},
                                 {"body", std::move(body)}};
    return Dumped(message);
}

nlohmann::json SignInCodeBody(const std::string& accessCode, const std::string& accountInfo) {
    nlohmann::json body{
        {"messageId", nx::base_link::kAccessCodeReplyId}, {"errorCode", 0}, {"accessCode", accessCode}};
    if (!accountInfo.empty()) body["exMsg"] = accountInfo;
    return body;
}

nlohmann::json SignInStateBody(int accountState) {
    return {{"messageId", nx::base_link::kAccessCodeReplyId}, {"errorCode", accountState}};
}

}  // namespace nxtestkit::detail
