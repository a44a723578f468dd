// Common ground of the benchmarks: the library initialised against a quiet
// test kit, a notify callback that only counts, allocation counters and test
// texts of a given size.
#ifndef NX_BENCH_BENCH_SUPPORT_H
#define NX_BENCH_BENCH_SUPPORT_H

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace bench {

// The library initialised, with the counting callback registered, against a
// kit that receives every log line but keeps none and records no request.
// False when Init fails.
bool PrepareLibrary();

// The kit keeps requests and log lines again (for the checks that run before
// the benchmarks), or stops keeping them.
void KeepKitRecords(bool keep);

// The notification type of the last notify call on this thread; -100 when
// there was none since ForgetNotification.
int LastNotification();
void ForgetNotification();
// The texts of the last notification on this thread ("(null)" for a null
// pointer), kept only while KeepNotificationTexts(true).
void KeepNotificationTexts(bool keep);
std::string LastNotificationData();
std::string LastNotificationData2();

// Records the allocations per iteration of the running benchmark under
// "allocs"; before is AllocationsOnThisThread() taken just before the loop.
void ReportAllocations(benchmark::State& state, std::uint64_t before);

// A JSON object of exactly bytes bytes (at least 16) of string members,
// compact, members in ascending order: the same text as its serialisation.
std::string ObjectOfSize(std::size_t bytes);

// The sizes of the size benchmarks: 128 bytes to 16 MiB, 1 KiB on by fours.
void ApplySizes(benchmark::internal::Benchmark* benchmark);

}  // namespace bench

#endif  // NX_BENCH_BENCH_SUPPORT_H
