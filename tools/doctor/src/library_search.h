// Where the platform's loader looks for a library, from the folder an
// application ships: the files it would find, and the names the other
// libraries it loads offer.
#ifndef NXDOCTOR_LIBRARY_SEARCH_H
#define NXDOCTOR_LIBRARY_SEARCH_H

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "binary_info.h"

namespace nxdoctor {

std::string Lower(std::string text);

// A file in `folder` whose name equals `name`, ignoring case when Windows
// would; empty when there is none.
std::filesystem::path FindIn(const std::filesystem::path& folder, const std::string& name, bool ignore_case);

// The library in a folder: NxAccountSdk.dll, or the SONAME's file
// libNxAccountSdk.so.<major>, or another libNxAccountSdk.so*; empty when none.
std::filesystem::path FindLibrary(const std::filesystem::path& folder);

// A folder the loader searches, and why it does.
using SearchPlace = std::pair<std::filesystem::path, std::string>;

// In order, where the loader looks for what `library` (in `folder`) needs:
// for a PE file the application's folder `app`, then the system's search
// path; for an ELF file its RUNPATH ($ORIGIN: `folder`), then the system's
// folders.
std::vector<SearchPlace> SearchPlaces(const BinaryInfo& library, const std::filesystem::path& folder,
                                      const std::filesystem::path& app);

// The names the ELF library's other libraries offer: those it needs besides
// `base_name`, and the ones they need, as found from here. A name without a
// version may come from any of them (a sanitizer's runtime offers the C
// library's names so).
std::set<std::string> NamesOfOtherLibraries(const BinaryInfo& library, const std::filesystem::path& folder,
                                            const std::string& base_name);

}  // namespace nxdoctor

#endif  // NXDOCTOR_LIBRARY_SEARCH_H
