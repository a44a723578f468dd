// The exports a scenario's steps may call, with the kinds of their
// parameters: every row of the export list whose parameters a scenario can
// write, its kinds read from its declaration.
#include <algorithm>

#include "nx_export_call.h"
#include "scenario_parts.h"

namespace nxtestkit {

namespace {

#define NX_SCENARIO_EXPORT(name, ...) ScenarioExport{#name, exports::Signature<decltype(::name)>::params},

std::vector<ScenarioExport> CallableExports() {
    const ScenarioExport all[] = {NX_EXPORT_LIST(NX_SCENARIO_EXPORT)};
    std::vector<ScenarioExport> callable;
    std::copy_if(std::begin(all), std::end(all), std::back_inserter(callable),
                 [](const ScenarioExport& known) { return known.params != nullptr; });
    return callable;
}

#undef NX_SCENARIO_EXPORT

const std::vector<ScenarioExport> kExports = CallableExports();

}  // namespace

const ScenarioExport* scenario::ExportNamed(const std::string& name) {
    const auto known = std::find_if(kExports.begin(), kExports.end(),
                                    [&name](const ScenarioExport& e) { return name == e.name; });
    return known != kExports.end() ? &*known : nullptr;
}

const std::vector<ScenarioExport>& ScenarioExports() { return kExports; }

}  // namespace nxtestkit
