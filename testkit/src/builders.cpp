/*
 * Builds the texts of scripted answers and broadcasts: the Response factories put a JSON body into
 * Ok's successful answer, and Broadcast completes a test's body before BroadcastText wraps it.
 */
#include "builders.h"

#include <stdexcept>
#include <utility>

#include "nx_testkit.h"
#include "platform.h"

namespace nxtestkit {

Response Response::SignInCode(const std::string& accessCode, const std::string& accountInfo) {
    return Ok(detail::Dumped(detail::SignInCodeBody(accessCode, accountInfo)));
}

Response Response::SignInState(int accountState) {
    return Ok(detail::Dumped(detail::SignInStateBody(accountState)));
}

Response Response::LoginNeeded() { return SignInState(1); }

Response Response::HeaderError(int errorCode) {
    Response response = Ok("{}");
    // Only the header reports the failure, as Ok's return code stays: 5 gives {"error_code":"5"},
    // the number as text.
    response.header = detail::Dumped({{"error_code", std::to_string(errorCode)}});
    return response;
}

std::string Broadcast(int messageId, const std::string& bodyJson) {
    // Without exceptions, broken JSON parses to a discarded value, which the object check below
    // refuses too.
    nlohmann::json body = nlohmann::json::parse(bodyJson, nullptr, false);
    if (!body.is_object()) throw std::invalid_argument("the broadcast's body must be a JSON object");
    const nlohmann::json ours{{"sdkProcessId", detail::OwnProcessId()},
                              {"winSessionId", detail::OwnSessionId()},
                              {"accountLoginType", 1},
                              {"errorCode", 0}};
    for (const auto& [name, value] : ours.items()) {
        // A member given as null counts as present and stays null.
        if (!body.contains(name)) body[name] = value;
    }
    return detail::BroadcastText(std::move(body), messageId);
}

}  // namespace nxtestkit
