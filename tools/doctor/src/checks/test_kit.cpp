// "test-kit": the base library found is the vendor's, not the test kit,
// which simulates the account service.
#include "check.h"

namespace nxdoctor::checks {

void CheckTestKit(const Subject& subject, Findings& findings) {
    const std::filesystem::path& base = subject.base->path;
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
