/*
 * Walks the corpus directory with its subdirectories and returns each regular file's content as
 * one string, in whatever order the iterator yields.
 */
#include "support/fuzz_corpora.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fuzz_corpora {

std::vector<std::string> Seeds() {
    std::vector<std::string> inputs;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(NX_FUZZ_CORPUS_DIR)) {
        if (!entry.is_regular_file()) continue;
        // Binary mode keeps line endings as stored.
        std::ifstream file(entry.path(), std::ios::binary);
        inputs.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    return inputs;
}

}  // namespace fuzz_corpora
