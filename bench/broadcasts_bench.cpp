// Benchmarks of the broadcast receiver: each broadcast is handed straight to
// the receiver's CallBack on the benchmark thread, beside its floor, one parse
// of the same text (and the JSON text the handler must hand on, if any).
#include "broadcasts_bench.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "NxAccountSdk.h"
#include "alloc_counter.h"
#include "bench_support.h"
#include "frame/compiler.h"
#include "frame/context.h"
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

struct BroadcastCase {
    const char* handler;
    const char* body;
    int notification;  // the type the handler raises
    Extra extra;
    bool pendingSignIn;  // a sign-in waits for the user's login
};

const BroadcastCase kBroadcastCases[] = {
    {"DealLoginMsg",
     R"({"accountLoginType":1,"errorCode":0,"messageId":786434,"sdkProcessId":4242,"status":1,)"
     R"("toModuleId":6684672,"winSessionId":1})",
     NOTIFY_SIGNED_IN, Extra::None, false},
    {"DealSetAuthCode",
     R"({"accessCode":"ac-4f9c2b7e1d3a","accountLoginType":1,"errorCode":0,)"
     R"("exMsg":"{\"nickName\":\"Ann\",\"userId\":\"u1001\"}","messageId":6684673,"sdkProcessId":4242,)"
     R"("toModuleId":6684672})",
     NOTIFY_SIGNED_IN, Extra::AccountInfo, false},
    {"DealUserCloseLogin",
     R"({"accountLoginType":1,"messageId":6684675,"sdkProcessId":4242,"toModuleId":6684672})",
     NOTIFY_SIGN_IN_CLOSED, Extra::None, true},
    {"DealSystemAccountLoginMsg",
     R"({"errorCode":0,"messageId":6684683,"sdkProcessId":4242,"status":1,"toModuleId":6684672,)"
     R"("winSessionId":1})",
     NOTIFY_SIGNED_IN, Extra::None, false},
    {"DealUserCloseRealName",
     R"({"authStatus":1,"messageId":6684685,"sdkProcessId":4242,"toModuleId":6684672})",
     NOTIFY_REAL_NAME_AUTH, Extra::None, false},
    {"DealRealNameVerifying", R"({"messageId":6684687,"sdkProcessId":4242,"toModuleId":6684672})",
     NOTIFY_REAL_NAME_AUTH, Extra::None, false},
    {"DealPwdVerifyResult",
     R"({"message":{"result":"verified","vemiErrType":0},"messageId":6684690,"sdkProcessId":4242,)"
     R"("toModuleId":6684672})",
     NOTIFY_PWD_VERIFY_RESULT, Extra::DumpMessage, false},
    {"OnCloseAccountCenter", R"({"messageId":6684691,"sdkProcessId":4242,"toModuleId":6684672})",
     NOTIFY_ACCOUNT_CENTER_CLOSED, Extra::None, false},
    {"DealOpenGrowUpResult",
     R"({"message":{"guardian":"bound","vemiErrType":0},"messageId":6684692,"sdkProcessId":4242,)"
     R"("toModuleId":6684672})",
     NOTIFY_GROW_UP_RESULT, Extra::DumpMessage, false},
};

NX_NOINLINE void Deliver(const std::string& message, bool pendingSignIn) {
    // Empty texts, kept without an allocation.
    if (pendingSignIn) signin::TheSignInSession().Keep({signin::SignInKind::Normal, {"", "", "", true}});
    nx::TheContext().ReceiverSlot()->CallBack(message.c_str());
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

double FloorAllocations(const std::string& message, Extra extra) {
    const std::uint64_t before = AllocationsOnThisThread();
    RunFloor(message, extra);
    return static_cast<double>(AllocationsOnThisThread() - before);
}

void BM_Broadcast(benchmark::State& state, const BroadcastCase& c) {
    const std::string message = Message(c.body);
    const double floorAllocations = FloorAllocations(message, c.extra);
    const std::uint64_t before = AllocationsOnThisThread();
    for (auto _ : state) Deliver(message, c.pendingSignIn);
    ReportAllocations(state, before);
    state.counters["floor_allocs"] = floorAllocations;
}

void BM_BroadcastFloor(benchmark::State& state, const BroadcastCase& c) {
    const std::string message = Message(c.body);
    const std::uint64_t before = AllocationsOnThisThread();
    for (auto _ : state) RunFloor(message, c.extra);
    ReportAllocations(state, before);
}

// A password-check broadcast whose body text is exactly bytes bytes, most of
// them in its "message", which the handler hands on as JSON text.
std::string MessageWithBodyOfSize(std::size_t bytes) {
    const std::string rest = R"(,"messageId":6684690,"sdkProcessId":4242})";
    const std::string head = R"({"message":)";
    return Message(head + ObjectOfSize(bytes - head.size() - rest.size()) + rest);
}

void BM_BroadcastBody(benchmark::State& state) {
    const std::string message = MessageWithBodyOfSize(static_cast<std::size_t>(state.range(0)));
    const std::uint64_t before = AllocationsOnThisThread();
    for (auto _ : state) Deliver(message, false);
    ReportAllocations(state, before);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_BroadcastBodyFloor(benchmark::State& state) {
    const std::string message = MessageWithBodyOfSize(static_cast<std::size_t>(state.range(0)));
    const std::uint64_t before = AllocationsOnThisThread();
    for (auto _ : state) RunFloor(message, Extra::DumpMessage);
    ReportAllocations(state, before);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

bool CheckOne(const char* name, const std::string& message, bool pendingSignIn, int notification) {
    ForgetNotification();
    Deliver(message, pendingSignIn);
    if (LastNotification() == notification) return true;
    std::fprintf(stderr, "%s: notification %d, expected %d\n", name, LastNotification(), notification);
    return false;
}

}  // namespace

bool CheckBroadcasts() {
    bool raised = true;
    for (const BroadcastCase& c : kBroadcastCases) {
        raised = CheckOne(c.handler, Message(c.body), c.pendingSignIn, c.notification) && raised;
    }
    const std::string sized = MessageWithBodyOfSize(4096);
    const std::size_t bodySize = json::parse(sized).at("body").dump().size();
    if (bodySize != 4096) {
        std::fprintf(stderr, "sized broadcast body has %zu bytes\n", bodySize);
        raised = false;
    }
    return CheckOne("BM_BroadcastBody", sized, false, NOTIFY_PWD_VERIFY_RESULT) && raised;
}

void RegisterBroadcastBenchmarks() {
    for (const BroadcastCase& c : kBroadcastCases) {
        benchmark::RegisterBenchmark((std::string("BM_Broadcast/") + c.handler).c_str(), BM_Broadcast, c);
        benchmark::RegisterBenchmark((std::string("BM_BroadcastFloor/") + c.handler).c_str(),
                                     BM_BroadcastFloor, c);
    }
    ApplySizes(benchmark::RegisterBenchmark("BM_BroadcastBody", BM_BroadcastBody));
    ApplySizes(benchmark::RegisterBenchmark("BM_BroadcastBodyFloor", BM_BroadcastBodyFloor));
}

}  // namespace bench
