#include "request/envelope.h"

#include <array>
#include <cstring>
#include <iterator>

#include "base_link/qvscore_base.h"

namespace envelope {
namespace {

constexpr std::size_t kKindCount = std::size(REQUEST_ROWS);

constexpr bool RowsFollowTheKinds() {
    for (std::size_t index = 0; index < kKindCount; ++index) {
        if (static_cast<std::size_t>(REQUEST_ROWS[index].kind) != index) return false;
    }
    return true;
}
static_assert(RowsFollowTheKinds(), "REQUEST_ROWS must list the kinds in their order");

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

const std::string& HeaderOf(RequestKind kind) {
    static const std::array<std::string, kKindCount> headers = [] {
        std::array<std::string, kKindCount> texts;
        for (std::size_t index = 0; index < kKindCount; ++index)
            texts[index] = BuildHeader(REQUEST_ROWS[index].apiName);
        return texts;
    }();
    return headers[static_cast<std::size_t>(kind)];
}

void SetRoutingMembers(nx::Json& body, RequestKind kind) {
    const MessageIds ids = RowOf(kind).ids;
    body["toModuleId"] = ACCOUNT_MODULE_ID;
    body["fromModuleId"] = SDK_MODULE_ID;
    body["messageId"] = ids.messageId;
    body["replyMessageId"] = ids.replyMessageId;
}

nx::Json RoutedBody(RequestKind kind) {
    nx::Json body = nx::Json::object();
    SetRoutingMembers(body, kind);
    return body;
}

std::string ReadClientId() {
    constexpr int kSize = 40;
    char buffer[kSize] = {};
    GetClientId(buffer, kSize);
    return std::string(buffer, strnlen(buffer, kSize));
}

}  // namespace envelope
