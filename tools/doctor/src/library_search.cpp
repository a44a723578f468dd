// Where the loader looks, as the platform's loader does (docs/doctor.md).
#include "library_search.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "NxAccountSdk.h"
#include "platform.h"

namespace nxdoctor {
namespace fs = std::filesystem;

// Finds library files by name and gathers the names they export. FindIn looks up one name in one
// folder; FindLibrary uses it for the DLL, and NamesOfOtherLibraries uses it for each file a
// library needs, over the folders SearchPlaces lists in order. An empty path stands for "not
// found", and a folder that cannot be opened gives the same answer.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

fs::path FindIn(const fs::path& folder, const std::string& name, bool ignore_case) {
    std::error_code ec;
    if (!ignore_case) {
        const fs::path candidate = folder / name;
        return fs::is_regular_file(candidate, ec) ? candidate : fs::path();
    }
    const std::string wanted = Lower(name);
    // The error_code forms end the walk on a missing or unreadable folder, where the plain ones
    // would throw.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (Lower(it->path().filename().string()) == wanted && it->is_regular_file(ec)) return it->path();
    }
    return fs::path();
}

fs::path FindLibrary(const fs::path& folder) {
    const fs::path dll = FindIn(folder, "NxAccountSdk.dll", true);
    if (!dll.empty()) return dll;
    // With a major version of 2 this is libNxAccountSdk.so.2, which wins over the other names
    // below.
    const std::string soname = "libNxAccountSdk.so." + std::to_string(NXACCOUNTSDK_VERSION_MAJOR);
    std::error_code ec;
    if (fs::is_regular_file(folder / soname, ec)) return folder / soname;
    std::vector<fs::path> others;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("libNxAccountSdk.so", 0) == 0 && name.find(".debug") == std::string::npos &&
            it->is_regular_file(ec))
            others.push_back(it->path());
    }
    // A directory is walked in no fixed order, so sorting makes the choice repeatable.
    std::sort(others.begin(), others.end());
    return others.empty() ? fs::path() : others.front();
}

std::vector<SearchPlace> SearchPlaces(const BinaryInfo& library, const fs::path& folder,
                                      const fs::path& app) {
    std::vector<SearchPlace> places;
    if (library.format == Format::kPe) {
        places.push_back({app.empty() ? fs::path(".") : app, "the application's folder"});
        for (const std::string& entry : WindowsSearchFolders()) places.push_back({entry, "the search path"});
        return places;
    }
    for (const std::string& entry : library.runpath) {
        std::string expanded = entry;
        // Both spellings of the token are tried, and the first occurrence of each is replaced:
        // with folder /opt/app, "$ORIGIN/../lib" becomes "/opt/app/../lib".
        for (const char* origin : {"$ORIGIN", "${ORIGIN}"}) {
            const size_t at = expanded.find(origin);
            if (at != std::string::npos)
                expanded.replace(at, std::char_traits<char>::length(origin), fs::absolute(folder).string());
        }
        places.push_back({expanded, library.runpath_is_rpath ? "its RPATH" : "its RUNPATH"});
    }
    for (const std::string& entry : LinuxSystemFolders()) places.push_back({entry, "the system's folders"});
    return places;
}

std::set<std::string> NamesOfOtherLibraries(const BinaryInfo& library, const fs::path& folder,
                                            const std::string& base_name) {
    constexpr size_t kMaxLibraries = 64;
    std::set<std::string> names;
    // Starting with base_name keeps that file out of the queue, and so its exports out of the
    // result.
    std::set<std::string> seen = {base_name};
    std::vector<std::string> queue;
    for (const std::string& file : library.needed)
        if (seen.insert(file).second) queue.push_back(file);
    const std::vector<SearchPlace> places = SearchPlaces(library, folder, folder);
    // The queue grows while it is walked, so it is indexed: push_back may move its elements.
    // `seen` stops libraries that need each other from looping.
    for (size_t i = 0; i < queue.size() && i < kMaxLibraries; ++i) {
        for (const SearchPlace& place : places) {
            const fs::path candidate = FindIn(place.first, queue[i], false);
            std::string error;
            const auto info = candidate.empty() ? std::nullopt : ReadBinaryFile(candidate.string(), error);
            // A file for another machine does not end the search; the next place is tried. The
            // break below stops at the first usable file, so later copies add no names.
            if (!info || info->machine != library.machine) continue;
            names.insert(info->exports.begin(), info->exports.end());
            for (const std::string& file : info->needed)
                if (seen.insert(file).second) queue.push_back(file);
            break;
        }
    }
    return names;
}

}  // namespace nxdoctor
