// The answers and broadcasts that the kit builds: for tests (Response::SignInCode,
// Broadcast, nx_testkit_broadcast) and for the simulated service.
#ifndef NX_TESTKIT_BUILDERS_H
#define NX_TESTKIT_BUILDERS_H

#include <nlohmann/json.hpp>
#include <string>

namespace nxtestkit::detail {

// Module ids: the account service, and the library it answers.
inline constexpr int kServiceModule = 524288;
inline constexpr int kLibraryModule = 6684672;
inline constexpr const char* kBroadcastAction = "com.lumora.qvs.accountBroadcast";
// The header of an answer that succeeds: Response::Ok's, nx_testkit_queue_ok's
// and the simulated service's.
inline constexpr const char* kAnswerHeader = R"({"error_code":"0"})";

// JSON text as the kit sends and shows it: compact, with text that is not
// valid UTF-8 replaced (U+FFFD) rather than thrown on.
std::string Dumped(const nlohmann::json& value);

// A broadcast message around the body: the header, and the body's
// "messageId", "fromModuleId" and "toModuleId".
std::string BroadcastText(nlohmann::json body, int messageId);

nlohmann::json SignInCodeBody(const std::string& accessCode, const std::string& accountInfo);
nlohmann::json SignInStateBody(int accountState);

}  // namespace nxtestkit::detail

#endif  // NX_TESTKIT_BUILDERS_H
