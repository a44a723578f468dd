// "base-names": the base library found offers every name the library
// imports from it, spelt as the library's compiler spells them.
#include <cstdlib>
#include <set>

#if defined(__GNUC__)
#include <cxxabi.h>
#endif

#include "check.h"
#include "library_search.h"

namespace nxdoctor::checks {

namespace {

// Which C++ compiler family spelt a mangled name.
enum class Mangling { kNone, kGnu, kMsvc };

// Decides by majority, from the prefixes "_Z" (GCC's and Clang's mangling) and "?" (MSVC's). Plain
// C names have neither and are not counted, so a list of them alone gives kNone. Three "_Z" names
// and one "?" name give kGnu, and so does a tie.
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
    // Given a null buffer, __cxa_demangle allocates the text with malloc. It is therefore copied
    // into a string first and then released with free, not delete.
    char* text = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    // A plain C name or one in MSVC's spelling gives a nonzero status and is returned unchanged.
    if (status != 0 || !text) return name;
    std::string readable = std::string(text) + " (" + name + ")";
    std::free(text);
    return readable;
#else
    return name;
#endif
}

// The names the library takes from the base library.
std::vector<std::string> NamesFromBase(const Subject& subject) {
    const BinaryInfo& library = subject.library;
    if (subject.windows) {
        // A PE import table groups names under the DLL they come from, so the base library's entry
        // is already the whole answer.
        for (const ImportedLibrary& dll : library.imports)
            if (IsBaseName(subject, dll.file)) return dll.names;
        return {};
    }
    // An undefined ELF symbol does not say which library provides it. The unversioned names are
    // therefore narrowed by exclusion: what the other libraries account for is taken out, and the
    // rest is put down to the base library. Names already listed under the base library are added
    // after that.
    const std::set<std::string> elsewhere = NamesOfOtherLibraries(library, subject.folder, subject.base_name);
    std::vector<std::string> names;
    for (const std::string& name : library.unversioned)
        if (!elsewhere.count(name)) names.push_back(name);
    for (const ImportedLibrary& needed : library.imports)
        if (IsBaseName(subject, needed.file))
            names.insert(names.end(), needed.names.begin(), needed.names.end());
    return names;
}

// True when it reported that the two were built by different compilers.
bool ReportOtherCompiler(const std::string& base, const std::vector<std::string>& wanted,
                         const std::vector<std::string>& offered, size_t missing, Findings& findings) {
    const Mangling ours = ManglingOf(wanted);
    const Mangling theirs = ManglingOf(offered);
    // Different compilers are blamed only when both sides have C++ names and the families differ.
    // If either side has plain C names only, this returns false and the caller lists the missing
    // names instead.
    if (ours == Mangling::kNone || theirs == Mangling::kNone || ours == theirs) return false;
    const bool base_is_msvc = theirs == Mangling::kMsvc;
    findings.Add("base-names", Verdict::kProblem,
                 base + " spells its C++ names as " + (base_is_msvc ? "MSVC" : "GCC") +
                     " does, the library as " + (base_is_msvc ? "GCC (MinGW-w64)" : "MSVC") +
                     " does: none of the " + std::to_string(missing) + " missing names can be found",
                 std::string("built with another compiler: use the build that matches it (the ") +
                     (base_is_msvc ? "msvc" : "mingw") + " preset)");
    return true;
}

}  // namespace

// Needs a base library that was found and read: both subject.base and its info are dereferenced
// without a test.
void CheckBaseNames(const Subject& subject, Findings& findings) {
    const std::vector<std::string> wanted = NamesFromBase(subject);
    const std::vector<std::string>& exports = subject.base->info->exports;
    // The set serves the lookups below, while the vector itself goes to ReportOtherCompiler, which
    // counts spellings.
    const std::set<std::string> offered(exports.begin(), exports.end());
    std::vector<std::string> missing;
    for (const std::string& name : wanted)
        if (!offered.count(name)) missing.push_back(name);
    const std::string base = subject.base->path.filename().string();
    // A library that imports nothing from the base library also ends here, with "all 0 names".
    if (missing.empty()) {
        findings.Add("base-names", Verdict::kOk,
                     base + " offers all " + std::to_string(wanted.size()) + " names the library imports");
        return;
    }
    // Tried before the list, because one cause then explains every missing name and a list of them
    // would hide it.
    if (ReportOtherCompiler(base, wanted, exports, missing.size(), findings)) return;
    std::vector<std::string> readable = missing;
    // Join prints no more than kListedItems entries and only counts the others, so demangling
    // stops there too. With 20 names missing, 16 are made readable and the report ends in " ... 4
    // more".
    for (size_t i = 0; i < readable.size() && i < kListedItems; ++i) readable[i] = Demangled(missing[i]);
    findings.Add("base-names", Verdict::kProblem, base + " lacks " + Join(readable, "; "),
                 "ship the vendor's " + subject.base_name + " of the version this library was built against");
}

}  // namespace nxdoctor::checks
