// Heap allocations counted per thread: the benchmark binary replaces the
// global operator new, so every allocation of the process (library, test kit,
// standard library) is seen.
#ifndef NX_BENCH_ALLOC_COUNTER_H
#define NX_BENCH_ALLOC_COUNTER_H

#include <cstdint>

namespace bench {

// Allocations made by the calling thread since it started.
std::uint64_t AllocationsOnThisThread();

}  // namespace bench

#endif  // NX_BENCH_ALLOC_COUNTER_H
