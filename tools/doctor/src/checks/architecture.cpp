// "architecture": the library, the base library found, the program when it
// is named, and every base library passed over are of one architecture.
#include "check.h"

namespace nxdoctor::checks {
namespace fs = std::filesystem;

namespace {

// Only the advice text uses this, never the comparison. Any machine string other than "x86" and
// "arm" is called "64-bit", so a further 32-bit machine name has to be added here.
std::string Bits(const BinaryInfo& info) {
    return (info.machine == "x86" || info.machine == "arm") ? "32-bit" : "64-bit";
}

}  // namespace

// Everything is compared with the library's own machine string. The detail grows as files are
// looked at, so the one finding at the end names them all, whether they agree or not.
void CheckArchitecture(const Subject& subject, Findings& findings) {
    const BinaryInfo& library = subject.library;
    std::string detail = LibraryName(subject) + " " + library.machine;
    bool mismatch = false;
    // A base library that was not found, or was found but cannot be read, has no machine to
    // compare. It is left out here because CheckBaseLibrary reports it.
    if (subject.base && subject.base->info) {
        detail += ", " + subject.base->path.filename().string() + " " + subject.base->info->machine;
        mismatch = subject.base->info->machine != library.machine;
    }
    const std::string& program_path = subject.options.program;
    if (!program_path.empty()) {
        std::string error;
        const auto program = ReadBinaryFile(program_path, error);
        if (!program) {
            findings.Add("architecture", Verdict::kProblem, program_path + ": " + error,
                         "name the program's file");
            return;
        }
        detail += ", " + fs::path(program_path).filename().string() + " " + program->machine;
        mismatch = mismatch || program->machine != library.machine;
    }
    if (subject.base) {
        // SearchBaseLibrary skips a file only when its machine differs from the library's, so one
        // entry is enough for a mismatch, even when a matching base library was found further on.
        for (const std::string& skipped : subject.base->skipped) {
            detail += ", passed over " + skipped;
            mismatch = true;
        }
    }
    if (mismatch) {
        findings.Add(
            "architecture", Verdict::kProblem, detail,
            "ship every file of one architecture: the " + Bits(library) + " " + library.machine + " build");
    } else {
        findings.Add("architecture", Verdict::kOk, detail);
    }
}

}  // namespace nxdoctor::checks
