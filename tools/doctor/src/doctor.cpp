// The doctor's run: it finds the library, reads what the checks read, and
// runs them in the order a loader meets the problems: the library, what it
// imports, the base library the loader would give it, and whether that one
// serves it; then architecture, debug information and, when asked, a load.
#include "doctor.h"

#include "checks/check.h"
#include "library_search.h"

namespace nxdoctor {
namespace fs = std::filesystem;
using checks::Subject;

namespace {

// What a check needs to have been found before it can run.
enum class Needs { kLibrary, kBaseSearched, kBaseLibrary, kLoadAsked };

struct Check {
    Needs needs;
    void (*run)(const Subject& subject, checks::Findings& findings);
};

// In their order in the report. Asked to, the doctor lets the loader try a
// file the reader refused too: its words beside the reason it was refused.
constexpr Check kChecks[] = {
    {Needs::kLibrary, checks::CheckLibrary},           // library
    {Needs::kLibrary, checks::CheckExports},           // exports
    {Needs::kLibrary, checks::CheckImports},           // imports, runtime
    {Needs::kBaseSearched, checks::CheckBaseLibrary},  // base-library
    {Needs::kBaseLibrary, checks::CheckTestKit},       // test-kit
    {Needs::kBaseLibrary, checks::CheckBaseNames},     // base-names
    {Needs::kLibrary, checks::CheckArchitecture},      // architecture
    {Needs::kLibrary, checks::CheckDebugInfo},         // debug-info
    {Needs::kLoadAsked, checks::CheckLoad},            // load
};

bool Ready(Needs needs, const Subject& subject) {
    switch (needs) {
        case Needs::kLibrary:
            return subject.library_read;
        case Needs::kBaseSearched:
            return subject.base.has_value();
        case Needs::kBaseLibrary:
            return subject.base && subject.base->info;
        case Needs::kLoadAsked:
            return subject.options.load;
    }
    return false;
}

// The folder and the library in it, from the path given; why there is
// none, when there is none.
std::string Locate(Subject& subject) {
    const fs::path path(subject.options.path);
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        subject.folder = path;
        subject.library_path = FindLibrary(path);
        if (subject.library_path.empty())
            return "no NxAccountSdk.dll or libNxAccountSdk.so.* in " + path.string();
    } else if (fs::is_regular_file(path, ec)) {
        subject.library_path = path;
        subject.folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    } else {
        return subject.options.path + " is neither a folder nor a file";
    }
    return std::string();
}

// The library, the base library it names and where the loader finds that.
void Read(Subject& subject) {
    std::string error;
    auto library = ReadBinaryFile(subject.library_path.string(), error);
    if (!library) {
        subject.damage = error;
        return;
    }
    subject.library_read = true;
    subject.library = std::move(*library);
    subject.windows = subject.library.format == Format::kPe;
    for (const std::string& file : subject.library.needed)
        if (checks::IsBaseName(subject, file)) subject.base_name = file;
    if (!subject.base_name.empty()) subject.base = checks::SearchBaseLibrary(subject);
}

}  // namespace

Report Examine(const Options& options) {
    Report report;
    report.path = options.path;
    Subject subject(options);
    report.error = Locate(subject);
    if (!report.error.empty()) return report;
    report.library = subject.library_path.string();
    Read(subject);
    report.needed = subject.library.needed;
    checks::Findings findings(report.findings);
    for (const Check& check : kChecks)
        if (Ready(check.needs, subject)) check.run(subject, findings);
    if (!subject.library_read) report.error = subject.library_path.string() + ": " + subject.damage;
    return report;
}

}  // namespace nxdoctor
