// "exports": the library exports exactly the names of the export list.
#include <algorithm>
#include <iterator>
#include <set>

#include "check.h"
#include "doctor_exports.h"

namespace nxdoctor::checks {

namespace {

// The std::string on the left makes this a comparison of text, not of pointers.
bool IsExpected(const std::string& name) {
    return std::any_of(std::begin(kExpectedExports), std::end(kExpectedExports),
                       [&](const char* expected) { return name == expected; });
}

}  // namespace

// Compares in both directions: listed names the library lacks, then exported names the list lacks.
// The set drops duplicates and sorts the extra names, while the missing ones keep the list's
// order.
void CheckExports(const Subject& subject, Findings& findings) {
    const std::set<std::string> actual(subject.library.exports.begin(), subject.library.exports.end());
    std::vector<std::string> missing;
    std::vector<std::string> extra;
    for (const char* name : kExpectedExports)
        if (!actual.count(name)) missing.push_back(name);
    for (const std::string& name : actual)
        if (!IsExpected(name)) extra.push_back(name);
    // Taken from the list itself, so the messages follow when a name is added to it or removed.
    const std::string count = std::to_string(std::size(kExpectedExports));
    // Missing names outrank extra ones: when there are both, only the missing ones are reported,
    // as a problem. Extra names alone are a warning.
    if (!missing.empty()) {
        findings.Add("exports", Verdict::kProblem, "missing from the exports: " + Join(missing),
                     "this is not a complete NxAccountSdk build: ship the library the build made");
    } else if (!extra.empty()) {
        findings.Add("exports", Verdict::kWarning, "the " + count + " names, and also: " + Join(extra),
                     "ship a library built from this project's export list");
    } else {
        findings.Add("exports", Verdict::kOk, "exactly the " + count + " names");
    }
}

}  // namespace nxdoctor::checks
