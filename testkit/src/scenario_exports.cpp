// The exports a scenario's steps may call, with the kinds of their parameters.
#include <algorithm>

#include "scenario_parts.h"

namespace nxtestkit {

namespace {

const std::vector<ScenarioExport> kExports = {
    {"Init", ""},
    {"Uninit", ""},
    {"GetServiceStatus", ""},
    {"SignIn", "ttt"},
    {"AccountPickerSignIn", "ttt"},
    {"SilentSignIn", "ttt"},
    {"IsAccountLoggedIn", ""},
    {"HasAccountChanged", "t"},
    {"GetOAuthDomain", "i"},
    {"IsSupportAccount", "t"},
    {"OpenAccountCenter", ""},
    {"OpenAccountCenterEx", "t"},
    {"OpenRealNameInfo", "tt"},
    {"OpenOOBELogin", ""},
    {"VerifyPassword", "i"},
    {"OpenChildGrowUp", ""},
    {"SetLogoutEnable", "t"},
};

}  // namespace

const ScenarioExport* scenario::ExportNamed(const std::string& name) {
    const auto known = std::find_if(kExports.begin(), kExports.end(),
                                    [&name](const ScenarioExport& e) { return name == e.name; });
    return known != kExports.end() ? &*known : nullptr;
}

const std::vector<ScenarioExport>& ScenarioExports() { return kExports; }

}  // namespace nxtestkit
