#include "bench_support.h"

#include <cstdio>

#include "NxAccountSdk.h"
#include "alloc_counter.h"
#include "base_link/qvscore_base.h"
#include "nx_testkit.h"

namespace bench {
namespace {

thread_local KeptNotification t_library;

void CountingCallback(int type, const char* data, const char* data2) { t_library.Keep(type, data, data2); }

// One "mNNNNNN":"value" member with a value of length bytes.
void AppendMember(std::string& text, int index, std::size_t length) {
    char key[16];
    // Zero padding keeps each key at 7 bytes up to index 999999, so text order equals index order.
    std::snprintf(key, sizeof key, "m%06d", index);
    if (index > 0) text += ',';
    text.append("\"").append(key).append("\":\"");
    for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('a' + (index + i) % 26);
    text += '"';
}

}  // namespace

bool PrepareLibrary() {
    KeepKitRecords(false);
    RegisterNotifyFunction(CountingCallback);
    return Init() == SDK_OK;
}

void KeepKitRecords(bool keep) {
    nxtestkit::SetKeepLogs(keep);
    nxtestkit::SetRecordRequests(keep);
    // Clears on both switches, so kept lines must be copied before keeping is turned off.
    nxtestkit::ClearLogs();
}

KeptNotification& LibraryNotification() { return t_library; }

void WriteLines(const std::vector<nxtestkit::LogLine>& lines) {
    for (const nxtestkit::LogLine& line : lines) {
        switch (line.level) {
            case nxtestkit::LogLevel::Info:
                QVSLOGI("Account", line.text);
                break;
            case nxtestkit::LogLevel::Warning:
                QVSLOGW("Account", line.text);
                break;
            case nxtestkit::LogLevel::Error:
                QVSLOGE("Account", line.text);
                break;
        }
    }
}

double LineAllocations(const std::vector<nxtestkit::LogLine>& lines) {
    const std::size_t inPlace = std::string().capacity();
    double count = 0;
    for (const nxtestkit::LogLine& line : lines) count += line.text.size() > inPlace ? 1 : 0;
    return count;
}

void ReportAllocations(benchmark::State& state, std::uint64_t before) {
    // The difference is taken first, so that storing the counter below cannot add to it.
    const double allocations = static_cast<double>(AllocationsOnThisThread() - before);
    state.counters["allocs"] = benchmark::Counter(allocations, benchmark::Counter::kAvgIterations);
}

void ReportBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

std::string ObjectOfSize(std::size_t bytes) {
    constexpr std::size_t kValueLength = 50;
    constexpr std::size_t kMemberFrame = 13;  // comma, four quotes, colon, the 7-byte key
    std::string text = "{";
    text.reserve(bytes);
    for (int index = 0;; ++index) {
        const std::size_t frame = index == 0 ? kMemberFrame - 1 : kMemberFrame;
        const std::size_t room = bytes - text.size() - 1;  // the closing brace
        // The last member takes all the room left. For 128 bytes, the first member uses 62,
        // leaving 64 before the brace, so the second gets 64 - 13 = 51 letters. A full member is
        // written only if at least 50 bytes remain after it, so room - frame cannot wrap there.
        if (room < frame + 2 * kValueLength) {
            AppendMember(text, index, room - frame);
            break;
        }
        AppendMember(text, index, kValueLength);
    }
    text += '}';
    return text;
}

void ApplySizes(benchmark::internal::Benchmark* benchmark) {
    for (const std::int64_t bytes :
         {128, 1 << 10, 4 << 10, 16 << 10, 64 << 10, 256 << 10, 1 << 20, 4 << 20, 16 << 20})
        benchmark->Arg(bytes);
}

}  // namespace bench
