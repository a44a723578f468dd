// The export call behind one request of the library, as a scenario writes
// it: the export, and its arguments read from the request's members named as
// the export's parameters in the export list. Read the same way by the
// emulator (a session saved as a scenario) and the demo's replay (each export
// called again), so that the two cannot tell a request apart differently.
//
// Not installed; compiled without the library (the kinds of the parameters
// come from nx_export_call.h's decltype, nothing is called).
#ifndef NX_TESTKIT_REQUEST_CALL_H
#define NX_TESTKIT_REQUEST_CALL_H

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "account_protocol.h"
#include "nx_simulated_service.h"

namespace nxtestkit::exports {

// What a call is read from.
struct SentRequest {
    std::string api;                      // its "api_name" without "Account."; empty when none was sent
    const nlohmann::json& body;           // null when none was sent
    std::optional<std::string> entered;   // the export the library's "enter" line names, if known
    std::optional<std::string> clientId;  // the client id the library read; none when it read none
};

struct RequestCall {
    std::string name;
    std::vector<ScenarioArg> args;
    std::optional<nx::base_link::RequestKind> sends;
    std::string note;  // why an argument is not the one the application passed, if so
};

// The entered export, or else the export of the request's kind whose
// parameters the request carries; nothing when neither is an export.
std::optional<RequestCall> RequestCallOf(const SentRequest& request);

// The request kind an export sends; nothing for one that sends none or no export.
std::optional<nx::base_link::RequestKind> RequestSentBy(const std::string& name);

bool IsExport(const std::string& name);

}  // namespace nxtestkit::exports

#endif  // NX_TESTKIT_REQUEST_CALL_H
