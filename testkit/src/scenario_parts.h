// The scenario reader's parts, one file each by what it reads: the
// "service" member (scenario_service.cpp), the steps (scenario_steps.cpp)
// and the exports they call (scenario_exports.cpp); scenario.cpp reads the
// file around them.
#ifndef NX_TESTKIT_SCENARIO_PARTS_H
#define NX_TESTKIT_SCENARIO_PARTS_H

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "nx_simulated_service.h"

namespace nxtestkit::scenario {

using Json = nlohmann::json;

// What is wrong with a scenario, starting with where it is ("service: ...").
struct Problem {
    std::string text;
};

std::string Quoted(const std::string& name);
bool IsInt32(const Json& value);

// Reads the members of "service" over the state.
std::optional<Problem> ReadService(const Json& service, ServiceState& state);

std::optional<Problem> ReadSteps(const Json& steps, std::vector<ScenarioStep>& out);

// The export a step may call by that name; nullptr for none.
const ScenarioExport* ExportNamed(const std::string& name);

}  // namespace nxtestkit::scenario

#endif  // NX_TESTKIT_SCENARIO_PARTS_H
