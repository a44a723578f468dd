// "debug-info": the debug information the library names, checked first:
// its PDB (CodeView record) beside it, or the debug file of its link beside
// it, in .debug/ there or below /usr/lib/debug; else any inside it.
#include "check.h"
#include "library_search.h"

namespace nxdoctor::checks {
namespace fs = std::filesystem;

namespace {

// Adds exactly one finding. Having the right name is not enough for the PDB: its GUID and its age
// must both equal those recorded in the library.
void CheckPdb(const Subject& subject, const PdbReference& reference, Findings& findings) {
    // The path is the linking machine's, in its own form: its last part.
    const std::string& path = reference.path;
    // Both separators are searched because std::filesystem on Linux does not split at a backslash.
    // "C:\build\NxAccountSdk.pdb" gives "NxAccountSdk.pdb" on either system, and a path without a
    // separator is used whole.
    const size_t slash = path.find_last_of("/\\");
    const std::string pdb = slash == std::string::npos ? path : path.substr(slash + 1);
    const fs::path candidate = FindIn(subject.folder, pdb, true);
    if (candidate.empty()) {
        findings.Add("debug-info", Verdict::kWarning,
                     "the library names " + reference.path + ", which is not beside it",
                     "keep the .pdb of this build with the release (component DebugSymbols) to read crash "
                     "reports");
        return;
    }
    std::vector<uint8_t> bytes;
    std::string error;
    // The identity is read only when the bytes could be. A failure of either step leaves this
    // empty, with the reason taken from error below.
    const auto identity =
        ReadFileBytes(candidate.string(), bytes, error) ? ReadPdbIdentity(bytes, error) : std::nullopt;
    if (!identity) {
        findings.Add("debug-info", Verdict::kWarning, candidate.string() + " cannot be read: " + error,
                     "keep the .pdb of this build with the release (component DebugSymbols)");
    } else if (identity->guid != reference.guid || identity->age != reference.age) {
        findings.Add("debug-info", Verdict::kWarning,
                     candidate.string() + " belongs to another build (its GUID or age differs)",
                     "keep the .pdb made with this very library (component DebugSymbols)");
    } else {
        findings.Add("debug-info", Verdict::kOk, candidate.string() + " matches this build");
    }
}

// Tries the places in a fixed order, and the first readable file decides, matching or not. Each
// way out adds one finding.
void CheckDebugLink(const Subject& subject, const DebugLink& link, Findings& findings) {
    const std::string& name = link.file;
    const fs::path& folder = subject.folder;
    const fs::path absolute = fs::absolute(folder);
    // relative_path() drops the leading "/". Without that, operator/ would let the absolute path
    // replace "/usr/lib/debug" instead of extending it. A library in /opt/nx/lib is looked for in
    // /usr/lib/debug/opt/nx/lib.
    const std::vector<fs::path> candidates = {folder / name, folder / ".debug" / name,
                                              fs::path("/usr/lib/debug") / absolute.relative_path() / name};
    for (const fs::path& candidate : candidates) {
        std::vector<uint8_t> bytes;
        std::string error;
        std::error_code ec;
        // A missing or unreadable candidate is passed over without a finding, and its error text
        // is dropped. The error_code overload keeps is_regular_file from throwing.
        if (!fs::is_regular_file(candidate, ec) || !ReadFileBytes(candidate.string(), bytes, error)) continue;
        // The link holds a checksum of the debug file's contents, so the whole file is read and
        // summed to compare the two.
        if (DebugLinkCrc(bytes) == link.crc) {
            findings.Add("debug-info", Verdict::kOk, candidate.string() + " matches this build");
        } else {
            findings.Add("debug-info", Verdict::kWarning,
                         candidate.string() + " belongs to another build (its checksum differs)",
                         "keep the " + name + " made with this very library (component DebugSymbols)");
        }
        // Returns after a mismatch too: a matching file in a later place is not looked for once a
        // readable one was found.
        return;
    }
    findings.Add(
        "debug-info", Verdict::kWarning, "the library names " + name + ", which is not beside it",
        "keep " + name + " of this build with the release (component DebugSymbols) to read crash reports");
}

}  // namespace

// The branches run from the most specific evidence to the least, and exactly one adds a finding. A
// damaged record comes first, since what it refers to cannot be relied on. Sections inside the
// library count only when it names no outside file.
void CheckDebugInfo(const Subject& subject, Findings& findings) {
    const BinaryInfo& library = subject.library;
    if (!library.debug_record_damage.empty()) {
        findings.Add("debug-info", Verdict::kWarning, "the library's " + library.debug_record_damage,
                     "ship the library as the build made it: a crash report cannot be matched with its debug "
                     "information");
    } else if (library.pdb) {
        CheckPdb(subject, *library.pdb, findings);
    } else if (library.debug_link) {
        CheckDebugLink(subject, *library.debug_link, findings);
    } else if (library.has_debug_sections) {
        findings.Add("debug-info", Verdict::kOk, "inside the library itself");
    } else {
        findings.Add(
            "debug-info", Verdict::kWarning, "stripped, with no link to a debug file",
            "build with the project's presets, which keep the debug information in a file of its own");
    }
}

}  // namespace nxdoctor::checks
