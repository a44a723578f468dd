// The request benchmarks: BM_Request, BM_RequestFloor, BM_SignInExtendedParams
// and BM_RequestThreads.
#ifndef NX_BENCH_REQUESTS_BENCH_H
#define NX_BENCH_REQUESTS_BENCH_H

namespace bench {

// Sends each benchmarked request once and compares it with the texts its
// floor builds; false (after a message) when any differs.
bool CheckRequestFloors();

void RegisterRequestBenchmarks();

}  // namespace bench

#endif  // NX_BENCH_REQUESTS_BENCH_H
