// Scenario files and "service" objects read for the kit's own use: by
// NXTESTKIT_SCENARIO and by the C control interface.
#ifndef NX_TESTKIT_SCENARIO_READER_H
#define NX_TESTKIT_SCENARIO_READER_H

#include <optional>
#include <string>

#include "nx_simulated_service.h"

namespace nxtestkit::detail {

// Play: the demo plays the steps, so "description" and "steps" are needed.
// Service: only the service is set up; "description" and "steps" may be
// left out, and steps that are there are checked but not played.
enum class ScenarioUse { Play, Service };

ScenarioLoad LoadScenarioFileFor(const std::string& path, ScenarioUse use);

// Reads the JSON text of a "service" object over the given state. On a
// problem the state is left as it was and the problem is returned
// ("service: ...").
std::optional<std::string> ReadServiceText(const std::string& text, ServiceState& state);

// "logIn", "close" or "ignore": the action's name in "signInPage" and in the
// steps of "signInPageSteps".
const char* SignInPageActionName(SignInPageAction action);

}  // namespace nxtestkit::detail

#endif  // NX_TESTKIT_SCENARIO_READER_H
