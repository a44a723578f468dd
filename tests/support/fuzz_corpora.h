// The fuzz targets' seed corpora (fuzz/corpus), which hold every kind of
// text the library reads: inputs the unit tests replay.
#ifndef NX_TESTS_SUPPORT_FUZZ_CORPORA_H
#define NX_TESTS_SUPPORT_FUZZ_CORPORA_H

#include <string>
#include <vector>

namespace fuzz_corpora {

// Every seed of every target, as bytes.
std::vector<std::string> Seeds();

}  // namespace fuzz_corpora

#endif  // NX_TESTS_SUPPORT_FUZZ_CORPORA_H
