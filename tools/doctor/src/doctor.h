// The checks of a folder an application ships, and what they found.
#ifndef NXDOCTOR_DOCTOR_H
#define NXDOCTOR_DOCTOR_H

#include <string>
#include <vector>

namespace nxdoctor {

enum class Verdict { kOk, kWarning, kProblem };

struct Finding {
    std::string check;  // a stable name, for scripts: "library", "exports", ...
    Verdict verdict = Verdict::kOk;
    std::string detail;  // what was found
    std::string advice;  // what to do; empty when nothing is to be done
};

struct Options {
    std::string path = ".";
    std::string program;  // --program: the application that loads the library
    bool allow_kit = false;
    bool load = false;
    bool json = false;
};

struct Report {
    std::string path;
    std::string library;              // the file examined, empty when none was found
    std::vector<std::string> needed;  // the libraries it needs, as its file names them
    std::vector<Finding> findings;
    std::string error;  // set when the folder could not be checked
};

Report Examine(const Options& options);

const char* VerdictName(Verdict verdict);

// 0 when nothing is a problem, 1 when something is, 2 when it could not check.
int ExitStatus(const Report& report);

std::string ReportText(const Report& report);
std::string ReportJson(const Report& report);

}  // namespace nxdoctor

#endif  // NXDOCTOR_DOCTOR_H
