// What several checks share: how a finding is added, how a list is written.
#include "check.h"
#include "library_search.h"

namespace nxdoctor::checks {

// Appends to the list the caller owns, so findings stay in the order the checks ran. CheckLoad
// relies on that list to explain a failure.
void Findings::Add(const char* check, Verdict verdict, std::string detail, std::string advice) {
    list_.push_back({check, verdict, std::move(detail), std::move(advice)});
}

// With 18 items the first 16 are written, then " ... 2 more". An item of 250 bytes is cut to 200
// and gets "...". No items give an empty string.
std::string Join(const std::vector<std::string>& items, const char* separator) {
    std::string text;
    for (size_t i = 0; i < items.size() && i < kListedItems; ++i) {
        if (i > 0) text += separator;
        text += items[i].size() <= kListedItemBytes ? items[i] : items[i].substr(0, kListedItemBytes) + "...";
    }
    if (items.size() > kListedItems) text += " ... " + std::to_string(items.size() - kListedItems) + " more";
    return text;
}

// A DLL must match by its whole name. For a shared object the start is enough, so
// "libqvscore_base.so.1" matches as well. Case is ignored on both.
bool IsBaseName(const Subject& subject, const std::string& file) {
    const std::string name = Lower(file);
    return subject.windows ? name == "qvscore_base.dll" : name.rfind("libqvscore_base.so", 0) == 0;
}

std::string LibraryName(const Subject& subject) { return subject.library_path.filename().string(); }

}  // namespace nxdoctor::checks
