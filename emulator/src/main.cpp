// nxaccount-emulator: the simulated account service as a local service on
// 127.0.0.1, for many application processes at once, with a web page to play
// the user and a REST API for scripts (docs/emulator.md).
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "emulator.h"
#include "http_api.h"
#include "nx_service_model.h"

namespace {

constexpr const char* kUsage =
    "usage: nxaccount-emulator [--port PORT] [--scenario FILE.json]\n"
    "  --port PORT      listen on 127.0.0.1:PORT (default: a free port, printed)\n"
    "  --scenario FILE  the service and its user as the file's \"service\" says;\n"
    "                   without one, nobody is signed in and every page waits for you\n";

// A port of 0 asks the system for a free one; an empty scenario keeps the interactive starting
// state.
struct Options {
    int port = 0;
    std::string scenario;
};

// Returns false for an unknown argument or an option without its value, and options may then be
// half filled. An option given twice keeps its last value.
bool ReadOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--port" || arg == "--scenario") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (arg == "--scenario") {
                options.scenario = value;
                continue;
            }
            char* end = nullptr;
            const long port = std::strtol(value.c_str(), &end, 10);
            // The whole text must be a number: "8080x" stops at the x and is refused. The range is
            // checked on the long, before the cast to int could change it.
            if (*end != '\0' || port < 0 || port > 65535) return false;
            options.port = static_cast<int>(port);
        } else {
            return false;
        }
    }
    return true;
}

// SIGINT and SIGTERM stop the server; they are taken by a thread of their own.
void StopOnSignal(nxemulator::HttpServer& server, const sigset_t& signals) {
    std::thread([&server, signals] {
        int taken = 0;
        sigwait(&signals, &taken);
        server.Stop();
    }).detach();
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ReadOptions(argc, argv, options)) {
        std::cerr << kUsage;
        return 2;
    }
    nxtestkit::ServiceState state = nxemulator::InteractiveState();
    if (!options.scenario.empty()) {
        const nxtestkit::ScenarioLoad load =
            nxtestkit::model::LoadScenarioFileFor(options.scenario, nxtestkit::model::ScenarioUse::Service);
        if (!load.scenario) {
            std::cerr << "nxaccount-emulator: " << load.error << "\n";
            return 2;
        }
        state = load.scenario->service;
    }
    // Blocked before any thread starts, so that only the signal thread takes them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    nxemulator::Emulator emulator(state);
    nxemulator::HttpLimits limits;
    limits.body = nxemulator::kMaxBodyBytes;
    nxemulator::HttpServer server(limits);
    const int port = server.Listen(options.port);
    if (port <= 0) {
        std::cerr << "nxaccount-emulator: cannot listen on 127.0.0.1:" << options.port
                  << " (another program listens there, or it is not allowed)\n";
        return 1;
    }
    const std::unique_ptr<nxemulator::HttpService> service = nxemulator::EmulatorService(emulator, port);
    StopOnSignal(server, signals);
    std::cout << "nxaccount-emulator: http://127.0.0.1:" << port << "/ (not the real account service)\n"
              << "  point an application at it with NXTESTKIT_EMULATOR=127.0.0.1:" << port << std::endl;
    server.Run(*service);
    emulator.Stop();  // before the server goes, so that no handler of its waits any longer
    return 0;
}
