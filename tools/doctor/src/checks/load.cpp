// "load" (--load): a child process loads the library and calls
// GetServiceStatus; a failure is explained by what the checks before it
// found that the loader refuses.
#include <map>
#include <sstream>

#include "check.h"
#include "platform.h"

namespace nxdoctor::checks {

namespace {

// Serves both as the limit given to RunSelf and as the number in the timeout message, so the two
// cannot drift apart.
constexpr int kLoadTimeoutSeconds = 30;

// The child's "nxdoctor.key=value" lines, each value cut to two lines' length.
std::map<std::string, std::string> ChildValues(const std::string& output) {
    // When a key comes twice, the later line replaces the earlier one.
    std::map<std::string, std::string> values;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        // Lines ending in "\r\n" keep their "\r" after getline. Left in place, it would make a
        // status of "0" compare unequal to "0".
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The first "=" splits the line, so a value may contain more of them. In
        // "nxdoctor.status=0" it is at 15: the key is the 6 characters from 9 on, "status", and
        // the value is "0". Lines without the prefix are ignored, so the library's own output does
        // no harm here.
        const size_t equals = line.find('=');
        if (line.rfind("nxdoctor.", 0) == 0 && equals != std::string::npos)
            values[line.substr(9, equals - 9)] = line.substr(equals + 1, kListedItemBytes * 2);
    }
    return values;
}

// What the checks before found that the loader would fail on; empty when
// they found nothing.
std::string StaticCause(const Subject& subject, const Findings& findings) {
    // Damage comes before the table, since a file the reader refused explains a failed load by
    // itself.
    if (!subject.damage.empty()) return "the file is damaged: " + subject.damage;
    static const std::pair<const char*, const char*> kCauses[] = {
        {"library", "it is not a library"},
        {"architecture", "its files are of different architectures"},
        {"base-library", "the base library is missing or unreadable"},
        {"base-names", "the base library lacks names it imports"},
        {"exports", "it lacks some of the library's exports"},
        {"imports", "it needs a library beyond the base library and the system"}};
    // The outer loop runs over the causes, so the table's order sets the priority, not the order
    // of the findings. With problems in both "imports" and "architecture", the architecture is
    // named. Warnings are never taken as a cause.
    for (const auto& [check, cause] : kCauses) {
        for (const Finding& finding : findings.list())
            if (finding.check == check && finding.verdict == Verdict::kProblem) return cause;
    }
    return std::string();
}

// The map is not const because operator[] inserts an empty string for a key that is absent, so a
// child that sent no text still gives a message.
void ReportStatus(std::map<std::string, std::string>& values, Findings& findings) {
    const std::string text = "GetServiceStatus returned " + values["status"] + ": " + values["text"];
    if (values["status"] == "0")
        findings.Add("load", Verdict::kOk, text);
    else
        findings.Add("load", Verdict::kWarning, text, "the account service is not ready on this machine");
}

}  // namespace

// Must run after the other checks, because their findings are read to explain a failure. The
// library is loaded in a child process, so a crash or a hang there becomes a finding and does not
// end the doctor.
void CheckLoad(const Subject& subject, Findings& findings) {
    const ChildResult child = RunSelf(
        {"--load-child", std::filesystem::absolute(subject.library_path).string()}, kLoadTimeoutSeconds);
    if (!child.started) {
        findings.Add("load", Verdict::kProblem, "could not start a process to load the library", "");
        return;
    }
    std::map<std::string, std::string> values = ChildValues(child.output);
    // Worked out whatever the child did, but used only in the failure branches. When
    // GetServiceStatus returned, ReportStatus gives the result alone.
    const std::string cause = StaticCause(subject, findings);
    const std::string because = cause.empty() ? std::string() : "; " + cause;
    const std::string advice = cause.empty()
                                   ? "the loader's words say why; the checks above found nothing it refuses"
                                   : "fix the problem above: the loader refuses the library while it remains";
    // Tested first: a child that ran out of time may have sent no status, and would otherwise be
    // reported as a process that ended early. Next comes an error the child reported itself, then
    // an end with neither error nor status.
    if (child.timed_out) {
        findings.Add(
            "load", Verdict::kProblem,
            "GetServiceStatus did not return within " + std::to_string(kLoadTimeoutSeconds) + " s" + because,
            cause.empty() ? "check that the account service runs on this machine" : advice);
    } else if (values.count("load-error")) {
        findings.Add("load", Verdict::kProblem,
                     "the library cannot be loaded: " + values["load-error"] + because, advice);
    } else if (!values.count("status")) {
        findings.Add(
            "load", Verdict::kProblem,
            "the process loading the library " + child.ending + " before GetServiceStatus returned" + because,
            advice);
    } else {
        ReportStatus(values, findings);
    }
}

}  // namespace nxdoctor::checks
