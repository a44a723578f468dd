// The report as text for people (one line a check, what to do below it)
// and as JSON for release scripts.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "doctor.h"

namespace nxdoctor {

const char* VerdictName(Verdict verdict) {
    switch (verdict) {
        case Verdict::kOk:
            return "ok";
        case Verdict::kWarning:
            return "warning";
        case Verdict::kProblem:
            return "problem";
    }
    // Every path returns a real string, because ReportText builds a std::string from the result
    // and must not get null.
    return "problem";
}

// An error outranks the findings and gives 2 even if one is a problem. Warnings alone, or no
// findings, give 0.
int ExitStatus(const Report& report) {
    if (!report.error.empty()) return 2;
    for (const Finding& finding : report.findings)
        if (finding.verdict == Verdict::kProblem) return 1;
    return 0;
}

namespace {

constexpr size_t kJsonNeeded = 64;

// Builds on ExitStatus so that word and status agree. Status 0 covers both "ok" and "warning", so
// only that case goes on to look for warnings.
const char* Outcome(const Report& report) {
    switch (ExitStatus(report)) {
        case 0:
            break;
        case 1:
            return "problem";
        default:
            return "not checked";
    }
    for (const Finding& finding : report.findings)
        if (finding.verdict == Verdict::kWarning) return "warning";
    return "ok";
}

}  // namespace

std::string ReportText(const Report& report) {
    std::string text = "nxaccount-doctor: " + (report.library.empty() ? report.path : report.library) + "\n";
    if (!report.error.empty()) text += "could not check: " + report.error + "\n";
    for (const Finding& finding : report.findings) {
        std::string verdict = VerdictName(finding.verdict);
        std::string check = finding.check;
        verdict.resize(9, ' ');
        check.resize(14, ' ');
        text += verdict + check + finding.detail + "\n";
        if (!finding.advice.empty()) text += std::string(23, ' ') + "-> " + finding.advice + "\n";
    }
    if (!report.error.empty()) return text;
    return text + "result: " + Outcome(report) + "\n";
}

std::string ReportJson(const Report& report) {
    nlohmann::ordered_json checks = nlohmann::ordered_json::array();
    for (const Finding& finding : report.findings) {
        checks.push_back({{"check", finding.check},
                          {"verdict", VerdictName(finding.verdict)},
                          {"detail", finding.detail},
                          {"advice", finding.advice}});
    }
    // The first of the libraries needed, however many a file names.
    const size_t listed = std::min(report.needed.size(), kJsonNeeded);
    const std::vector<std::string> needed(report.needed.begin(),
                                          report.needed.begin() + static_cast<long>(listed));
    nlohmann::ordered_json out = {{"path", report.path},       {"library", report.library},
                                  {"result", Outcome(report)}, {"status", ExitStatus(report)},
                                  {"needed", needed},          {"checks", checks}};
    if (listed < report.needed.size()) out["needed_left_off"] = report.needed.size() - listed;
    if (!report.error.empty()) out["error"] = report.error;
    // Paths need not be UTF-8: replace what is not, rather than fail.
    return out.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace nxdoctor
