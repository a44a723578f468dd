#include "bench_support.h"

#include <cstdio>

#include "NxAccountSdk.h"
#include "alloc_counter.h"
#include "nx_testkit.h"

namespace bench {
namespace {

thread_local int t_lastNotification = -100;
thread_local bool t_keepTexts = false;
thread_local std::string t_data;
thread_local std::string t_data2;

void CountingCallback(int type, const char* data, const char* data2) {
    t_lastNotification = type;
    if (t_keepTexts) {
        t_data = data == nullptr ? "(null)" : data;
        t_data2 = data2 == nullptr ? "(null)" : data2;
    }
}

// One "mNNNNNN":"value" member with a value of length bytes.
void AppendMember(std::string& text, int index, std::size_t length) {
    char key[16];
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
    nxtestkit::ClearLogs();
}

int LastNotification() { return t_lastNotification; }
void ForgetNotification() { t_lastNotification = -100; }

void KeepNotificationTexts(bool keep) { t_keepTexts = keep; }
std::string LastNotificationData() { return t_data; }
std::string LastNotificationData2() { return t_data2; }

void ReportAllocations(benchmark::State& state, std::uint64_t before) {
    const double allocations = static_cast<double>(AllocationsOnThisThread() - before);
    state.counters["allocs"] = benchmark::Counter(allocations, benchmark::Counter::kAvgIterations);
}

std::string ObjectOfSize(std::size_t bytes) {
    constexpr std::size_t kValueLength = 50;
    constexpr std::size_t kMemberFrame = 13;  // comma, four quotes, colon, the 7-byte key
    std::string text = "{";
    text.reserve(bytes);
    for (int index = 0;; ++index) {
        const std::size_t frame = index == 0 ? kMemberFrame - 1 : kMemberFrame;
        const std::size_t room = bytes - text.size() - 1;  // the closing brace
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
    for (const std::int64_t bytes : {128, 1 << 10, 4 << 10, 16 << 10, 64 << 10, 256 << 10, 1 << 20, 4 << 20, 16 << 20})
        benchmark->Arg(bytes);
}

}  // namespace bench
