#include "request/envelope.h"

#include <cstring>

#include "base_link/qvscore_base.h"

namespace envelope {
namespace {

const std::string kAppId = "1000999";
const std::string kKitSdkVersion = "6.6.0.300";
const std::string kApiLevel = "6";

}  // namespace

std::string BuildHeader(const std::string& apiName) {
    nx::Json header = nx::Json::object();
    header["version"] = "4.0";
    header["srv_name"] = "Account";
    header["api_name"] = "Account." + apiName;
    header["app_id"] = kAppId;
    header["pkg_name"] = "com.lumora.account";
    header["sdk_version"] = "5.0.4";
    header["session_id"] = "";
    header["transaction_id"] = "";
    header["kitSdkVersion"] = kKitSdkVersion;
    header["apiLevel"] = kApiLevel;
    return nx::DumpParsed(header);
}

void SetRoutingMembers(nx::Json& body, MessageIds ids) {
    body["toModuleId"] = ACCOUNT_MODULE_ID;
    body["fromModuleId"] = SDK_MODULE_ID;
    body["messageId"] = ids.messageId;
    body["replyMessageId"] = ids.replyMessageId;
}

std::string ReadClientId() {
    constexpr int kSize = 40;
    char buffer[kSize] = {};
    GetClientId(buffer, kSize);
    return std::string(buffer, strnlen(buffer, kSize));
}

}  // namespace envelope
