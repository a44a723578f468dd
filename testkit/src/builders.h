// The answers and broadcasts that the kit builds: for tests (Response::SignInCode,
// Broadcast, nx_testkit_broadcast) and for the simulated service.
#ifndef NX_TESTKIT_BUILDERS_H
#define NX_TESTKIT_BUILDERS_H

#include <nlohmann/json.hpp>
#include <string>

#include "nx_service_model.h"

namespace nxtestkit::detail {

using model::Dumped;
using model::kAnswerHeader;

// A broadcast message around the body: the header, and the body's
// "messageId", "fromModuleId" and "toModuleId".
std::string BroadcastText(nlohmann::json body, int messageId);

nlohmann::json SignInCodeBody(const std::string& accessCode, const std::string& accountInfo);
nlohmann::json SignInStateBody(int accountState);

}  // namespace nxtestkit::detail

#endif  // NX_TESTKIT_BUILDERS_H
