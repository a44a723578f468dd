// Scenario files and "service" objects, as the kit's own code (NXTESTKIT_SCENARIO,
// the C control interface) names them; declared in nx_service_model.h.
#ifndef NX_TESTKIT_SCENARIO_READER_H
#define NX_TESTKIT_SCENARIO_READER_H

#include "nx_service_model.h"

namespace nxtestkit::detail {

using model::LoadScenarioFileFor;
using model::ReadServiceText;
using model::ScenarioUse;
using model::ServiceObjectOf;

}  // namespace nxtestkit::detail

#endif  // NX_TESTKIT_SCENARIO_READER_H
