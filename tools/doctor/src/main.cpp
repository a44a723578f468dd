// nxaccount-doctor [PATH] [--program FILE] [--allow-kit] [--load] [--json]
// Checks the folder an application ships NxAccountSdk in (or the library
// file itself); exit status 0: no problem, 1: a problem, 2: not checked.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "doctor.h"
#include "platform.h"

namespace {

// Printed to stdout for --help, and to stderr after the reason when the arguments are refused.
const char kUsage[] =
    "usage: nxaccount-doctor [PATH] [--program FILE] [--allow-kit] [--load] [--json]\n"
    "  PATH           the folder an application ships the library in, or the library file\n"
    "                 (default: the current folder)\n"
    "  --program FILE the application that loads the library: its architecture, and on\n"
    "                 Windows its folder as the first place the base library is searched\n"
    "  --allow-kit    the test kit as the base library is no problem (a test folder)\n"
    "  --load         load the library in a child process and call GetServiceStatus\n"
    "  --json         the report as JSON\n"
    "exit status: 0 nothing is a problem, 1 something is, 2 it could not check\n";

// A script that asked for JSON reads the refusal of its arguments as JSON too.
int UsageError(const std::string& why, bool json) {
    // The text goes to stderr in both cases, so stdout carries the JSON report and nothing else.
    std::fprintf(stderr, "nxaccount-doctor: %s\n%s", why.c_str(), kUsage);
    if (json) {
        nxdoctor::Report report;
        report.error = why;
        const std::string out = nxdoctor::ReportJson(report);
        std::fwrite(out.data(), 1, out.size(), stdout);
    }
    return 2;
}

int Run(int argc, char** argv) {
    nxdoctor::Options options;
    bool json_asked = false;
    // This pass comes before the parsing because the bad argument may stand ahead of --json. With
    // "--bogus --json" the second loop stops at the first word, when options.json is still false.
    for (int i = 1; i < argc; ++i) json_asked = json_asked || std::strcmp(argv[i], "--json") == 0;
    bool path_given = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Taken before the other options, as this process is then the child: it loads the library
        // named next, and its exit status is that of LoadChildMain.
        if (arg == "--load-child" && i + 1 < argc) return nxdoctor::LoadChildMain(argv[i + 1]);
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--json") {
            options.json = true;
        } else if (arg == "--allow-kit") {
            options.allow_kit = true;
        } else if (arg == "--load") {
            options.load = true;
        } else if (arg == "--program" && i + 1 < argc) {
            // The increment consumes the value, so a file name starting with a dash is accepted
            // here and never parsed as an option.
            options.program = argv[++i];
        } else if (!path_given && (arg.empty() || arg[0] != '-')) {
            // Only the first plain argument becomes the path. A second one falls through to the
            // refusal. An empty argument counts as a path, and testing empty() first keeps arg[0]
            // meaningful.
            options.path = arg;
            path_given = true;
        } else {
            return UsageError((arg == "--program" ? "--program needs a FILE" : "unknown argument " + arg),
                              json_asked);
        }
    }
    const nxdoctor::Report report = nxdoctor::Examine(options);
    const std::string out = options.json ? nxdoctor::ReportJson(report) : nxdoctor::ReportText(report);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    return nxdoctor::ExitStatus(report);
}

}  // namespace

int main(int argc, char** argv) {
    // An exception, such as one from a file system call, must not end in a status that reads as a
    // verdict; it becomes 2, "could not check".
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "nxaccount-doctor: could not check: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "nxaccount-doctor: could not check\n");
    }
    return 2;
}
