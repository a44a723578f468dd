// What every check reads (the folder, the library and where the loader
// finds its base library, all found before the first check runs) and what
// it reports: its findings, after those of the checks before it.
#ifndef NXDOCTOR_CHECKS_CHECK_H
#define NXDOCTOR_CHECKS_CHECK_H

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "binary_info.h"
#include "doctor.h"

namespace nxdoctor::checks {

// Where the loader would find the base library, as far as it searched.
struct BaseSearch {
    std::vector<std::string> searched;  // the folders it looked in
    std::vector<std::string> skipped;   // another architecture's files, passed over
    std::filesystem::path path;         // the file it stopped at; empty when none
    std::string why;                    // the place that folder is: "its RUNPATH", ...
    std::string error;                  // why that file cannot be read
    std::optional<BinaryInfo> info;     // that file, when it can be read
};

struct Subject {
    explicit Subject(const Options& given) : options(given) {}

    const Options& options;
    std::filesystem::path folder;  // the library's, where the application ships it
    std::filesystem::path library_path;
    bool library_read = false;
    std::string damage;  // why the reader refused the library, when it did
    BinaryInfo library;
    bool windows = false;
    std::string base_name;           // the base library as the library names it; empty when it does not
    std::optional<BaseSearch> base;  // searched for when the library names it
};

class Findings {
public:
    explicit Findings(std::vector<Finding>& list) : list_(list) {}

    void Add(const char* check, Verdict verdict, std::string detail, std::string advice = std::string());
    const std::vector<Finding>& list() const { return list_; }

private:
    std::vector<Finding>& list_;
};

// A list in the report: its first items, each cut to a line's length, then
// how many more there are; a file naming thousands keeps its report short.
inline constexpr size_t kListedItems = 16;
inline constexpr size_t kListedItemBytes = 200;
std::string Join(const std::vector<std::string>& items, const char* separator = ", ");

bool IsBaseName(const Subject& subject, const std::string& file);
std::string LibraryName(const Subject& subject);

// The base library's search, for the subject; no finding of its own.
BaseSearch SearchBaseLibrary(const Subject& subject);

// The checks, each in a file of its own under the name of its finding.
void CheckLibrary(const Subject& subject, Findings& findings);
void CheckExports(const Subject& subject, Findings& findings);
void CheckImports(const Subject& subject, Findings& findings);  // and "runtime"
void CheckBaseLibrary(const Subject& subject, Findings& findings);
void CheckTestKit(const Subject& subject, Findings& findings);
void CheckBaseNames(const Subject& subject, Findings& findings);
void CheckArchitecture(const Subject& subject, Findings& findings);
void CheckDebugInfo(const Subject& subject, Findings& findings);
void CheckLoad(const Subject& subject, Findings& findings);

}  // namespace nxdoctor::checks

#endif  // NXDOCTOR_CHECKS_CHECK_H
