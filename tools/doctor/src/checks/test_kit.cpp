// "test-kit": the base library found is the vendor's, not the test kit,
// which simulates the account service, nor the recorder.
#include "check.h"

namespace nxdoctor::checks {

void CheckTestKit(const Subject& subject, Findings& findings) {
    const std::filesystem::path& base = subject.base->path;
    // The recorder forwards to the real base library, but writes what passes
    // into a file: never for a user's machine, whatever --allow-kit says.
    if (subject.base->info->recorder_mark.rfind(kRecorderMarkText, 0) == 0) {
        findings.Add("test-kit", Verdict::kProblem,
                     base.string() +
                         " is the recorder: every user's requests and broadcasts would be written to a file",
                     "replace it with the vendor's " + subject.base_name);
        return;
    }
    if (subject.base->info->kit_mark.rfind(kKitMarkText, 0) != 0) {
        findings.Add("test-kit", Verdict::kOk, base.filename().string() + " is not the test kit");
        return;
    }
    if (subject.options.allow_kit) {
        findings.Add("test-kit", Verdict::kOk,
                     base.filename().string() + " is the test kit (allowed by --allow-kit)");
        return;
    }
    findings.Add(
        "test-kit", Verdict::kProblem,
        base.string() + " is the test kit: every user would sign in against a simulated service",
        "replace it with the vendor's " + subject.base_name + " (or pass --allow-kit for a test folder)");
}

}  // namespace nxdoctor::checks
