// Benchmarks of the exports that send a request, each beside its floor: the
// same JSON work done once, naively, with nlohmann/json. The test kit answers
// every request at once with a canned successful answer.
#include "requests_bench.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "NxAccountSdk.h"
#include "alloc_counter.h"
#include "bench_support.h"
#include "frame/compiler.h"
#include "nx_testkit.h"
#include "support/fake_platform.h"

namespace bench {
namespace {

using json = nlohmann::json;

constexpr std::uint32_t kProcessId = fake_platform::kProcessId;
constexpr const char* kClientId = "100200300";  // the kit's default
constexpr const char* kAnswerHeader = R"({"error_code":"0"})";

constexpr const char* kAppId = "10086001";
constexpr const char* kScope = "openid profile";
constexpr const char* kExtendedParams = R"({"display":"page","lang":"en-GB"})";
constexpr const char* kSignInAnswer =
    R"({"accessCode":"ac-4f9c2b7e1d3a","errorCode":0,"exMsg":"{\"nickName\":\"Ann\",\"userId\":\"u1001\"}",)"
    R"("messageId":6684673})";
constexpr const char* kExParam = R"({"page":"security"})";
constexpr const char* kLogoutParam =
    R"({"description":"Unsaved drawings would be lost","name":"Sketchbook"})";
constexpr const char* kFlowAnswer = R"({"result":{"vemiErrType":0}})";

// The header as a naive implementation builds it for every request.
std::string FloorHeader(const char* apiName) {
    json header = json::object();
    header["version"] = "4.0";
    header["srv_name"] = "Account";
    header["api_name"] = std::string("Account.") + apiName;
    header["app_id"] = "1000999";
    header["pkg_name"] = "com.lumora.account";
    header["sdk_version"] = "5.0.4";
    header["session_id"] = "";
    header["transaction_id"] = "";
    header["kitSdkVersion"] = "6.6.0.300";
    header["apiLevel"] = "6";
    return header.dump();
}

void SetRouting(json& body, int messageId, int replyMessageId) {
    body["toModuleId"] = 0x80000;
    body["fromModuleId"] = 0x660000;
    body["messageId"] = messageId;
    body["replyMessageId"] = replyMessageId;
}

json Routed(int messageId, int replyMessageId) {
    json body = json::object();
    SetRouting(body, messageId, replyMessageId);
    return body;
}

std::string SignInBody(int signInType, int loginType, const char* extendedParams) {
    json body = json::parse(extendedParams);
    body["api"] = "GetAccessCode";
    body["sdkProcessId"] = kProcessId;
    body["appId"] = kAppId;
    body["scope"] = kScope;
    SetRouting(body, 0x8002a, 0x660001);
    body["accountSignInType"] = signInType;
    body["accountLoginType"] = loginType;
    return body.dump();
}

// The account information handed on with an access code: exMsg parsed, and
// for the account picker its attribute set, serialised once.
void ReadSignInAnswer(const json& answer, bool accountPicker) {
    json info = json::parse(answer.at("exMsg").get_ref<const std::string&>());
    if (accountPicker) info["accountAttr"] = "0";
    std::string text = info.dump();
    benchmark::DoNotOptimize(text);
}

std::string PageBody(int messageId, int replyMessageId) {
    json body = Routed(messageId, replyMessageId);
    body["sdkProcessId"] = kProcessId;
    body["appId"] = kClientId;
    return body.dump();
}

std::string FlowBody(int messageId, int replyMessageId, const int* checkType) {
    json body = Routed(messageId, replyMessageId);
    body["sdkProcessId"] = kProcessId;
    body["appId"] = kClientId;
    if (checkType != nullptr) body["chkPwdType"] = *checkType;
    return body.dump();
}

struct RequestCase {
    const char* name;  // the export
    const char* apiName;
    int (*call)();
    const char* answer;
    // Builds and serialises the body, parsing the call's JSON arguments.
    std::string (*floorBody)();
    // JSON work on the parsed answer beyond its parse; may be null.
    void (*readAnswer)(const json& answer);
};

const RequestCase kRequestCases[] = {
    {"SignIn", "SignIn", [] { return SignIn(kAppId, kScope, kExtendedParams); }, kSignInAnswer,
     [] { return SignInBody(0, 1, kExtendedParams); }, [](const json& a) { ReadSignInAnswer(a, false); }},
    {"AccountPickerSignIn", "AccountPickerSignIn",
     [] { return AccountPickerSignIn(kAppId, kScope, kExtendedParams); }, kSignInAnswer,
     [] { return SignInBody(1, 0, kExtendedParams); }, [](const json& a) { ReadSignInAnswer(a, true); }},
    {"SilentSignIn", "SilentSignIn", [] { return SilentSignIn(kAppId, kScope, kExtendedParams); },
     kSignInAnswer, [] { return SignInBody(2, 1, kExtendedParams); },
     [](const json& a) { ReadSignInAnswer(a, false); }},
    {"IsAccountLoggedIn", "HasAccountChanged", [] { return IsAccountLoggedIn(); }, R"({"checkResult":"010"})",
     [] {
         json body = Routed(0x8002c, 0x660007);
         body["userId"] = "";
         return body.dump();
     },
     nullptr},
    {"HasAccountChanged", "HasAccountChanged", [] { return HasAccountChanged("u1001"); },
     R"({"checkResult":"010"})",
     [] {
         json body = Routed(0x8002c, 0x660007);
         body["userId"] = "u1001";
         return body.dump();
     },
     nullptr},
    {"GetOAuthDomain", "GetOAuthDomain",
     [] {
         char domain[64];
         return GetOAuthDomain(domain, sizeof domain);
     },
     R"({"oauthDomain":"oauth.lumora.example"})", [] { return Routed(0x80037, 0x66000a).dump(); }, nullptr},
    {"IsSupportAccount", "IsSupportAccount", [] { return IsSupportAccount("GB"); }, R"({"isSupport":"Y"})",
     [] {
         json body = Routed(0x80036, 0x660009);
         body["api"] = "IsSupportAccount";
         body["countryCode"] = "GB";
         return body.dump();
     },
     nullptr},
    {"OpenAccountCenter", "AccountCenter", [] { return OpenAccountCenter(); }, R"({"status":1})",
     [] { return PageBody(0x80032, 0x660008); }, nullptr},
    {"OpenAccountCenterEx", "AccountCenter", [] { return OpenAccountCenterEx(kExParam); }, R"({"status":1})",
     [] {
         benchmark::DoNotOptimize(json::parse(kExParam));
         json body = Routed(0x80032, 0x660008);
         body["sdkProcessId"] = kProcessId;
         body["appId"] = kClientId;
         body["exParam"] = kExParam;
         return body.dump();
     },
     nullptr},
    {"OpenRealNameInfo", "OpenRealNameInfo", [] { return OpenRealNameInfo(kAppId, "sketchbook"); },
     R"({"status":1})",
     [] {
         json body = Routed(0x8004a, 0x66000c);
         body["sdkProcessId"] = kProcessId;
         body["appID"] = kAppId;
         body["sourceApp"] = "sketchbook";
         return body.dump();
     },
     nullptr},
    {"OpenOOBELogin", "OpenOOBELogin", [] { return OpenOOBELogin(); }, R"({"status":0})",
     [] {
         json body = Routed(0x80050, 0x660010);
         body["sdkProcessId"] = kProcessId;
         return body.dump();
     },
     nullptr},
    {"VerifyPassword", "VerifyPassword", [] { return VerifyPassword(1); }, kFlowAnswer,
     [] {
         const int checkType = 1;
         return FlowBody(0x80055, 0x660012, &checkType);
     },
     nullptr},
    {"OpenChildGrowUp", "OpenChildGrowUp", [] { return OpenChildGrowUp(); }, kFlowAnswer,
     [] { return FlowBody(0x8005f, 0x660014, nullptr); }, nullptr},
    {"SetLogoutEnable", "SetLogoutEnable", [] { return SetLogoutEnable(kLogoutParam); },
     R"({"regResult":"LOGOUT_REG_OK"})",
     [] {
         const json param = json::parse(kLogoutParam);
         json body = Routed(0x80052, 0x660011);
         body["appID"] = kClientId;
         body["name"] = param.at("name");
         body["description"] = param.at("description");
         return body.dump();
     },
     nullptr},
};

struct RequestTexts {
    std::string header;
    std::string body;
};

// The floor of one call: header and body built and serialised, the answer's
// header and body parsed once, and the JSON work the answer itself asks for.
// Not inlined, so that a profile shows the floor as one function.
NX_NOINLINE RequestTexts RunFloor(const char* apiName, const std::string& body, const char* answer,
                                  void (*readAnswer)(const json&)) {
    RequestTexts texts{FloorHeader(apiName), body};
    const json answerHeader = json::parse(kAnswerHeader);
    const json answerBody = json::parse(answer);
    benchmark::DoNotOptimize(answerHeader.at("error_code").get_ref<const std::string&>().data());
    if (readAnswer != nullptr) readAnswer(answerBody);
    return texts;
}

NX_NOINLINE RequestTexts RunFloor(const RequestCase& c) {
    return RunFloor(c.apiName, c.floorBody(), c.answer, c.readAnswer);
}

// The kit answers every request with this body until told otherwise, from
// its standing response, which takes no lock of the kit's.
void UseAnswer(const std::string& body) { nxtestkit::SetStandingResponse(nxtestkit::Response::Ok(body)); }

// One call with records on: its result must be 0 and the library must have
// sent exactly the texts the floor builds.
bool CheckAgainstFloor(const char* name, int (*call)(), const RequestTexts& floor) {
    KeepKitRecords(true);
    nxtestkit::SetRecordRequests(true);
    const std::size_t before = nxtestkit::SentRequests().size();
    const int result = call();
    const std::vector<nxtestkit::Request> sent = nxtestkit::SentRequests();
    KeepKitRecords(false);
    if (result != SDK_OK || sent.size() != before + 1 || sent.back().header != floor.header ||
        sent.back().body != floor.body) {
        std::fprintf(stderr, "%s: result %d; the library and its floor differ:\n  %s\n  %s\n  %s\n  %s\n",
                     name, result, sent.empty() ? "" : sent.back().header.c_str(), floor.header.c_str(),
                     sent.empty() ? "" : sent.back().body.c_str(), floor.body.c_str());
        return false;
    }
    return true;
}

// One call of the export, not inlined, so that a profile shows it beside its
// floor.
NX_NOINLINE int CallExport(const RequestCase& c) { return c.call(); }

double FloorAllocations(const RequestCase& c) {
    const std::uint64_t before = AllocationsOnThisThread();
    benchmark::DoNotOptimize(RunFloor(c));
    return static_cast<double>(AllocationsOnThisThread() - before);
}

void BM_Request(benchmark::State& state, const RequestCase& c) {
    UseAnswer(c.answer);
    const double floorAllocations = FloorAllocations(c);
    const std::uint64_t before = AllocationsOnThisThread();
    for (auto _ : state) benchmark::DoNotOptimize(CallExport(c));
    ReportAllocations(state, before);
    state.counters["floor_allocs"] = floorAllocations;
}

void BM_RequestFloor(benchmark::State& state, const RequestCase& c) {
    const std::uint64_t before = AllocationsOnThisThread();
    for (auto _ : state) benchmark::DoNotOptimize(RunFloor(c));
    ReportAllocations(state, before);
}

std::string ExtendedParamsOfSize(benchmark::State& state) {
    return ObjectOfSize(static_cast<std::size_t>(state.range(0)));
}

void BM_SignInExtendedParams(benchmark::State& state) {
    const std::string params = ExtendedParamsOfSize(state);
    UseAnswer(kSignInAnswer);
    const std::uint64_t before = AllocationsOnThisThread();
    for (auto _ : state) benchmark::DoNotOptimize(SignIn(kAppId, kScope, params.c_str()));
    ReportAllocations(state, before);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_SignInExtendedParamsFloor(benchmark::State& state) {
    const std::string params = ExtendedParamsOfSize(state);
    const auto read = [](const json& a) { ReadSignInAnswer(a, false); };
    const std::uint64_t before = AllocationsOnThisThread();
    for (auto _ : state) {
        benchmark::DoNotOptimize(RunFloor("SignIn", SignInBody(0, 1, params.c_str()), kSignInAnswer, read));
    }
    ReportAllocations(state, before);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// The case the thread series runs.
const RequestCase& ThreadedCase() {
    for (const RequestCase& c : kRequestCases) {
        if (std::string_view(c.name) == "IsSupportAccount") return c;
    }
    return kRequestCases[0];
}

// Requests from several application threads at once; the request path shares
// no lock, so throughput should grow with the threads.
void BM_RequestThreads(benchmark::State& state) {
    const RequestCase& c = ThreadedCase();
    if (state.thread_index() == 0) UseAnswer(c.answer);
    for (auto _ : state) benchmark::DoNotOptimize(CallExport(c));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// The floor of the same request in as many threads: the JSON work alone,
// with nothing shared, shows how far this machine lets threads scale.
void BM_RequestFloorThreads(benchmark::State& state) {
    const RequestCase& c = ThreadedCase();
    for (auto _ : state) benchmark::DoNotOptimize(RunFloor(c));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

}  // namespace

bool CheckRequestFloors() {
    bool same = true;
    for (const RequestCase& c : kRequestCases) {
        UseAnswer(c.answer);
        same = CheckAgainstFloor(c.name, c.call, RunFloor(c)) && same;
    }
    UseAnswer(kSignInAnswer);
    const std::string params = ObjectOfSize(4096);
    const RequestTexts floor = RunFloor("SignIn", SignInBody(0, 1, params.c_str()), kSignInAnswer, nullptr);
    static std::string checkedParams;
    checkedParams = params;
    same = CheckAgainstFloor(
               "SignIn with 4 KiB extendedParams",
               [] { return SignIn(kAppId, kScope, checkedParams.c_str()); }, floor) &&
           same;
    return same;
}

void RegisterRequestBenchmarks() {
    for (const RequestCase& c : kRequestCases) {
        benchmark::RegisterBenchmark((std::string("BM_Request/") + c.name).c_str(), BM_Request, c);
        benchmark::RegisterBenchmark((std::string("BM_RequestFloor/") + c.name).c_str(), BM_RequestFloor, c);
    }
    ApplySizes(benchmark::RegisterBenchmark("BM_SignInExtendedParams", BM_SignInExtendedParams));
    ApplySizes(benchmark::RegisterBenchmark("BM_SignInExtendedParamsFloor", BM_SignInExtendedParamsFloor));
    for (auto* threads : {benchmark::RegisterBenchmark("BM_RequestThreads", BM_RequestThreads),
                          benchmark::RegisterBenchmark("BM_RequestFloorThreads", BM_RequestFloorThreads)}) {
        threads->Threads(1)->Threads(2)->Threads(4)->Threads(8)->UseRealTime();
    }
}

}  // namespace bench
