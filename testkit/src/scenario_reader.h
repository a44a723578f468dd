// Scenario files and "service" objects read for the kit's own use: by
// NXTESTKIT_SCENARIO and by the C control interface; and "service" objects
// written back, for nxaccount-emulator's state.
#ifndef NX_TESTKIT_SCENARIO_READER_H
#define NX_TESTKIT_SCENARIO_READER_H

#include <nlohmann/json.hpp>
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

// The "service" object that reads back as the state. A text holding JSON is
// written as its value (null when empty or broken); "accountInfo" is left
// out when empty.
nlohmann::json ServiceObjectOf(const ServiceState& state);

}  // namespace nxtestkit::detail

#endif  // NX_TESTKIT_SCENARIO_READER_H
