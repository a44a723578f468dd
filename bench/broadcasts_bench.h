// The broadcast benchmarks: BM_Broadcast, BM_BroadcastFloor and
// BM_BroadcastBody.
#ifndef NX_BENCH_BROADCASTS_BENCH_H
#define NX_BENCH_BROADCASTS_BENCH_H

namespace bench {

// Delivers each benchmarked broadcast once; false (after a message) when one
// does not raise the notification it should.
bool CheckBroadcasts();

void RegisterBroadcastBenchmarks();

}  // namespace bench

#endif  // NX_BENCH_BROADCASTS_BENCH_H
