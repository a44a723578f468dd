// The messages that the service sends (builders.h), apart from the kit's
// control interface, so that nxaccount-emulator builds them the same way.
#include <utility>

#include "builders.h"
#include "nx_testkit_c.h"

namespace nxtestkit::detail {

std::string Dumped(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string BroadcastText(nlohmann::json body, int messageId) {
    body["messageId"] = messageId;
    body["fromModuleId"] = kServiceModule;
    body["toModuleId"] = kLibraryModule;
    const nlohmann::json message{{"header", {{"action", kBroadcastAction}}}, {"body", std::move(body)}};
    return Dumped(message);
}

nlohmann::json SignInCodeBody(const std::string& accessCode, const std::string& accountInfo) {
    nlohmann::json body{
        {"messageId", NXTESTKIT_MSG_ACCESS_CODE}, {"errorCode", 0}, {"accessCode", accessCode}};
    if (!accountInfo.empty()) body["exMsg"] = accountInfo;
    return body;
}

nlohmann::json SignInStateBody(int accountState) {
    return {{"messageId", NXTESTKIT_MSG_ACCESS_CODE}, {"errorCode", accountState}};
}

}  // namespace nxtestkit::detail
