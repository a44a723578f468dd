// The export call behind one request of the library, as a step of a scenario
// of the kit: the export, its arguments as the request carries them, and the
// result the library gave for the answer it got.
#ifndef NX_EMULATOR_CALL_STEPS_H
#define NX_EMULATOR_CALL_STEPS_H

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace nxemulator {

// {"call", "args", "expect"}, maybe "note"; nothing for a request of a kind
// that no export sends. api: the header's "api_name" without "Account.";
// answer: the body the service answered with, nothing when it knew no answer.
std::optional<nlohmann::json> CallStepOf(const std::string& api, const nlohmann::json& body,
                                         const std::optional<nlohmann::json>& answer);

// True for the exports that start a sign-in.
bool IsSignInCall(const nlohmann::json& step);

}  // namespace nxemulator

#endif  // NX_EMULATOR_CALL_STEPS_H
