// nxaccount-demo: plays a scenario of NxAccountSdk against the test kit's
// simulated account service and prints its timeline: each export called with
// its result, each notification with its texts and the thread it came on.
//
//   nxaccount-demo                      the default scenario, sign-in-after-login
//   nxaccount-demo --scenario NAME      a scenario shipped beside the program, or a file's path
//   nxaccount-demo --list               the shipped scenarios, one line each
//   nxaccount-demo --trace              also every request, response and broadcast as JSON
//   nxaccount-demo --replay FILE        plays a recording of tools/recorder back (replay.h)
//
// Exit code: 0 when every expectation of the scenario was met, 1 when one was
// not, 2 when the scenario cannot be loaded or the command line is wrong.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "nx_simulated_service.h"
#include "nx_testkit.h"
#include "player.h"
#include "replay.h"
#include "timeline.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace {

namespace fs = std::filesystem;

constexpr const char* kDefaultScenario = "sign-in-after-login";
constexpr auto kFollowUpDrain = std::chrono::seconds(5);

enum ExitCode { kPassed = 0, kNotMet = 1, kUnusable = 2 };

struct Options {
    std::string scenario = kDefaultScenario;
    bool list = false;
    bool trace = false;
    bool help = false;
    std::string replay;
};

void PrintUsage(std::FILE* out) {
    std::fputs(
        "usage: nxaccount-demo [--scenario NAME|PATH] [--trace]\n"
        "       nxaccount-demo --list\n"
        "       nxaccount-demo --replay RECORDING\n"
        "Plays a scenario of NxAccountSdk against the test kit's simulated account\n"
        "service (default: sign-in-after-login) and prints its timeline.\n",
        out);
}

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--scenario" && i + 1 < argc) {
            options.scenario = argv[++i];
        } else if (arg == "--replay" && i + 1 < argc) {
            options.replay = argv[++i];
        } else if (arg == "--list") {
            options.list = true;
        } else if (arg == "--trace") {
            options.trace = true;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else {
            std::fprintf(stderr, "nxaccount-demo: unknown argument \"%s\"\n", arg.c_str());
            return false;
        }
    }
    return true;
}

// The folder of this program, so that the scenarios beside it are found
// whatever the current folder is.
fs::path ProgramFolder(const char* argv0) {
    std::error_code error;
#if defined(_WIN32)
    std::wstring name(MAX_PATH, L'\0');
    DWORD length = 0;
    while ((length = GetModuleFileNameW(nullptr, &name[0], static_cast<DWORD>(name.size()))) == name.size()) {
        name.resize(name.size() * 2);
    }
    fs::path program = length > 0 ? fs::path(name.substr(0, length)) : fs::path(argv0);
#else
    fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error) program = fs::absolute(argv0, error);
#endif
    return program.parent_path();
}

fs::path ScenarioFolder(const char* argv0) { return ProgramFolder(argv0) / "scenarios"; }

// A name of a shipped scenario rather than the path of a scenario file.
bool IsShippedName(const std::string& scenario) {
    const fs::path given = fs::u8path(scenario);
    return !given.has_parent_path() && given.extension() != ".json";
}

fs::path ScenarioPath(const std::string& scenario, const char* argv0) {
    if (!IsShippedName(scenario)) return fs::u8path(scenario);
    return ScenarioFolder(argv0) / fs::u8path(scenario + ".json");
}

int ListScenarios(const char* argv0) {
    std::vector<fs::path> files;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(ScenarioFolder(argv0), error)) {
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    }
    if (error || files.empty()) {
        std::fprintf(stderr, "nxaccount-demo: no scenarios in %s\n",
                     ScenarioFolder(argv0).u8string().c_str());
        return kUnusable;
    }
    std::sort(files.begin(), files.end());
    int refused = 0;
    for (const fs::path& file : files) {
        const nxtestkit::ScenarioLoad load = nxtestkit::LoadScenarioFile(file.u8string());
        if (load.scenario) {
            std::printf("  %-22s %s\n", load.scenario->name.c_str(), load.scenario->description.c_str());
        } else {
            std::printf("  %-22s refused: %s\n", file.stem().u8string().c_str(), load.error.c_str());
            ++refused;
        }
    }
    return refused == 0 ? kPassed : kUnusable;
}

int PlayScenario(const nxtestkit::Scenario& scenario, bool trace) {
    demo::Timeline timeline;
    timeline.Plain("nxaccount-demo: scenario \"" + scenario.name + "\": " + scenario.description);
    nxtestkit::SetKeepLogs(false);  // a demo reads no log lines; the kit need not keep them

    // The player outlives the service, whose last broadcast may still notify it.
    demo::Player player(timeline);
    nxtestkit::SimulatedService service(scenario.service);
    if (trace) {
        nxtestkit::SetObserver([&timeline](const nxtestkit::Traffic& traffic) { timeline.Trace(traffic); });
    }
    int notMet = player.Register() ? 0 : 1;
    notMet += player.Play(scenario.steps);
    if (!service.WaitForFollowUps(kFollowUpDrain)) {
        timeline.Plain("nxaccount-demo: the service still had broadcasts to send; they are dropped");
    }
    nxtestkit::SetObserver(nullptr);

    if (notMet == 0) {
        timeline.Plain("scenario \"" + scenario.name + "\": every expectation met");
        return kPassed;
    }
    timeline.Plain("scenario \"" + scenario.name + "\": " + std::to_string(notMet) +
                   " expectation(s) NOT MET");
    return kNotMet;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        PrintUsage(stderr);
        return kUnusable;
    }
    if (options.help) {
        PrintUsage(stdout);
        return kPassed;
    }
    if (options.list) return ListScenarios(argv[0]);
    if (!options.replay.empty()) return demo::Replay(options.replay);

    const nxtestkit::ScenarioLoad load =
        nxtestkit::LoadScenarioFile(ScenarioPath(options.scenario, argv[0]).u8string());
    if (!load.scenario) {
        if (IsShippedName(options.scenario)) {
            std::fprintf(stderr, "nxaccount-demo: no scenario \"%s\" (%s); --list shows the scenarios\n",
                         options.scenario.c_str(), load.error.c_str());
        } else {
            std::fprintf(stderr, "nxaccount-demo: %s\n", load.error.c_str());
        }
        return kUnusable;
    }
    return PlayScenario(*load.scenario, options.trace);
}
