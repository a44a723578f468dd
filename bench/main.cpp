// nxaccount_bench: the library's cost per call against the JSON work each call
// cannot avoid. Before anything is timed, every benchmarked call is checked:
// requests must send exactly the texts their floor builds, broadcasts must
// raise their notification.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench_support.h"
#include "broadcasts_bench.h"
#include "requests_bench.h"

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!bench::PrepareLibrary()) {
        std::fprintf(stderr, "Init failed\n");
        return 1;
    }
    if (!bench::CheckRequestFloors() || !bench::CheckBroadcasts()) return 1;
    bench::RegisterRequestBenchmarks();
    bench::RegisterBroadcastBenchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
