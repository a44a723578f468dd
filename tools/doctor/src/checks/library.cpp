// "library": the file is a library, of a version, and the header the
// application was built against (shipped beside it, or this doctor's) says
// the same version.
#include <fstream>
#include <regex>

#include "NxAccountSdk.h"
#include "check.h"

namespace nxdoctor::checks {
namespace fs = std::filesystem;

namespace {

// The version macros of an NxAccountSdk.h, when the folder ships one (in an
// installed tree: ../include).
std::string HeaderVersionNear(const fs::path& folder, fs::path& header) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(folder, ec);
    for (const fs::path& candidate :
         {absolute / "NxAccountSdk.h", absolute.parent_path() / "include" / "NxAccountSdk.h"}) {
        std::ifstream in(candidate);
        std::string line;
        const std::regex macro("^#define NXACCOUNTSDK_VERSION_STRING \"([^\"]*)\"");
        std::smatch match;
        while (in && std::getline(in, line)) {
            if (std::regex_search(line, match, macro)) {
                header = candidate;
                return match[1];
            }
        }
    }
    return std::string();
}

// The file name carries the whole version, the SONAME its major.
std::string ElfVersion(const Subject& subject) {
    const std::regex numbered("\\.so\\.([0-9]+(\\.[0-9]+)*)$");
    std::smatch match;
    // A link such as libNxAccountSdk.so.1 names the file the version is in.
    std::error_code ec;
    const fs::path real = fs::canonical(subject.library_path, ec);
    const std::string name = (ec ? subject.library_path : real).filename().string();
    std::string version;
    if (std::regex_search(name, match, numbered)) version = match[1];
    const std::string& soname = subject.library.soname;
    if (soname.rfind("libNxAccountSdk.so.", 0) == 0) {
        const std::string major = soname.substr(19);
        if (version.empty() || version.rfind(major, 0) != 0) version = major;
    }
    return version;
}

// "1.0.0", or empty when the file says none.
std::string VersionOf(const Subject& subject) {
    if (!subject.windows) return ElfVersion(subject);
    if (!subject.library.file_version) return std::string();
    const auto& v = *subject.library.file_version;
    return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]);
}

std::string Description(const Subject& subject, const std::string& version) {
    const BinaryInfo& library = subject.library;
    std::string detail = LibraryName(subject) + ": " + (subject.windows ? "PE " : "ELF ") + library.machine +
                         (library.is_library ? " library" : " file, not a library");
    if (!library.soname.empty()) detail += ", SONAME " + library.soname;
    return detail + ", version " + (version.empty() ? std::string("unknown") : version);
}

// "1" (a SONAME's) agrees with "1.0.0", not with "10.0.0".
bool Agrees(const std::string& expected, const std::string& version) {
    return expected.compare(0, version.size(), version) == 0 &&
           (expected.size() == version.size() || expected[version.size()] == '.');
}

}  // namespace

void CheckLibrary(const Subject& subject, Findings& findings) {
    const std::string version = VersionOf(subject);
    const std::string detail = Description(subject, version);
    if (!subject.library.is_library) {
        findings.Add("library", Verdict::kProblem, detail,
                     "point the doctor at the NxAccountSdk library itself");
        return;
    }
    if (version.empty()) {
        findings.Add("library", Verdict::kWarning, detail + " (no version resource or numbered name)",
                     "ship the library as the build made it, with its version");
        return;
    }
    fs::path header;
    const std::string shipped = HeaderVersionNear(subject.folder, header);
    const std::string expected = shipped.empty() ? NXACCOUNTSDK_VERSION_STRING : shipped;
    const std::string source =
        shipped.empty() ? std::string("this doctor's header") : header.lexically_normal().string();
    if (!Agrees(expected, version)) {
        findings.Add("library", Verdict::kWarning, detail + "; " + source + " says " + expected,
                     "build the application against the header of the library it ships");
        return;
    }
    findings.Add("library", Verdict::kOk, detail + "; " + source + " says " + expected);
}

}  // namespace nxdoctor::checks
