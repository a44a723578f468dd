// "imports": the library needs the base library and, beyond it, only the
// system and a C runtime the users have; "runtime" when that runtime must
// be installed.
#include <regex>

#include "check.h"
#include "library_search.h"

namespace nxdoctor::checks {

namespace {

// The libraries needed besides the base library, by kind.
struct Needed {
    std::vector<std::string> others;  // neither the system nor a C runtime
    std::vector<std::string> sanitizers;
    std::string runtime;  // the Windows C runtime, in words
};

bool IsLinuxSystem(const std::string& file) {
    static const std::regex linux_system(
        "libc\\.so\\.6|libm\\.so\\.6|libstdc\\+\\+\\.so\\.6|libgcc_s\\.so\\.1|libpthread\\.so\\.0|"
        "libdl\\.so\\.2|librt\\.so\\.1|ld-linux[a-z0-9_.-]*\\.so\\.[0-9]+");
    return std::regex_match(file, linux_system);
}

bool IsSanitizer(const std::string& file) {
    static const std::regex sanitizer("lib(a|hwa|l|t|ub)san\\.so\\.[0-9]+");
    return std::regex_match(file, sanitizer);
}

// The system, and the C runtimes of MinGW-w64 (msvcrt, the rest linked
// statically) and of MSVC (/MD); `name` in lower case.
bool IsWindowsSystem(const std::string& name) {
    static const std::regex windows_system(
        "kernel32\\.dll|user32\\.dll|advapi32\\.dll|ws2_32\\.dll|ntdll\\.dll|api-ms-win-core-[a-z0-9-]+"
        "\\.dll");
    return std::regex_match(name, windows_system);
}

bool IsWindowsRuntime(const std::string& name) {
    static const std::regex windows_runtime(
        "msvcrt\\.dll|ucrtbase\\.dll|api-ms-win-crt-[a-z0-9-]+\\.dll|vcruntime140(_1)?\\.dll|"
        "msvcp140(_[a-z0-9_]+)?\\.dll");
    return std::regex_match(name, windows_runtime);
}

// The runtime a DLL of it names: the Universal C Runtime and MSVC's win
// over MinGW-w64's msvcrt.dll.
void NoteRuntime(const std::string& name, std::string& runtime) {
    if (name == "msvcrt.dll" && runtime.empty()) runtime = "MinGW-w64's msvcrt.dll";
    if (name == "ucrtbase.dll" || name.rfind("api-ms-win-crt-", 0) == 0) runtime = "the Universal C Runtime";
    if (name.rfind("vcruntime140", 0) == 0) runtime = "MSVC's runtime (vcruntime140.dll, /MD)";
}

Needed Classify(const Subject& subject) {
    Needed needed;
    for (const std::string& file : subject.library.needed) {
        const std::string name = Lower(file);
        if (IsBaseName(subject, file)) continue;
        if (!subject.windows) {
            if (IsSanitizer(file))
                needed.sanitizers.push_back(file);
            else if (!IsLinuxSystem(file))
                needed.others.push_back(file);
            continue;
        }
        if (IsWindowsSystem(name)) continue;
        if (IsWindowsRuntime(name)) {
            NoteRuntime(name, needed.runtime);
            continue;
        }
        needed.others.push_back(file);
    }
    return needed;
}

}  // namespace

void CheckImports(const Subject& subject, Findings& findings) {
    const std::vector<std::string>& all = subject.library.needed;
    const Needed needed = Classify(subject);
    std::string detail = all.empty() ? "needs no library at all" : Join(all);
    if (!needed.runtime.empty()) detail += "; C runtime: " + needed.runtime;
    if (subject.base_name.empty()) {
        findings.Add(
            "imports", Verdict::kProblem,
            all.empty() ? detail + ", not even the base library" : detail + "; no base library among them",
            "this library was not linked against qvscore_base: ship the library the build made");
    } else if (!needed.others.empty()) {
        findings.Add("imports", Verdict::kProblem,
                     detail + "; beyond the base library and the system: " + Join(needed.others),
                     subject.windows
                         ? "link the runtime statically (the mingw preset does) or ship those DLLs beside it"
                         : "ship a build that needs only the base library and the system");
    } else if (!needed.sanitizers.empty()) {
        findings.Add("imports", Verdict::kWarning,
                     detail + "; a sanitizer's runtime: " + Join(needed.sanitizers),
                     "this is a test build: ship a release build (the default preset)");
    } else {
        findings.Add("imports", Verdict::kOk, detail);
    }
    if (needed.runtime.find("vcruntime140") != std::string::npos) {
        findings.Add("runtime", Verdict::kWarning, "needs the Visual C++ Redistributable (vcruntime140.dll)",
                     "have the installer install the Visual C++ Redistributable, or ship its DLLs beside the "
                     "program");
    }
}

}  // namespace nxdoctor::checks
