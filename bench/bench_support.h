// Common ground of the benchmarks: the library initialised against a quiet
// test kit, a notify callback that only counts, allocation counters and test
// texts of a given size.
#ifndef NX_BENCH_BENCH_SUPPORT_H
#define NX_BENCH_BENCH_SUPPORT_H

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "nx_testkit.h"

namespace bench {

// The library initialised, with the counting callback registered, against a
// kit that receives every log line but keeps none and records no request.
// False when Init fails.
bool PrepareLibrary();

// The kit keeps requests and log lines again (for the checks that run before
// the benchmarks), or stops keeping them.
void KeepKitRecords(bool keep);

// A notification as a benchmark's callback keeps it: its type (-100 for
// none), and its texts ("(null)" for a null pointer) only while keepTexts.
struct KeptNotification {
    int type = -100;
    bool keepTexts = false;
    std::string data;
    std::string data2;

    void Keep(int notifiedType, const char* notifiedData, const char* notifiedData2) {
        type = notifiedType;
        if (!keepTexts) return;
        data = notifiedData == nullptr ? "(null)" : notifiedData;
        data2 = notifiedData2 == nullptr ? "(null)" : notifiedData2;
    }
};

// The last call of the library's notify callback on this thread.
KeptNotification& LibraryNotification();

// The log lines written again through the base library's log, at their
// levels, as the library wrote them: the hand paths' share of the logging.
void WriteLines(const std::vector<nxtestkit::LogLine>& lines);
// How many of the lines take an allocation of their own when the base
// library's log takes them by value: those longer than a string holds in
// place.
double LineAllocations(const std::vector<nxtestkit::LogLine>& lines);

// Records the allocations per iteration of the running benchmark under
// "allocs"; before is AllocationsOnThisThread() taken just before the loop.
void ReportAllocations(benchmark::State& state, std::uint64_t before);

// Records state.range(0) bytes processed per iteration.
void ReportBytes(benchmark::State& state);

// A JSON object of exactly bytes bytes (at least 16) of string members,
// compact, members in ascending order: the same text as its serialisation.
std::string ObjectOfSize(std::size_t bytes);

// The sizes of the size benchmarks: 128 bytes to 16 MiB, 1 KiB on by fours.
void ApplySizes(benchmark::internal::Benchmark* benchmark);

}  // namespace bench

#endif  // NX_BENCH_BENCH_SUPPORT_H
