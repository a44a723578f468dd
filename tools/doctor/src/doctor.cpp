// The checks, in the order a loader meets the problems: the library, what it
// imports, the base library the loader would give it, and whether that one
// serves it; then architecture, debug information and, when asked, a load.
#include "doctor.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#if defined(__GNUC__)
#include <cxxabi.h>
#endif

#include "NxAccountSdk.h"
#include "binary_info.h"
#include "doctor_exports.h"
#include "library_search.h"
#include "platform.h"

namespace nxdoctor {
namespace fs = std::filesystem;

namespace {

constexpr int kLoadTimeoutSeconds = 30;
const char* const kHeaderVersion = NXACCOUNTSDK_VERSION_STRING;

// A list in the report: its first items, each cut to a line's length, then
// how many more there are; a file naming thousands keeps its report short.
constexpr size_t kListedItems = 16;
constexpr size_t kListedItemBytes = 200;

std::string Join(const std::vector<std::string>& items, const char* separator = ", ") {
    std::string text;
    for (size_t i = 0; i < items.size() && i < kListedItems; ++i) {
        if (i > 0) text += separator;
        text += items[i].size() <= kListedItemBytes ? items[i] : items[i].substr(0, kListedItemBytes) + "...";
    }
    if (items.size() > kListedItems) text += " ... " + std::to_string(items.size() - kListedItems) + " more";
    return text;
}

std::string Bits(const BinaryInfo& info) {
    return (info.machine == "x86" || info.machine == "arm") ? "32-bit" : "64-bit";
}

// Which C++ compiler family spelt a mangled name.
enum class Mangling { kNone, kGnu, kMsvc };

Mangling ManglingOf(const std::vector<std::string>& names) {
    size_t gnu = 0;
    size_t msvc = 0;
    for (const std::string& name : names) {
        if (name.rfind("_Z", 0) == 0) ++gnu;
        if (name.rfind("?", 0) == 0) ++msvc;
    }
    if (gnu == 0 && msvc == 0) return Mangling::kNone;
    return gnu >= msvc ? Mangling::kGnu : Mangling::kMsvc;
}

// "GetClientId(char*, int) (_Z11GetClientIdPci)" for a name this compiler
// can read, the name as it is otherwise.
std::string Demangled(const std::string& name) {
#if defined(__GNUC__)
    int status = 0;
    char* text = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    if (status != 0 || !text) return name;
    std::string readable = std::string(text) + " (" + name + ")";
    std::free(text);
    return readable;
#else
    return name;
#endif
}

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

class Doctor {
public:
    explicit Doctor(const Options& options) : options_(options) {}

    Report Run() {
        report_.path = options_.path;
        std::error_code ec;
        const fs::path path(options_.path);
        if (fs::is_directory(path, ec)) {
            folder_ = path;
            library_path_ = FindLibrary(path);
            if (library_path_.empty())
                return Fail("no NxAccountSdk.dll or libNxAccountSdk.so.* in " + path.string());
        } else if (fs::is_regular_file(path, ec)) {
            library_path_ = path;
            folder_ = path.has_parent_path() ? path.parent_path() : fs::path(".");
        } else {
            return Fail(options_.path + " is neither a folder nor a file");
        }
        report_.library = library_path_.string();
        std::string error;
        const auto library = ReadBinaryFile(library_path_.string(), error);
        if (!library) {
            // Asked to, the doctor lets the loader try it too: its words
            // beside the reason the file was refused.
            damage_ = error;
            if (options_.load) CheckLoad();
            return Fail(library_path_.string() + ": " + error);
        }
        library_ = *library;
        report_.needed = library_.needed;
        windows_ = library_.format == Format::kPe;

        CheckLibrary();
        CheckExports();
        CheckImports();
        if (FindBaseLibrary()) {
            CheckKit();
            CheckBaseNames();
        }
        CheckArchitecture();
        CheckDebugInformation();
        if (options_.load) CheckLoad();
        return report_;
    }

private:
    Report Fail(const std::string& why) {
        report_.error = why;
        return report_;
    }

    void Add(const char* check, Verdict verdict, std::string detail, std::string advice = std::string()) {
        report_.findings.push_back({check, verdict, std::move(detail), std::move(advice)});
    }

    std::string LibraryName() const { return library_path_.filename().string(); }

    void CheckLibrary() {
        std::string version;
        if (windows_ && library_.file_version) {
            const auto& v = *library_.file_version;
            version = std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]);
        } else if (!windows_) {
            // The file name carries the whole version, the SONAME its major.
            const std::regex numbered("\\.so\\.([0-9]+(\\.[0-9]+)*)$");
            std::smatch match;
            // A link such as libNxAccountSdk.so.1 names the file the version is in.
            std::error_code ec;
            const fs::path real = fs::canonical(library_path_, ec);
            const std::string name = (ec ? library_path_ : real).filename().string();
            if (std::regex_search(name, match, numbered)) version = match[1];
            if (library_.soname.rfind("libNxAccountSdk.so.", 0) == 0) {
                const std::string major = library_.soname.substr(19);
                if (version.empty() || version.rfind(major, 0) != 0) version = major;
            }
        }
        std::string detail = LibraryName() + ": " + (windows_ ? "PE " : "ELF ") + library_.machine +
                             (library_.is_library ? " library" : " file, not a library");
        if (!library_.soname.empty()) detail += ", SONAME " + library_.soname;
        detail += ", version " + (version.empty() ? std::string("unknown") : version);
        if (!library_.is_library) {
            Add("library", Verdict::kProblem, detail, "point the doctor at the NxAccountSdk library itself");
            return;
        }
        if (version.empty()) {
            Add("library", Verdict::kWarning, detail + " (no version resource or numbered name)",
                "ship the library as the build made it, with its version");
            return;
        }
        fs::path header;
        const std::string shipped = HeaderVersionNear(folder_, header);
        const std::string expected = shipped.empty() ? kHeaderVersion : shipped;
        const std::string source =
            shipped.empty() ? std::string("this doctor's header") : header.lexically_normal().string();
        // "1" (a SONAME's) agrees with "1.0.0", not with "10.0.0".
        const bool agrees = expected.compare(0, version.size(), version) == 0 &&
                            (expected.size() == version.size() || expected[version.size()] == '.');
        if (!agrees) {
            Add("library", Verdict::kWarning, detail + "; " + source + " says " + expected,
                "build the application against the header of the library it ships");
            return;
        }
        Add("library", Verdict::kOk, detail + "; " + source + " says " + expected);
    }

    void CheckExports() {
        std::set<std::string> actual(library_.exports.begin(), library_.exports.end());
        std::vector<std::string> missing;
        std::vector<std::string> extra;
        for (const char* name : kExpectedExports)
            if (!actual.count(name)) missing.push_back(name);
        for (const std::string& name : actual) {
            if (std::none_of(std::begin(kExpectedExports), std::end(kExpectedExports),
                             [&](const char* e) { return name == e; }))
                extra.push_back(name);
        }
        const std::string count = std::to_string(std::size(kExpectedExports));
        if (!missing.empty()) {
            Add("exports", Verdict::kProblem, "missing from the exports: " + Join(missing),
                "this is not a complete NxAccountSdk build: ship the library the build made");
        } else if (!extra.empty()) {
            Add("exports", Verdict::kWarning, "the " + count + " names, and also: " + Join(extra),
                "ship a library built from this project's export list");
        } else {
            Add("exports", Verdict::kOk, "exactly the " + count + " names");
        }
    }

    bool IsBaseName(const std::string& file) const {
        const std::string name = Lower(file);
        return windows_ ? name == "qvscore_base.dll" : name.rfind("libqvscore_base.so", 0) == 0;
    }

    void CheckImports() {
        // The system, and the C runtimes of MinGW-w64 (msvcrt, the rest
        // linked statically) and of MSVC (/MD).
        static const std::regex windows_system(
            "kernel32\\.dll|user32\\.dll|advapi32\\.dll|ws2_32\\.dll|ntdll\\.dll|api-ms-win-core-[a-z0-9-]+"
            "\\.dll");
        static const std::regex windows_runtime(
            "msvcrt\\.dll|ucrtbase\\.dll|api-ms-win-crt-[a-z0-9-]+\\.dll|vcruntime140(_1)?\\.dll|"
            "msvcp140(_[a-z0-9_]+)?\\.dll");
        static const std::regex linux_system(
            "libc\\.so\\.6|libm\\.so\\.6|libstdc\\+\\+\\.so\\.6|libgcc_s\\.so\\.1|libpthread\\.so\\.0|"
            "libdl\\.so\\.2|librt\\.so\\.1|ld-linux[a-z0-9_.-]*\\.so\\.[0-9]+");
        static const std::regex sanitizer("lib(a|hwa|l|t|ub)san\\.so\\.[0-9]+");
        std::vector<std::string> others;
        std::vector<std::string> sanitizers;
        std::string runtime;
        for (const std::string& file : library_.needed) {
            const std::string name = Lower(file);
            if (IsBaseName(file)) {
                base_name_ = file;
                continue;
            }
            if (!windows_) {
                if (std::regex_match(file, sanitizer))
                    sanitizers.push_back(file);
                else if (!std::regex_match(file, linux_system))
                    others.push_back(file);
                continue;
            }
            if (std::regex_match(name, windows_system)) continue;
            if (std::regex_match(name, windows_runtime)) {
                if (name == "msvcrt.dll" && runtime.empty()) runtime = "MinGW-w64's msvcrt.dll";
                if (name == "ucrtbase.dll" || name.rfind("api-ms-win-crt-", 0) == 0)
                    runtime = "the Universal C Runtime";
                if (name.rfind("vcruntime140", 0) == 0) runtime = "MSVC's runtime (vcruntime140.dll, /MD)";
                continue;
            }
            others.push_back(file);
        }
        std::string detail = library_.needed.empty() ? "needs no library at all" : Join(library_.needed);
        if (!runtime.empty()) detail += "; C runtime: " + runtime;
        if (base_name_.empty()) {
            Add("imports", Verdict::kProblem,
                library_.needed.empty() ? detail + ", not even the base library"
                                        : detail + "; no base library among them",
                "this library was not linked against qvscore_base: ship the library the build made");
        } else if (!others.empty()) {
            Add("imports", Verdict::kProblem,
                detail + "; beyond the base library and the system: " + Join(others),
                windows_ ? "link the runtime statically (the mingw preset does) or ship those DLLs beside it"
                         : "ship a build that needs only the base library and the system");
        } else if (!sanitizers.empty()) {
            Add("imports", Verdict::kWarning, detail + "; a sanitizer's runtime: " + Join(sanitizers),
                "this is a test build: ship a release build (the default preset)");
        } else {
            Add("imports", Verdict::kOk, detail);
        }
        if (runtime.find("vcruntime140") != std::string::npos) {
            Add("runtime", Verdict::kWarning, "needs the Visual C++ Redistributable (vcruntime140.dll)",
                "have the installer install the Visual C++ Redistributable, or ship its DLLs beside the "
                "program");
        }
    }

    // Where the loader would find the base library for a program in the
    // application folder (Windows), or through the library's RUNPATH and
    // the system's folders (Linux).
    bool FindBaseLibrary() {
        if (base_name_.empty()) return false;
        const fs::path app = options_.program.empty() ? folder_ : fs::path(options_.program).parent_path();
        std::vector<std::string> searched;
        for (const auto& [folder, why] : SearchPlaces(library_, folder_, app)) {
            searched.push_back(folder.string());
            const fs::path candidate = FindIn(folder, base_name_, windows_);
            if (candidate.empty()) continue;
            std::string error;
            const auto info = ReadBinaryFile(candidate.string(), error);
            if (!info) {
                Add("base-library", Verdict::kProblem, candidate.string() + " (" + why + "): " + error,
                    "replace it with the vendor's " + base_name_);
                return false;
            }
            // The Linux loader passes over a library of another class or
            // machine and searches on; Windows stops at the first.
            if (!windows_ && info->machine != library_.machine) {
                skipped_.push_back(candidate.string() + " (" + info->machine + ")");
                continue;
            }
            base_path_ = candidate;
            base_ = *info;
            std::string detail = candidate.string() + ", found in " + why;
            if (!skipped_.empty()) detail += " (passed over: " + Join(skipped_) + ")";
            Add("base-library", Verdict::kOk, detail);
            return true;
        }
        std::string detail = "no " + base_name_ + " in " + Join(searched);
        if (!skipped_.empty()) detail += "; only another architecture's: " + Join(skipped_);
        if (windows_ && WindowsSearchFolders().empty())
            detail += " (the users' system folders cannot be seen from here)";
        Add("base-library", Verdict::kProblem, detail,
            windows_
                ? "ship the vendor's " + base_name_ +
                      " beside the program: without it Windows does not start the program (under Wine it "
                      "exits with status 53 and no message)"
                : "ship the vendor's " + base_name_ +
                      " beside the library, where its RUNPATH ($ORIGIN) looks");
        return false;
    }

    void CheckKit() {
        if (base_.kit_mark.rfind(kKitMarkText, 0) != 0) {
            Add("test-kit", Verdict::kOk, base_path_.filename().string() + " is not the test kit");
            return;
        }
        if (options_.allow_kit) {
            Add("test-kit", Verdict::kOk,
                base_path_.filename().string() + " is the test kit (allowed by --allow-kit)");
            return;
        }
        Add("test-kit", Verdict::kProblem,
            base_path_.string() + " is the test kit: every user would sign in against a simulated service",
            "replace it with the vendor's " + base_name_ + " (or pass --allow-kit for a test folder)");
    }

    // The names the library takes from the base library.
    std::vector<std::string> NamesFromBase() const {
        if (windows_) {
            for (const ImportedLibrary& dll : library_.imports)
                if (IsBaseName(dll.file)) return dll.names;
            return {};
        }
        const std::set<std::string> elsewhere = NamesOfOtherLibraries(library_, folder_, base_name_);
        std::vector<std::string> names;
        for (const std::string& name : library_.unversioned)
            if (!elsewhere.count(name)) names.push_back(name);
        for (const ImportedLibrary& needed : library_.imports)
            if (IsBaseName(needed.file)) names.insert(names.end(), needed.names.begin(), needed.names.end());
        return names;
    }

    void CheckBaseNames() {
        const std::vector<std::string> wanted = NamesFromBase();
        const std::set<std::string> offered(base_.exports.begin(), base_.exports.end());
        std::vector<std::string> missing;
        for (const std::string& name : wanted)
            if (!offered.count(name)) missing.push_back(name);
        const std::string base = base_path_.filename().string();
        if (missing.empty()) {
            Add("base-names", Verdict::kOk,
                base + " offers all " + std::to_string(wanted.size()) + " names the library imports");
            return;
        }
        const Mangling ours = ManglingOf(wanted);
        const Mangling theirs = ManglingOf(base_.exports);
        if (ours != Mangling::kNone && theirs != Mangling::kNone && ours != theirs) {
            const bool base_is_msvc = theirs == Mangling::kMsvc;
            Add("base-names", Verdict::kProblem,
                base + " spells its C++ names as " + (base_is_msvc ? "MSVC" : "GCC") +
                    " does, the library as " + (base_is_msvc ? "GCC (MinGW-w64)" : "MSVC") +
                    " does: none of the " + std::to_string(missing.size()) + " missing names can be found",
                std::string("built with another compiler: use the build that matches it (the ") +
                    (base_is_msvc ? "msvc" : "mingw") + " preset)");
            return;
        }
        std::vector<std::string> readable = missing;
        for (size_t i = 0; i < readable.size() && i < kListedItems; ++i) readable[i] = Demangled(missing[i]);
        Add("base-names", Verdict::kProblem, base + " lacks " + Join(readable, "; "),
            "ship the vendor's " + base_name_ + " of the version this library was built against");
    }

    void CheckArchitecture() {
        std::string detail = LibraryName() + " " + library_.machine;
        bool mismatch = false;
        if (!base_path_.empty()) {
            detail += ", " + base_path_.filename().string() + " " + base_.machine;
            mismatch = base_.machine != library_.machine;
        }
        if (!options_.program.empty()) {
            std::string error;
            const auto program = ReadBinaryFile(options_.program, error);
            if (!program) {
                Add("architecture", Verdict::kProblem, options_.program + ": " + error,
                    "name the program's file");
                return;
            }
            detail += ", " + fs::path(options_.program).filename().string() + " " + program->machine;
            mismatch = mismatch || program->machine != library_.machine;
        }
        for (const std::string& skipped : skipped_) {
            detail += ", passed over " + skipped;
            mismatch = true;
        }
        if (mismatch) {
            Add("architecture", Verdict::kProblem, detail,
                "ship every file of one architecture: the " + Bits(library_) + " " + library_.machine +
                    " build");
        } else {
            Add("architecture", Verdict::kOk, detail);
        }
    }

    // The debug information the library names, checked first: its PDB
    // (CodeView record) beside it, or the debug file of its link beside it,
    // in .debug/ there or below /usr/lib/debug; else any inside it.
    void CheckDebugInformation() {
        if (!library_.debug_record_damage.empty()) {
            Add("debug-info", Verdict::kWarning, "the library's " + library_.debug_record_damage,
                "ship the library as the build made it: a crash report cannot be matched with its debug "
                "information");
            return;
        }
        if (library_.pdb) {
            // The path is the linking machine's, in its own form: its last part.
            const std::string& path = library_.pdb->path;
            const size_t slash = path.find_last_of("/\\");
            const std::string pdb = slash == std::string::npos ? path : path.substr(slash + 1);
            const fs::path candidate = FindIn(folder_, pdb, true);
            if (candidate.empty()) {
                Add("debug-info", Verdict::kWarning,
                    "the library names " + library_.pdb->path + ", which is not beside it",
                    "keep the .pdb of this build with the release (component DebugSymbols) to read crash "
                    "reports");
                return;
            }
            std::vector<uint8_t> bytes;
            std::string error;
            const auto identity = ReadFileBytes(candidate.string(), bytes, error)
                                      ? ReadPdbIdentity(bytes, error)
                                      : std::nullopt;
            if (!identity) {
                Add("debug-info", Verdict::kWarning, candidate.string() + " cannot be read: " + error,
                    "keep the .pdb of this build with the release (component DebugSymbols)");
            } else if (identity->guid != library_.pdb->guid || identity->age != library_.pdb->age) {
                Add("debug-info", Verdict::kWarning,
                    candidate.string() + " belongs to another build (its GUID or age differs)",
                    "keep the .pdb made with this very library (component DebugSymbols)");
            } else {
                Add("debug-info", Verdict::kOk, candidate.string() + " matches this build");
            }
            return;
        }
        if (library_.debug_link) {
            const std::string& name = library_.debug_link->file;
            const fs::path absolute = fs::absolute(folder_);
            const std::vector<fs::path> candidates = {
                folder_ / name, folder_ / ".debug" / name,
                fs::path("/usr/lib/debug") / absolute.relative_path() / name};
            for (const fs::path& candidate : candidates) {
                std::vector<uint8_t> bytes;
                std::string error;
                std::error_code ec;
                if (!fs::is_regular_file(candidate, ec) || !ReadFileBytes(candidate.string(), bytes, error))
                    continue;
                if (DebugLinkCrc(bytes) == library_.debug_link->crc) {
                    Add("debug-info", Verdict::kOk, candidate.string() + " matches this build");
                } else {
                    Add("debug-info", Verdict::kWarning,
                        candidate.string() + " belongs to another build (its checksum differs)",
                        "keep the " + name + " made with this very library (component DebugSymbols)");
                }
                return;
            }
            Add("debug-info", Verdict::kWarning, "the library names " + name + ", which is not beside it",
                "keep " + name +
                    " of this build with the release (component DebugSymbols) to read crash reports");
            return;
        }
        if (library_.has_debug_sections) {
            Add("debug-info", Verdict::kOk, "inside the library itself");
            return;
        }
        Add("debug-info", Verdict::kWarning, "stripped, with no link to a debug file",
            "build with the project's presets, which keep the debug information in a file of its own");
    }

    // What the static checks found that the loader would fail on, for the
    // explanation of a failed load; empty when they found nothing.
    std::string StaticCause() const {
        if (!damage_.empty()) return "the file is damaged: " + damage_;
        static const std::pair<const char*, const char*> kCauses[] = {
            {"library", "it is not a library"},
            {"architecture", "its files are of different architectures"},
            {"base-library", "the base library is missing or unreadable"},
            {"base-names", "the base library lacks names it imports"},
            {"exports", "it lacks some of the library's exports"},
            {"imports", "it needs a library beyond the base library and the system"}};
        for (const auto& [check, cause] : kCauses) {
            for (const Finding& finding : report_.findings)
                if (finding.check == check && finding.verdict == Verdict::kProblem) return cause;
        }
        return std::string();
    }

    void CheckLoad() {
        const ChildResult child =
            RunSelf({"--load-child", fs::absolute(library_path_).string()}, kLoadTimeoutSeconds);
        if (!child.started) {
            Add("load", Verdict::kProblem, "could not start a process to load the library", "");
            return;
        }
        std::map<std::string, std::string> values;
        std::istringstream lines(child.output);
        std::string line;
        while (std::getline(lines, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const size_t equals = line.find('=');
            if (line.rfind("nxdoctor.", 0) == 0 && equals != std::string::npos)
                values[line.substr(9, equals - 9)] = line.substr(equals + 1, kListedItemBytes * 2);
        }
        const std::string cause = StaticCause();
        const std::string because = cause.empty() ? std::string() : "; " + cause;
        const std::string advice =
            cause.empty() ? "the loader's words say why; the checks above found nothing it refuses"
                          : "fix the problem above: the loader refuses the library while it remains";
        if (child.timed_out) {
            Add("load", Verdict::kProblem,
                "GetServiceStatus did not return within " + std::to_string(kLoadTimeoutSeconds) + " s" +
                    because,
                cause.empty() ? "check that the account service runs on this machine" : advice);
        } else if (values.count("load-error")) {
            Add("load", Verdict::kProblem, "the library cannot be loaded: " + values["load-error"] + because,
                advice);
        } else if (!values.count("status")) {
            Add("load", Verdict::kProblem,
                "the process loading the library " + child.ending + " before GetServiceStatus returned" +
                    because,
                advice);
        } else {
            const std::string text = "GetServiceStatus returned " + values["status"] + ": " + values["text"];
            if (values["status"] == "0")
                Add("load", Verdict::kOk, text);
            else
                Add("load", Verdict::kWarning, text, "the account service is not ready on this machine");
        }
    }

    const Options& options_;
    Report report_;
    fs::path folder_;
    fs::path library_path_;
    BinaryInfo library_;
    bool windows_ = false;
    std::string base_name_;
    fs::path base_path_;
    BinaryInfo base_;
    std::vector<std::string> skipped_;
    std::string damage_;  // why the reader refused the library
};

}  // namespace

Report Examine(const Options& options) { return Doctor(options).Run(); }

}  // namespace nxdoctor
