#include "environment.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "emulator_link.h"
#include "kit_log.h"
#include "kit_service.h"
#include "nx_testkit_c.h"
#include "platform.h"
#include "scenario_reader.h"

namespace nxtestkit::detail {

namespace {

// What one variable asks for, checked before anything is set up.
struct Preparation {
    std::function<void()> apply;  // sets it up; runs only when every variable is usable
    std::string problem;          // why it cannot be used; apply is then empty
};

struct Variable {
    const char* name;
    int refusedStatus;
    Preparation (*prepare)(const std::string& value);
};

Preparation PrepareScenario(const std::string& path) {
    const ScenarioLoad load = LoadScenarioFileFor(path, ScenarioUse::Service);
    if (!load.scenario) return {{}, load.error};
    const ServiceState state = load.scenario->service;
    return {[state] { StartKitService(state); }, ""};
}

Preparation PrepareEmulator(const std::string& address) {
    const std::optional<unsigned short> port = EmulatorPort(address);
    if (!port) return {{}, "must be 127.0.0.1:PORT"};
    if (!EnvironmentValue("NXTESTKIT_SCENARIO").empty()) {
        return {{}, "NXTESTKIT_SCENARIO is set too; only one of them may answer"};
    }
    if (!EmulatorAnswers(*port)) return {{}, "no nxaccount-emulator answers there"};
    return {[port = *port] { StartEmulatorLink(port); }, ""};
}

// Last in the table: opening the file is the one check that leaves a trace.
Preparation PrepareLog(const std::string& target) {
    std::FILE* file = OpenLogTarget(target);
    if (file == nullptr) return {{}, "cannot be opened for writing"};
    return {[file] { StartLog(file); }, ""};
}

// Checked in this order; the first that cannot be used stops the set-up.
const Variable kVariables[] = {
    {"NXTESTKIT_SCENARIO", NXTESTKIT_STATUS_SCENARIO_REFUSED, PrepareScenario},
    {"NXTESTKIT_EMULATOR", NXTESTKIT_STATUS_EMULATOR_REFUSED, PrepareEmulator},
    {"NXTESTKIT_LOG", NXTESTKIT_STATUS_LOG_REFUSED, PrepareLog},
};

struct Environment {
    std::mutex mutex;
    std::atomic<bool> prepared{false};
    int status = 0;
    std::string refusal;  // the line for standard error
};

Environment& TheEnvironment() {
    static Environment* const environment = new Environment;
    return *environment;
}

void Prepare(Environment& environment) {
    std::vector<std::function<void()>> applies;
    for (const Variable& variable : kVariables) {
        const std::string value = EnvironmentValue(variable.name);
        if (value.empty()) continue;
        Preparation preparation = variable.prepare(value);
        if (!preparation.apply) {
            environment.status = variable.refusedStatus;
            environment.refusal = std::string("nxtestkit: ") + variable.name + "=" + value +
                                  " refused: " + preparation.problem +
                                  "; the base library does not start (status " +
                                  std::to_string(variable.refusedStatus) + ")";
            return;
        }
        applies.push_back(std::move(preparation.apply));
    }
    for (const std::function<void()>& apply : applies) apply();
}

}  // namespace

// Marked prepared before the lock is let go, so that a thread waiting for it
// finds the work done and does not set everything up a second time.
void PrepareEnvironment() noexcept {
    Environment& environment = TheEnvironment();
    if (environment.prepared) return;
    std::lock_guard<std::mutex> lock(environment.mutex);
    if (environment.prepared) return;
    try {
        Prepare(environment);
    } catch (...) {
        environment.status = NXTESTKIT_STATUS_SCENARIO_REFUSED;  // memory ran out; the refusal may be empty
    }
    environment.prepared = true;
}

// The library tries Init again on every export: the line goes out once.
int EnvironmentStatus() noexcept {
    PrepareEnvironment();
    Environment& environment = TheEnvironment();
    static std::atomic<bool> said{false};
    if (environment.status != 0 && !said.exchange(true)) {
        std::fprintf(stderr, "%s\n",
                     environment.refusal.empty() ? "nxtestkit: the environment cannot be read"
                                                 : environment.refusal.c_str());
        std::fflush(stderr);
    }
    return environment.status;
}

}  // namespace nxtestkit::detail
