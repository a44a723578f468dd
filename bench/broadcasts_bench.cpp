// Benchmarks of the broadcast receiver: each broadcast is handed straight to
// the receiver's CallBack on the benchmark thread, beside its floors: one
// parse of the same text with nlohmann/json (and the JSON text the handler
// must hand on, if any), the hand-written path over the same bytes, and a copy
// of them (the limit).
#include "broadcasts_bench.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "NxAccountSdk.h"
#include "alloc_counter.h"
#include "bench_support.h"
#include "frame/compiler.h"
#include "frame/context.h"
#include "hand_json.h"
#include "nx_testkit.h"
#include "operations/sign_in_session.h"

namespace bench {
namespace {

using json = nlohmann::json;

// The broadcast as the account service sends it: header and body objects.
std::string Message(const std::string& body) {
    return R"({"body":)" + body + R"(,"header":{"action":"com.lumora.qvs.accountBroadcast"}})";
}

// What the floor does besides parsing the message.
enum class Extra {
    None,
    DumpMessage,  // the "message" member serialised for the notification
    AccountInfo,  // exMsg parsed and the account information serialised
};

// ---- The hand-written path: the message checked by the scanner in one pass
// that keeps the members of the message, its header and its body; those
// members read from what it kept, the notification raised, and the same log
// lines written through the base library's log as the library writes.

constexpr std::string_view kAction = "com.lumora.qvs.accountBroadcast";
constexpr std::int64_t kPid = 4242;

thread_local KeptNotification t_hand;

NX_NOINLINE void HandNotify(int type, const char* data, const char* data2) {
    t_hand.Keep(type, data, data2);
    benchmark::DoNotOptimize(data);
    benchmark::DoNotOptimize(data2);
}

// The members of the body that a handler reads.
enum Field {
    kLoginType,
    kProcess,
    kSession,
    kError,
    kStatus,
    kAuthStatus,
    kAccessCode,
    kExMsg,
    kMessage,
    kFields
};
constexpr std::string_view kFieldNames[kFields] = {"accountLoginType", "sdkProcessId", "winSessionId",
                                                   "errorCode",        "status",       "authStatus",
                                                   "accessCode",       "exMsg",        "message"};

struct Fields {
    std::string_view value[kFields];

    // A number member; -1 when it is missing or no integer.
    std::int64_t Int(Field field) const {
        std::int64_t number = -1;
        std::from_chars(value[field].data(), value[field].data() + value[field].size(), number);
        return number;
    }
};

// The fields of the body, from the members the message's scan kept.
Fields Read(const hand::Record& message, std::string_view body) {
    Fields fields;
    message.EachMember(body, [&fields](const hand::Member& member) {
        for (int field = 0; field < kFields; ++field) {
            if (member.key == kFieldNames[field]) fields.value[field] = member.value;
        }
    });
    return fields;
}

// The body of a broadcast that is ours; empty when the message is not.
std::string_view HandBody(const hand::Record& message) {
    const std::string_view header = message.Find(message.Root(), "header");
    std::string scratch;
    const std::string_view action = message.Find(header, "action");
    if (action.empty() || hand::Text(action, scratch) != kAction) return {};
    const std::string_view body = message.Find(message.Root(), "body");
    if (body.empty() || body[0] != '{') return {};
    std::int64_t messageId = -1;
    const std::string_view id = message.Find(body, "messageId");
    std::from_chars(id.data(), id.data() + id.size(), messageId);
    return messageId < 0 ? std::string_view() : body;
}

bool HandLogin(const Fields& body) {
    return body.Int(kSession) == 1 && body.Int(kError) == 0 && body.Int(kStatus) == 1;
}

void HandLoginMsg(const Fields& body) {
    if (body.Int(kLoginType) < 0 || body.Int(kProcess) < 0 || !HandLogin(body)) return;
    HandNotify(NOTIFY_SIGNED_IN, nullptr, nullptr);
}

void HandSystemLogin(const Fields& body) {
    if (body.Int(kProcess) != kPid || !HandLogin(body)) return;
    HandNotify(NOTIFY_SIGNED_IN, nullptr, nullptr);
}

void HandSetAuthCode(const Fields& body) {
    if (body.Int(kLoginType) < 0 || body.Int(kProcess) != kPid || body.Int(kError) != 0) return;
    std::string scratch;
    const std::string code(hand::Text(body.value[kAccessCode], scratch));
    std::string info = "null";
    if (!body.value[kExMsg].empty()) {
        info = hand::Text(body.value[kExMsg], scratch);
        if (!hand::Valid(info)) info = "null";
    }
    HandNotify(NOTIFY_SIGNED_IN, code.c_str(), info.c_str());
}

void HandCloseLogin(const Fields& body) {
    if (body.Int(kLoginType) < 0 || body.Int(kProcess) < 0) return;
    if (nx::operations::TheSignInSession().Take()) HandNotify(NOTIFY_SIGN_IN_CLOSED, nullptr, nullptr);
}

void HandCloseRealName(const Fields& body) {
    if (body.Int(kProcess) == kPid && body.Int(kAuthStatus) == 1)
        HandNotify(NOTIFY_REAL_NAME_AUTH, nullptr, nullptr);
}

void HandRealNameVerifying(const Fields& body) {
    if (body.Int(kProcess) == kPid) HandNotify(NOTIFY_REAL_NAME_AUTH, nullptr, nullptr);
}

// The "message" member handed on as compact JSON: the benchmark's messages
// are compact and sorted already, so the checked text is copied.
void HandFlowResult(const Fields& body, int type) {
    if (body.Int(kProcess) != kPid) return;
    const std::string message(body.value[kMessage]);
    HandNotify(type, nullptr, message.c_str());
}

void HandCloseAccountCenter(const Fields& body) {
    if (body.Int(kProcess) == kPid) HandNotify(NOTIFY_ACCOUNT_CENTER_CLOSED, nullptr, nullptr);
}

struct BroadcastCase {
    const char* handler;
    const char* body;
    int notification;  // the type the handler raises
    Extra extra;
    bool pendingSignIn;  // a sign-in waits for the user's login
    void (*hand)(const Fields& body);
};

const BroadcastCase kBroadcastCases[] = {
    {"DealLoginMsg",
     R"({"accountLoginType":1,"errorCode":0,"messageId":786434,"sdkProcessId":4242,"status":1,)"
     R"("toModuleId":6684672,"winSessionId":1})",
     NOTIFY_SIGNED_IN, Extra::None, false, HandLoginMsg},
    {"DealSetAuthCode",
     R"({"accessCode":"ac-4f9c2b7e1d3a","accountLoginType":1,"errorCode":0,)"
     R"("exMsg":"{\"nickName\":\"Ann\",\"userId\":\"u1001\"}","messageId":6684673,"sdkProcessId":4242,)"
     R"("toModuleId":6684672})",
     NOTIFY_SIGNED_IN, Extra::AccountInfo, false, HandSetAuthCode},
    {"DealSetAuthCodePlain",
     R"({"accessCode":"ac-4f9c2b7e1d3a","accountLoginType":1,"errorCode":0,"messageId":6684673,)"
     R"("sdkProcessId":4242,"toModuleId":6684672})",
     NOTIFY_SIGNED_IN, Extra::None, false, HandSetAuthCode},
    {"DealUserCloseLogin",
     R"({"accountLoginType":1,"messageId":6684675,"sdkProcessId":4242,"toModuleId":6684672})",
     NOTIFY_SIGN_IN_CLOSED, Extra::None, true, HandCloseLogin},
    {"DealSystemAccountLoginMsg",
     R"({"errorCode":0,"messageId":6684683,"sdkProcessId":4242,"status":1,"toModuleId":6684672,)"
     R"("winSessionId":1})",
     NOTIFY_SIGNED_IN, Extra::None, false, HandSystemLogin},
    {"DealUserCloseRealName",
     R"({"authStatus":1,"messageId":6684685,"sdkProcessId":4242,"toModuleId":6684672})",
     NOTIFY_REAL_NAME_AUTH, Extra::None, false, HandCloseRealName},
    {"DealRealNameVerifying", R"({"messageId":6684687,"sdkProcessId":4242,"toModuleId":6684672})",
     NOTIFY_REAL_NAME_AUTH, Extra::None, false, HandRealNameVerifying},
    {"DealPwdVerifyResult",
     R"({"message":{"result":"verified","vemiErrType":0},"messageId":6684690,"sdkProcessId":4242,)"
     R"("toModuleId":6684672})",
     NOTIFY_PWD_VERIFY_RESULT, Extra::DumpMessage, false,
     [](const Fields& body) { HandFlowResult(body, NOTIFY_PWD_VERIFY_RESULT); }},
    {"OnCloseAccountCenter", R"({"messageId":6684691,"sdkProcessId":4242,"toModuleId":6684672})",
     NOTIFY_ACCOUNT_CENTER_CLOSED, Extra::None, false, HandCloseAccountCenter},
    {"DealOpenGrowUpResult",
     R"({"message":{"guardian":"bound","vemiErrType":0},"messageId":6684692,"sdkProcessId":4242,)"
     R"("toModuleId":6684672})",
     NOTIFY_GROW_UP_RESULT, Extra::DumpMessage, false,
     [](const Fields& body) { HandFlowResult(body, NOTIFY_GROW_UP_RESULT); }},
};

NX_NOINLINE void Deliver(const std::string& message, bool pendingSignIn) {
    // Empty texts, kept without an allocation.
    if (pendingSignIn)
        nx::operations::TheSignInSession().Keep({nx::operations::SignInKind::Normal, {"", "", "", true}});
    nx::frame::TheContext().ReceiverSlot()->CallBack(message.c_str());
}

// Not inlined, so that a profile shows the floor as one function.
NX_NOINLINE void RunFloor(const std::string& message, Extra extra) {
    const json parsed = json::parse(message);
    const json& body = parsed.at("body");
    if (extra == Extra::DumpMessage) {
        std::string text = body.at("message").dump();
        benchmark::DoNotOptimize(text);
    } else if (extra == Extra::AccountInfo) {
        std::string text = json::parse(body.at("exMsg").get_ref<const std::string&>()).dump();
        benchmark::DoNotOptimize(text);
    }
    benchmark::DoNotOptimize(parsed.at("header").at("action").get_ref<const std::string&>().data());
}

constexpr std::size_t kCaseCount = sizeof kBroadcastCases / sizeof kBroadcastCases[0];

// The log lines each case's broadcast writes, seen by the check, which the
// hand path writes again: a benchmark is registered with its case's row, in
// this table and in kBroadcastCases. The sized broadcast's come last.
std::vector<nxtestkit::LogLine> g_lines[kCaseCount + 1];
constexpr std::size_t kSizedLines = kCaseCount;

// One broadcast by the hand path, with the same pending sign-in kept first.
NX_NOINLINE void DeliverHand(const std::string& message, bool pendingSignIn, void (*handle)(const Fields&),
                             const std::vector<nxtestkit::LogLine>& lines) {
    if (pendingSignIn)
        nx::operations::TheSignInSession().Keep({nx::operations::SignInKind::Normal, {"", "", "", true}});
    const hand::Record record(message, 2);
    const std::string_view body = HandBody(record);
    if (!body.empty()) handle(Read(record, body));
    WriteLines(lines);
}

// The limit: the message copied once into a buffer that is already there.
NX_NOINLINE void CopyOnce(const std::string& message, char* buffer) {
    std::memcpy(buffer, message.data(), message.size());
    benchmark::ClobberMemory();
}

double FloorAllocations(const std::string& message, Extra extra) {
    const std::uint64_t before = AllocationsOnThisThread();
    RunFloor(message, extra);
    return static_cast<double>(AllocationsOnThisThread() - before);
}

void BM_Broadcast(benchmark::State& state, std::size_t row) {
    const BroadcastCase& c = kBroadcastCases[row];
    const std::string message = Message(c.body);
    const double floorAllocations = FloorAllocations(message, c.extra);
    const std::uint64_t before = AllocationsOnThisThread();
    for (auto _ : state) Deliver(message, c.pendingSignIn);
    ReportAllocations(state, before);
    state.counters["floor_allocs"] = floorAllocations;
    state.counters["log_lines"] = static_cast<double>(g_lines[row].size());
    state.counters["log_allocs"] = LineAllocations(g_lines[row]);
}

void BM_BroadcastFloor(benchmark::State& state, std::size_t row) {
    const BroadcastCase& c = kBroadcastCases[row];
    const std::string message = Message(c.body);
    const std::uint64_t before = AllocationsOnThisThread();
    for (auto _ : state) RunFloor(message, c.extra);
    ReportAllocations(state, before);
}

void BM_BroadcastHand(benchmark::State& state, std::size_t row) {
    const BroadcastCase& c = kBroadcastCases[row];
    const std::string message = Message(c.body);
    const std::vector<nxtestkit::LogLine>& lines = g_lines[row];
    const std::uint64_t before = AllocationsOnThisThread();
    for (auto _ : state) DeliverHand(message, c.pendingSignIn, c.hand, lines);
    ReportAllocations(state, before);
}

void BM_BroadcastLimit(benchmark::State& state, std::size_t row) {
    const std::string message = Message(kBroadcastCases[row].body);
    std::string buffer(message.size(), '\0');
    for (auto _ : state) CopyOnce(message, buffer.data());
}

// A password-check broadcast whose body text is exactly bytes bytes, most of
// them in its "message", which the handler hands on as JSON text.
std::string MessageWithBodyOfSize(std::size_t bytes) {
    const std::string rest = R"(,"messageId":6684690,"sdkProcessId":4242})";
    const std::string head = R"({"message":)";
    return Message(head + ObjectOfSize(bytes - head.size() - rest.size()) + rest);
}

void FlowHand(const Fields& body) { HandFlowResult(body, NOTIFY_PWD_VERIFY_RESULT); }

void BM_BroadcastBody(benchmark::State& state) {
    const std::string message = MessageWithBodyOfSize(static_cast<std::size_t>(state.range(0)));
    const std::uint64_t before = AllocationsOnThisThread();
    for (auto _ : state) Deliver(message, false);
    ReportAllocations(state, before);
    ReportBytes(state);
}

void BM_BroadcastBodyFloor(benchmark::State& state) {
    const std::string message = MessageWithBodyOfSize(static_cast<std::size_t>(state.range(0)));
    const std::uint64_t before = AllocationsOnThisThread();
    for (auto _ : state) RunFloor(message, Extra::DumpMessage);
    ReportAllocations(state, before);
    ReportBytes(state);
}

void BM_BroadcastBodyHand(benchmark::State& state) {
    const std::string message = MessageWithBodyOfSize(static_cast<std::size_t>(state.range(0)));
    const std::uint64_t before = AllocationsOnThisThread();
    for (auto _ : state) DeliverHand(message, false, FlowHand, g_lines[kSizedLines]);
    ReportAllocations(state, before);
    ReportBytes(state);
}

void BM_BroadcastBodyLimit(benchmark::State& state) {
    const std::string message = MessageWithBodyOfSize(static_cast<std::size_t>(state.range(0)));
    std::string buffer(message.size(), '\0');
    for (auto _ : state) CopyOnce(message, buffer.data());
    ReportBytes(state);
}

// The broadcast must raise its notification, and the hand path the same one
// with the same texts. The library's log lines are kept for the hand path.
bool CheckOne(const char* name, const std::string& message, bool pendingSignIn, int notification,
              void (*handle)(const Fields&), std::vector<nxtestkit::LogLine>& lines) {
    KeptNotification& library = LibraryNotification();
    library = KeptNotification();
    library.keepTexts = true;
    KeepKitRecords(true);
    Deliver(message, pendingSignIn);
    lines = nxtestkit::Logs();
    KeepKitRecords(false);
    library.keepTexts = false;
    if (library.type != notification) {
        std::fprintf(stderr, "%s: notification %d, expected %d\n", name, library.type, notification);
        return false;
    }
    t_hand = KeptNotification();
    t_hand.keepTexts = true;
    DeliverHand(message, pendingSignIn, handle, {});
    t_hand.keepTexts = false;
    if (t_hand.type == notification && t_hand.data == library.data && t_hand.data2 == library.data2)
        return true;
    std::fprintf(stderr, "%s: the hand path notifies %d (%s, %s), the library %d (%s, %s)\n", name,
                 t_hand.type, t_hand.data.c_str(), t_hand.data2.c_str(), notification, library.data.c_str(),
                 library.data2.c_str());
    return false;
}

}  // namespace

bool CheckBroadcasts() {
    bool raised = true;
    for (std::size_t row = 0; row < kCaseCount; ++row) {
        const BroadcastCase& c = kBroadcastCases[row];
        raised =
            CheckOne(c.handler, Message(c.body), c.pendingSignIn, c.notification, c.hand, g_lines[row]) &&
            raised;
    }
    const std::string sized = MessageWithBodyOfSize(4096);
    const std::size_t bodySize = json::parse(sized).at("body").dump().size();
    if (bodySize != 4096) {
        std::fprintf(stderr, "sized broadcast body has %zu bytes\n", bodySize);
        raised = false;
    }
    raised = CheckOne("BM_BroadcastBody", MessageWithBodyOfSize(1 << 20), false, NOTIFY_PWD_VERIFY_RESULT,
                      FlowHand, g_lines[kSizedLines]) &&
             raised;
    return CheckOne("BM_BroadcastBody", sized, false, NOTIFY_PWD_VERIFY_RESULT, FlowHand,
                    g_lines[kSizedLines]) &&
           raised;
}

void RegisterBroadcastBenchmarks() {
    for (std::size_t row = 0; row < kCaseCount; ++row) {
        const std::string name = std::string("/") + kBroadcastCases[row].handler;
        benchmark::RegisterBenchmark(("BM_Broadcast" + name).c_str(), BM_Broadcast, row);
        benchmark::RegisterBenchmark(("BM_BroadcastFloor" + name).c_str(), BM_BroadcastFloor, row);
        benchmark::RegisterBenchmark(("BM_BroadcastHand" + name).c_str(), BM_BroadcastHand, row);
        benchmark::RegisterBenchmark(("BM_BroadcastLimit" + name).c_str(), BM_BroadcastLimit, row);
    }
    ApplySizes(benchmark::RegisterBenchmark("BM_BroadcastBody", BM_BroadcastBody));
    ApplySizes(benchmark::RegisterBenchmark("BM_BroadcastBodyFloor", BM_BroadcastBodyFloor));
    ApplySizes(benchmark::RegisterBenchmark("BM_BroadcastBodyHand", BM_BroadcastBodyHand));
    ApplySizes(benchmark::RegisterBenchmark("BM_BroadcastBodyLimit", BM_BroadcastBodyLimit));
}

}  // namespace bench
