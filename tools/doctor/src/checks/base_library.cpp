// "base-library": where the loader would find the base library for a
// program in the application folder (Windows), or through the library's
// RUNPATH and the system's folders (Linux).
#include "check.h"
#include "library_search.h"
#include "platform.h"

namespace nxdoctor::checks {
namespace fs = std::filesystem;

// Walks the places in the order SearchPlaces gives them and stops at the first file that settles
// the matter. Callers tell three results apart: an empty path means nothing was found, a path
// without info means a file that cannot be read, and a path with info means a readable one.
// Skipped files can accompany each of them.
BaseSearch SearchBaseLibrary(const Subject& subject) {
    const std::string& program = subject.options.program;
    // With no program named, the library's own folder stands in for the application's.
    const fs::path app = program.empty() ? subject.folder : fs::path(program).parent_path();
    BaseSearch search;
    for (const auto& [folder, why] : SearchPlaces(subject.library, subject.folder, app)) {
        // Noted before the look, so the list also holds the folders with no such file and ends
        // with the one where the search stopped.
        search.searched.push_back(folder.string());
        const fs::path candidate = FindIn(folder, subject.base_name, subject.windows);
        if (candidate.empty()) continue;
        std::string error;
        auto info = ReadBinaryFile(candidate.string(), error);
        // The Linux loader passes over a library of another class or
        // machine and searches on; Windows stops at the first.
        if (info && !subject.windows && info->machine != subject.library.machine) {
            search.skipped.push_back(candidate.string() + " (" + info->machine + ")");
            continue;
        }
        search.path = candidate;
        search.why = why;
        // An unreadable file ends the search as a readable one does, since its machine is unknown
        // and gives no ground for passing it over. The error is kept for CheckBaseLibrary to
        // report.
        if (!info) search.error = error;
        search.info = std::move(info);
        break;
    }
    return search;
}

namespace {

void ReportNotFound(const Subject& subject, const BaseSearch& search, Findings& findings) {
    std::string detail = "no " + subject.base_name + " in " + Join(search.searched);
    // Only a search for a non-Windows library fills this list, so a Windows report never carries
    // this part.
    if (!search.skipped.empty()) detail += "; only another architecture's: " + Join(search.skipped);
    if (subject.windows && WindowsSearchFolders().empty())
        detail += " (the users' system folders cannot be seen from here)";
    findings.Add(
        "base-library", Verdict::kProblem, detail,
        subject.windows
            ? "ship the vendor's " + subject.base_name +
                  " beside the program: without it Windows does not start the program (under Wine it "
                  "exits with status 53 and no message)"
            : "ship the vendor's " + subject.base_name +
                  " beside the library, where its RUNPATH ($ORIGIN) looks");
}

}  // namespace

// subject.base must be set before this runs: it is dereferenced without a test.
void CheckBaseLibrary(const Subject& subject, Findings& findings) {
    const BaseSearch& search = *subject.base;
    // The path is tested first because info is empty in both failures, and only the path tells "no
    // file" from "a file that cannot be read".
    if (search.path.empty()) {
        ReportNotFound(subject, search, findings);
    } else if (!search.info) {
        findings.Add("base-library", Verdict::kProblem,
                     search.path.string() + " (" + search.why + "): " + search.error,
                     "replace it with the vendor's " + subject.base_name);
    } else {
        std::string detail = search.path.string() + ", found in " + search.why;
        // Files passed over do not spoil this verdict. CheckArchitecture counts the same list as a
        // mismatch.
        if (!search.skipped.empty()) detail += " (passed over: " + Join(search.skipped) + ")";
        findings.Add("base-library", Verdict::kOk, detail);
    }
}

}  // namespace nxdoctor::checks
