// Benchmarks of the exports that send a request, each beside its floors: the
// same JSON work done once, naively, with nlohmann/json (Floor), the same with
// the header built once (Lean), the call as a hand-written path makes it
// (Hand), and a copy of its bytes (Limit). The test kit answers every request
// at once with a canned successful answer.
#include "requests_bench.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "NxAccountSdk.h"
#include "alloc_counter.h"
#include "base_link/qvscore_base.h"
#include "bench_support.h"
#include "frame/compiler.h"
#include "hand_json.h"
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
constexpr const char* kPlainSignInAnswer =
    R"({"accessCode":"ac-4f9c2b7e1d3a","errorCode":0,"messageId":6684673})";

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
    json body = extendedParams != nullptr ? json::parse(extendedParams) : json::object();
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
    json info =
        answer.contains("exMsg") ? json::parse(answer.at("exMsg").get_ref<const std::string&>()) : json();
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

// ---- The hand-written path: the body appended straight into one string in
// its members' order, the answer checked by one scan that keeps its members
// and read from what it kept, the same texts through the kit and the same
// log lines through the base library's log as the library writes.

thread_local int t_handNotification = -100;

NX_NOINLINE void HandNotify(int type, const char* data, const char* data2) {
    t_handNotification = type;
    benchmark::DoNotOptimize(data);
    benchmark::DoNotOptimize(data2);
}

// Members appended in the order given, which is the sorted order.
class HandObject {
public:
    explicit HandObject(std::string& out) : out_(out) { out_ += '{'; }
    void Int(std::string_view key, std::int64_t value) {
        Key(key);
        hand::AppendNumber(out_, value);
    }
    bool Text(std::string_view key, std::string_view value) {
        Key(key);
        return hand::AppendString(out_, value);
    }
    void Raw(std::string_view key, std::string_view value) {
        Key(key);
        out_.append(value);
    }
    void End() { out_ += '}'; }

    // Where the members written so far end, to go back to.
    struct Mark {
        std::size_t size;
        bool first;
    };
    Mark Here() const { return {out_.size(), first_}; }
    void Back(const Mark& mark) {
        out_.resize(mark.size);
        first_ = mark.first;
    }

private:
    void Key(std::string_view key) {
        if (!first_) out_ += ',';
        first_ = false;
        hand::AppendKey(out_, key);
    }
    std::string& out_;
    bool first_ = true;
};

constexpr std::int64_t kToModule = 0x80000;
constexpr std::int64_t kFromModule = 0x660000;

// A body's constant text with a place for each of the caller's values, as a
// careful hand keeps it: written once by the appender with a mark where each
// value goes, then the pieces and the values appended for every call.
class HandTemplate {
public:
    static constexpr std::string_view kMark = "\x01";

    template <typename Write>
    explicit HandTemplate(Write write) {
        std::string text;
        HandObject body(text);
        write(body);
        body.End();
        std::size_t from = 0;
        for (std::size_t at = text.find(kMark); at != std::string::npos; at = text.find(kMark, from)) {
            pieces_.push_back(text.substr(from, at - from));
            from = at + kMark.size();
        }
        pieces_.push_back(text.substr(from));
    }

    // A caller's value: a text, or a number.
    struct Value {
        Value(const char* text) : text(text), isText(true) {}
        Value(std::int64_t number) : number(number) {}
        std::string_view text;
        std::int64_t number = 0;
        bool isText = false;
    };

    // The body with the values in the places, in order; false when a text is
    // not valid UTF-8.
    bool Fill(std::string& out, std::initializer_list<Value> values) const {
        bool sound = true;
        const std::string* piece = pieces_.data();
        out.append(*piece++);
        for (const Value& value : values) {
            if (value.isText) {
                sound = hand::AppendString(out, value.text) && sound;
            } else {
                hand::AppendNumber(out, value.number);
            }
            out.append(*piece++);
        }
        return sound;
    }

private:
    std::vector<std::string> pieces_;
};

// The hand path's Routed, with one text member after the routing when
// textKey is not empty.
inline bool HandRouted(std::string& out, std::int64_t messageId, std::int64_t reply,
                       std::string_view textKey = {}, std::string_view text = {}) {
    HandObject body(out);
    body.Int("fromModuleId", kFromModule);
    body.Int("messageId", messageId);
    body.Int("replyMessageId", reply);
    body.Int("toModuleId", kToModule);
    const bool sound = textKey.empty() || body.Text(textKey, text);
    body.End();
    return sound;
}

// The client id, asked of the base library for every body that carries it,
// as any caller must: it is the base library's to change.
std::string HandClientId() {
    constexpr int kSize = 40;
    char buffer[kSize] = {};
    GetClientId(buffer, kSize);
    return std::string(buffer, strnlen(buffer, kSize));
}

// The hand path's PageBody, and FlowBody with a check type when withCheck
// is set: the client id and the check type are the caller's values.
template <std::int64_t messageId, std::int64_t reply, bool withCheck = false>
bool HandPageBody(std::string& out, std::int64_t checkType = 0) {
    static const HandTemplate body([](HandObject& b) {
        b.Raw("appId", HandTemplate::kMark);
        if (withCheck) b.Raw("chkPwdType", HandTemplate::kMark);
        b.Int("fromModuleId", kFromModule);
        b.Int("messageId", messageId);
        b.Int("replyMessageId", reply);
        b.Int("sdkProcessId", kProcessId);
        b.Int("toModuleId", kToModule);
    });
    const std::string clientId = HandClientId();
    if (withCheck) return body.Fill(out, {clientId.c_str(), checkType});
    return body.Fill(out, {clientId.c_str()});
}

// The account check's body: the user id is the caller's value.
const HandTemplate& AccountCheckBody() {
    static const HandTemplate body([](HandObject& b) {
        b.Int("fromModuleId", kFromModule);
        b.Int("messageId", 0x8002c);
        b.Int("replyMessageId", 0x660007);
        b.Int("toModuleId", kToModule);
        b.Raw("userId", HandTemplate::kMark);
    });
    return body;
}

// The sign-in body without extendedParams, of each sign-in type: the login
// type, appId and scope are the caller's values.
bool HandPlainSignInBody(std::string& out, std::int64_t signInType, std::int64_t loginType) {
    const auto make = [](std::int64_t type) {
        return HandTemplate([type](HandObject& b) {
            b.Raw("accountLoginType", HandTemplate::kMark);
            b.Int("accountSignInType", type);
            b.Text("api", "GetAccessCode");
            b.Raw("appId", HandTemplate::kMark);
            b.Int("fromModuleId", kFromModule);
            b.Int("messageId", 0x8002a);
            b.Int("replyMessageId", 0x660001);
            b.Raw("scope", HandTemplate::kMark);
            b.Int("sdkProcessId", kProcessId);
            b.Int("toModuleId", kToModule);
        });
    };
    static const HandTemplate bodies[] = {make(0), make(1), make(2)};
    return bodies[static_cast<std::size_t>(signInType)].Fill(out, {loginType, kAppId, kScope});
}

// A member of the sign-in body that the library sets, in sorted order.
struct FixedMember {
    std::string_view key;
    std::int64_t number;
    const char* text;  // null: the number
};

// The sign-in body: extendedParams' members (sorted, as the benchmark's are)
// merged with the library's, which win on a name they share.
bool HandSignInBody(std::string& out, std::int64_t signInType, std::int64_t loginType, const char* extended) {
    if (extended == nullptr) return HandPlainSignInBody(out, signInType, loginType);
    const FixedMember fixed[] = {
        {"accountLoginType", loginType, nullptr},
        {"accountSignInType", signInType, nullptr},
        {"api", 0, "GetAccessCode"},
        {"appId", 0, kAppId},
        {"fromModuleId", kFromModule, nullptr},
        {"messageId", 0x8002a, nullptr},
        {"replyMessageId", 0x660001, nullptr},
        {"scope", 0, kScope},
        {"sdkProcessId", kProcessId, nullptr},
        {"toModuleId", kToModule, nullptr},
    };
    constexpr std::size_t kFixed = sizeof fixed / sizeof fixed[0];
    HandObject body(out);
    std::size_t next = 0;
    bool sound = true;
    const auto put = [&](const FixedMember& member) {
        if (member.text == nullptr) {
            body.Int(member.key, member.number);
        } else {
            sound = body.Text(member.key, member.text) && sound;
        }
    };
    // extendedParams' members are written as the scan passes them, and taken
    // back when it turns out not to be JSON.
    if (extended != nullptr) {
        const HandObject::Mark start = body.Here();
        const std::size_t nextBefore = next;
        const bool soundBefore = sound;
        std::string_view last;
        bool sorted = true;
        auto merge = [&](const hand::Member& member) {
            if (member.key <= last) sorted = false;  // the benchmark's members are sorted
            last = member.key;
            while (next < kFixed && fixed[next].key < member.key) put(fixed[next++]);
            if (next < kFixed && fixed[next].key == member.key) return;
            body.Raw(member.key, member.value);
        };
        if (hand::Scan(extended, 1, merge)) {
            sound = sorted && sound;
        } else {
            body.Back(start);
            next = nextBefore;
            sound = soundBefore;
        }
    }
    while (next < kFixed) put(fixed[next++]);
    body.End();
    return sound;
}

bool HandHeaderOk(std::string_view header) {
    const hand::Record answer(header, 1);
    std::string scratch;
    return answer.Valid() && hand::Text(answer.Find(answer.Root(), "error_code"), scratch) == "0";
}

// The answer to a sign-in: the access code and the account information
// handed to the application.
int HandSignInAnswer(std::string_view body, bool accountPicker) {
    const hand::Record answer(body, 1);
    if (!answer.Valid()) return SDK_ERR_FAILED;
    const std::string_view root = answer.Root();
    if (answer.Find(root, "messageId") != "6684673" || answer.Find(root, "errorCode") != "0") return -1;
    std::string scratch;
    const std::string code(hand::Text(answer.Find(root, "accessCode"), scratch));
    std::string info;
    const std::string_view exMsg = answer.Find(root, "exMsg");
    if (!exMsg.empty()) {
        info = hand::Text(exMsg, scratch);
        if (!hand::Valid(info)) info = "null";
    } else {
        info = "null";
    }
    if (accountPicker) info.insert(1, R"("accountAttr":"0",)");
    HandNotify(NOTIFY_SIGNED_IN, code.c_str(), info.c_str());
    return SDK_OK;
}

// An answer with a text member: its content as written.
std::string_view HandTextMember(std::string_view body, std::string_view key, std::string& scratch) {
    const hand::Record answer(body, 1);
    return hand::Text(answer.Find(answer.Root(), key), scratch);
}

int HandCheckResult(std::string_view body) {
    std::string scratch;
    const std::string_view flags = HandTextMember(body, "checkResult", scratch);
    return flags.size() >= 2 && flags[1] == '1' && flags[0] != '1' ? SDK_OK : -1;
}

int HandStatus(std::string_view body) {
    const hand::Record answer(body, 1);
    return answer.Find(answer.Root(), "status").empty() ? -1 : SDK_OK;
}

// The answer of a password check or a child-account flow.
int HandFlowAnswer(std::string_view body) {
    const hand::Record answer(body, 2);
    return answer.Find(answer.Find(answer.Root(), "result"), "vemiErrType") == "0" ? SDK_OK : -1;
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
    // The hand path's body, appended; false when an argument cannot be sent.
    bool (*handBody)(std::string& out);
    // The hand path's reading of the answer body: the call's result.
    int (*handAnswer)(std::string_view body);
};

const RequestCase kRequestCases[] = {
    {"SignIn", "SignIn", [] { return SignIn(kAppId, kScope, kExtendedParams); }, kSignInAnswer,
     [] { return SignInBody(0, 1, kExtendedParams); }, [](const json& a) { ReadSignInAnswer(a, false); },
     [](std::string& out) { return HandSignInBody(out, 0, 1, kExtendedParams); },
     [](std::string_view body) { return HandSignInAnswer(body, false); }},
    {"SignInPlain", "SignIn", [] { return SignIn(kAppId, kScope, nullptr); }, kPlainSignInAnswer,
     [] { return SignInBody(0, 1, nullptr); }, [](const json& a) { ReadSignInAnswer(a, false); },
     [](std::string& out) { return HandSignInBody(out, 0, 1, nullptr); },
     [](std::string_view body) { return HandSignInAnswer(body, false); }},
    {"AccountPickerSignIn", "AccountPickerSignIn",
     [] { return AccountPickerSignIn(kAppId, kScope, kExtendedParams); }, kSignInAnswer,
     [] { return SignInBody(1, 0, kExtendedParams); }, [](const json& a) { ReadSignInAnswer(a, true); },
     [](std::string& out) { return HandSignInBody(out, 1, 0, kExtendedParams); },
     [](std::string_view body) { return HandSignInAnswer(body, true); }},
    {"SilentSignIn", "SilentSignIn", [] { return SilentSignIn(kAppId, kScope, kExtendedParams); },
     kSignInAnswer, [] { return SignInBody(2, 1, kExtendedParams); },
     [](const json& a) { ReadSignInAnswer(a, false); },
     [](std::string& out) { return HandSignInBody(out, 2, 1, kExtendedParams); },
     [](std::string_view body) { return HandSignInAnswer(body, false); }},
    {"IsAccountLoggedIn", "HasAccountChanged", [] { return IsAccountLoggedIn(); }, R"({"checkResult":"010"})",
     [] {
         json body = Routed(0x8002c, 0x660007);
         body["userId"] = "";
         return body.dump();
     },
     nullptr, [](std::string& out) { return AccountCheckBody().Fill(out, {""}); }, HandCheckResult},
    {"HasAccountChanged", "HasAccountChanged", [] { return HasAccountChanged("u1001"); },
     R"({"checkResult":"010"})",
     [] {
         json body = Routed(0x8002c, 0x660007);
         body["userId"] = "u1001";
         return body.dump();
     },
     nullptr, [](std::string& out) { return AccountCheckBody().Fill(out, {"u1001"}); }, HandCheckResult},
    {"GetOAuthDomain", "GetOAuthDomain",
     [] {
         char domain[64];
         return GetOAuthDomain(domain, sizeof domain);
     },
     R"({"oauthDomain":"oauth.lumora.example"})", [] { return Routed(0x80037, 0x66000a).dump(); }, nullptr,
     [](std::string& out) {
         static const std::string text = [] {
             std::string body;
             HandRouted(body, 0x80037, 0x66000a);
             return body;
         }();
         out.append(text);
         return true;
     },
     [](std::string_view body) -> int {
         std::string scratch;
         const std::string_view domain = HandTextMember(body, "oauthDomain", scratch);
         char buffer[64];
         if (domain.empty() || domain.size() >= sizeof buffer) return -1;
         std::memcpy(buffer, domain.data(), domain.size());
         buffer[domain.size()] = '\0';
         benchmark::DoNotOptimize(buffer);
         return SDK_OK;
     }},
    {"IsSupportAccount", "IsSupportAccount", [] { return IsSupportAccount("GB"); }, R"({"isSupport":"Y"})",
     [] {
         json body = Routed(0x80036, 0x660009);
         body["api"] = "IsSupportAccount";
         body["countryCode"] = "GB";
         return body.dump();
     },
     nullptr,
     [](std::string& out) {
         static const HandTemplate body([](HandObject& b) {
             b.Text("api", "IsSupportAccount");
             b.Raw("countryCode", HandTemplate::kMark);
             b.Int("fromModuleId", kFromModule);
             b.Int("messageId", 0x80036);
             b.Int("replyMessageId", 0x660009);
             b.Int("toModuleId", kToModule);
         });
         return body.Fill(out, {"GB"});
     },
     [](std::string_view body) -> int {
         std::string scratch;
         const std::string_view support = HandTextMember(body, "isSupport", scratch);
         return !support.empty() && support[0] == 'Y' ? SDK_OK : -1;
     }},
    {"OpenAccountCenter", "AccountCenter", [] { return OpenAccountCenter(); }, R"({"status":1})",
     [] { return PageBody(0x80032, 0x660008); }, nullptr,
     [](std::string& out) { return HandPageBody<0x80032, 0x660008>(out); }, HandStatus},
    {"OpenAccountCenterEx", "AccountCenter", [] { return OpenAccountCenterEx(kExParam); }, R"({"status":1})",
     [] {
         benchmark::DoNotOptimize(json::parse(kExParam));
         json body = Routed(0x80032, 0x660008);
         body["sdkProcessId"] = kProcessId;
         body["appId"] = kClientId;
         body["exParam"] = kExParam;
         return body.dump();
     },
     nullptr,
     [](std::string& out) {
         static const HandTemplate withParam([](HandObject& b) {
             b.Raw("appId", HandTemplate::kMark);
             b.Raw("exParam", HandTemplate::kMark);
             b.Int("fromModuleId", kFromModule);
             b.Int("messageId", 0x80032);
             b.Int("replyMessageId", 0x660008);
             b.Int("sdkProcessId", kProcessId);
             b.Int("toModuleId", kToModule);
         });
         if (hand::Valid(kExParam)) return withParam.Fill(out, {HandClientId().c_str(), kExParam});
         return HandPageBody<0x80032, 0x660008>(out);
     },
     HandStatus},
    {"OpenRealNameInfo", "OpenRealNameInfo", [] { return OpenRealNameInfo(kAppId, "sketchbook"); },
     R"({"status":1})",
     [] {
         json body = Routed(0x8004a, 0x66000c);
         body["sdkProcessId"] = kProcessId;
         body["appID"] = kAppId;
         body["sourceApp"] = "sketchbook";
         return body.dump();
     },
     nullptr,
     [](std::string& out) {
         static const HandTemplate body([](HandObject& b) {
             b.Raw("appID", HandTemplate::kMark);
             b.Int("fromModuleId", kFromModule);
             b.Int("messageId", 0x8004a);
             b.Int("replyMessageId", 0x66000c);
             b.Int("sdkProcessId", kProcessId);
             b.Raw("sourceApp", HandTemplate::kMark);
             b.Int("toModuleId", kToModule);
         });
         return body.Fill(out, {kAppId, "sketchbook"});
     },
     HandStatus},
    {"OpenOOBELogin", "OpenOOBELogin", [] { return OpenOOBELogin(); }, R"({"status":0})",
     [] {
         json body = Routed(0x80050, 0x660010);
         body["sdkProcessId"] = kProcessId;
         return body.dump();
     },
     nullptr,
     [](std::string& out) {
         static const HandTemplate body([](HandObject& b) {
             b.Int("fromModuleId", kFromModule);
             b.Int("messageId", 0x80050);
             b.Int("replyMessageId", 0x660010);
             b.Int("sdkProcessId", kProcessId);
             b.Int("toModuleId", kToModule);
         });
         return body.Fill(out, {});
     },
     HandStatus},
    {"VerifyPassword", "VerifyPassword", [] { return VerifyPassword(1); }, kFlowAnswer,
     [] {
         const int checkType = 1;
         return FlowBody(0x80055, 0x660012, &checkType);
     },
     nullptr, [](std::string& out) { return HandPageBody<0x80055, 0x660012, true>(out, 1); }, HandFlowAnswer},
    {"OpenChildGrowUp", "OpenChildGrowUp", [] { return OpenChildGrowUp(); }, kFlowAnswer,
     [] { return FlowBody(0x8005f, 0x660014, nullptr); }, nullptr,
     [](std::string& out) { return HandPageBody<0x8005f, 0x660014>(out); }, HandFlowAnswer},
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
     nullptr,
     [](std::string& out) {
         const hand::Record param(kLogoutParam, 1);
         if (!param.Valid()) return false;
         HandObject body(out);
         const bool sound = body.Text("appID", HandClientId());
         body.Raw("description", param.Find(param.Root(), "description"));
         body.Int("fromModuleId", kFromModule);
         body.Int("messageId", 0x80052);
         body.Raw("name", param.Find(param.Root(), "name"));
         body.Int("replyMessageId", 0x660011);
         body.Int("toModuleId", kToModule);
         body.End();
         return sound;
     },
     [](std::string_view body) -> int {
         std::string scratch;
         return HandTextMember(body, "regResult", scratch) == "LOGOUT_REG_OK" ? SDK_OK : -1;
     }},
};
constexpr std::size_t kCaseCount = sizeof kRequestCases / sizeof kRequestCases[0];

// The row of the case of that name (the first row for an unknown one).
std::size_t RowNamed(std::string_view name) {
    for (std::size_t row = 0; row < kCaseCount; ++row) {
        if (name == kRequestCases[row].name) return row;
    }
    return 0;
}

struct RequestTexts {
    std::string header;
    std::string body;
};

// What the check before the benchmarks saw of each call: its texts and log
// lines, which the hand path sends and writes again, and the lean floor's
// header. A benchmark is registered with its case's row, in this table and
// in kRequestCases.
struct Recorded {
    RequestTexts sent;
    std::vector<nxtestkit::LogLine> logs;
};
Recorded g_recorded[kCaseCount];

// The floor of one call: header and body built and serialised, the answer's
// header and body parsed once, and the JSON work the answer itself asks for.
// Not inlined, so that a profile shows the floor as one function. The lean
// floor takes a header built once.
NX_NOINLINE RequestTexts RunFloor(const std::string& header, const std::string& body, const char* answer,
                                  void (*readAnswer)(const json&)) {
    RequestTexts texts{header, body};
    const json answerHeader = json::parse(kAnswerHeader);
    const json answerBody = json::parse(answer);
    benchmark::DoNotOptimize(answerHeader.at("error_code").get_ref<const std::string&>().data());
    if (readAnswer != nullptr) readAnswer(answerBody);
    return texts;
}

NX_NOINLINE RequestTexts RunFloor(const RequestCase& c) {
    return RunFloor(FloorHeader(c.apiName), c.floorBody(), c.answer, c.readAnswer);
}

NX_NOINLINE RequestTexts RunLean(const RequestCase& c, const std::string& header) {
    return RunFloor(header, c.floorBody(), c.answer, c.readAnswer);
}

// The hand path's answer callback: reads the answer while the base library
// holds its texts.
class HandAnswer final : public BaseSDKCallBack {
public:
    explicit HandAnswer(int (*read)(std::string_view)) : read_(read) {}
    void CallBack(int retCode, const char*, const char* header, const char* body) override {
        if (retCode != 0 || header == nullptr || body == nullptr) return;
        result = HandHeaderOk(header) ? read_(body) : -1;
    }
    int result = -1;

private:
    int (*read_)(std::string_view);
};

// One call by the hand path; the body it built is left in body.
NX_NOINLINE int RunHand(const RequestCase& c, const std::string& header, std::string& body) {
    body.clear();
    if (!c.handBody(body)) return SDK_ERR_INVALID_PARAM;
    HandAnswer answer(c.handAnswer);
    SendRequest(header.c_str(), body.c_str(), &answer);
    return answer.result;
}

NX_NOINLINE int RunHandCall(const RequestCase& c, const Recorded& recorded) {
    std::string body;
    const int result = RunHand(c, recorded.sent.header, body);
    WriteLines(recorded.logs);
    return result;
}

// The limit: the bytes of the call copied once, the request's texts and the
// answer's, into a buffer that is already there.
NX_NOINLINE void RunLimit(const std::string_view* texts, std::size_t count, char* buffer) {
    for (std::size_t index = 0; index < count; ++index) {
        std::memcpy(buffer, texts[index].data(), texts[index].size());
        buffer += texts[index].size();
    }
    benchmark::ClobberMemory();
}

// The kit answers every request with this body until told otherwise, from
// its standing response, which takes no lock of the kit's.
void UseAnswer(const std::string& body) { nxtestkit::SetStandingResponse(nxtestkit::Response::Ok(body)); }

// One call with records on: its result must be 0, the library must have sent
// exactly the texts the floor builds and the hand path must build them too.
// The texts and log lines are kept for the hand path.
bool CheckCall(const char* name, int (*call)(), const RequestTexts& floor, Recorded& recorded) {
    KeepKitRecords(true);
    const std::size_t before = nxtestkit::SentRequests().size();
    const int result = call();
    const std::vector<nxtestkit::Request> sent = nxtestkit::SentRequests();
    recorded.logs = nxtestkit::Logs();
    KeepKitRecords(false);
    if (result != SDK_OK || sent.size() != before + 1 || sent.back().header != floor.header ||
        sent.back().body != floor.body) {
        std::fprintf(stderr, "%s: result %d; the library and its floor differ:\n  %s\n  %s\n  %s\n  %s\n",
                     name, result, sent.empty() ? "" : sent.back().header.c_str(), floor.header.c_str(),
                     sent.empty() ? "" : sent.back().body.c_str(), floor.body.c_str());
        return false;
    }
    recorded.sent = {sent.back().header, sent.back().body};
    return true;
}

bool CheckHand(const char* name, const RequestCase& c, const Recorded& recorded) {
    std::string body;
    t_handNotification = -100;
    const int result = RunHand(c, recorded.sent.header, body);
    if (result == SDK_OK && body == recorded.sent.body) return true;
    std::fprintf(stderr, "%s: the hand path gives %d and differs:\n  %s\n  %s\n", name, result, body.c_str(),
                 recorded.sent.body.c_str());
    return false;
}

// One call of the export, not inlined, so that a profile shows it beside its
// floor.
NX_NOINLINE int CallExport(const RequestCase& c) { return c.call(); }

template <typename Run>
double AllocationsOf(Run&& run) {
    const std::uint64_t before = AllocationsOnThisThread();
    run();
    return static_cast<double>(AllocationsOnThisThread() - before);
}

// The kit's own allocations for one request: its copies of the texts and of
// the answer, which any caller of the base library pays.
class IgnoredAnswer final : public BaseSDKCallBack {
public:
    void CallBack(int, const char*, const char*, const char*) override {}
};

double KitAllocations(const Recorded& recorded) {
    IgnoredAnswer ignored;
    return AllocationsOf(
        [&] { SendRequest(recorded.sent.header.c_str(), recorded.sent.body.c_str(), &ignored); });
}

void BM_Request(benchmark::State& state, std::size_t row) {
    const RequestCase& c = kRequestCases[row];
    const Recorded& recorded = g_recorded[row];
    UseAnswer(c.answer);
    const double kitAllocations = KitAllocations(recorded);
    const double floorAllocations = AllocationsOf([&] { benchmark::DoNotOptimize(RunFloor(c)); });
    const double handAllocations = AllocationsOf([&] { benchmark::DoNotOptimize(RunHandCall(c, recorded)); });
    const std::uint64_t before = AllocationsOnThisThread();
    for (auto _ : state) benchmark::DoNotOptimize(CallExport(c));
    ReportAllocations(state, before);
    state.counters["floor_allocs"] = floorAllocations;
    state.counters["hand_allocs"] = handAllocations;
    state.counters["log_lines"] = static_cast<double>(recorded.logs.size());
    state.counters["log_allocs"] = LineAllocations(recorded.logs);
    state.counters["kit_allocs"] = kitAllocations;
}

void BM_RequestFloor(benchmark::State& state, std::size_t row) {
    const RequestCase& c = kRequestCases[row];
    const std::uint64_t before = AllocationsOnThisThread();
    for (auto _ : state) benchmark::DoNotOptimize(RunFloor(c));
    ReportAllocations(state, before);
}

void BM_RequestLean(benchmark::State& state, std::size_t row) {
    const RequestCase& c = kRequestCases[row];
    const std::string& header = g_recorded[row].sent.header;
    const std::uint64_t before = AllocationsOnThisThread();
    for (auto _ : state) benchmark::DoNotOptimize(RunLean(c, header));
    ReportAllocations(state, before);
}

void BM_RequestHand(benchmark::State& state, std::size_t row) {
    const RequestCase& c = kRequestCases[row];
    const Recorded& recorded = g_recorded[row];
    UseAnswer(c.answer);
    const std::uint64_t before = AllocationsOnThisThread();
    for (auto _ : state) benchmark::DoNotOptimize(RunHandCall(c, recorded));
    ReportAllocations(state, before);
}

void BM_RequestLimit(benchmark::State& state, std::size_t row) {
    const RequestCase& c = kRequestCases[row];
    const Recorded& recorded = g_recorded[row];
    const std::string_view texts[] = {recorded.sent.header, recorded.sent.body, kAnswerHeader, c.answer};
    std::string buffer(recorded.sent.header.size() + recorded.sent.body.size() + 64 + std::strlen(c.answer),
                       '\0');
    for (auto _ : state) RunLimit(texts, 4, buffer.data());
}

// The size series: SignIn with extendedParams of state.range(0) bytes.
std::string g_sizedParams;
const RequestCase kSizedCase = {
    "SignIn",
    "SignIn",
    [] { return SignIn(kAppId, kScope, g_sizedParams.c_str()); },
    kSignInAnswer,
    [] { return SignInBody(0, 1, g_sizedParams.c_str()); },
    [](const json& a) { ReadSignInAnswer(a, false); },
    [](std::string& out) { return HandSignInBody(out, 0, 1, g_sizedParams.c_str()); },
    [](std::string_view body) { return HandSignInAnswer(body, false); },
};

void UseSizedParams(benchmark::State& state) {
    const std::string params = ObjectOfSize(static_cast<std::size_t>(state.range(0)));
    if (params != g_sizedParams) g_sizedParams = params;
}

void BM_SignInExtendedParams(benchmark::State& state) {
    UseSizedParams(state);
    UseAnswer(kSignInAnswer);
    const std::uint64_t before = AllocationsOnThisThread();
    for (auto _ : state) benchmark::DoNotOptimize(CallExport(kSizedCase));
    ReportAllocations(state, before);
    ReportBytes(state);
}

void BM_SignInExtendedParamsFloor(benchmark::State& state) {
    UseSizedParams(state);
    const std::uint64_t before = AllocationsOnThisThread();
    for (auto _ : state) benchmark::DoNotOptimize(RunFloor(kSizedCase));
    ReportAllocations(state, before);
    ReportBytes(state);
}

void BM_SignInExtendedParamsHand(benchmark::State& state) {
    UseSizedParams(state);
    UseAnswer(kSignInAnswer);
    const Recorded& signIn = g_recorded[RowNamed(kSizedCase.name)];
    const std::string header = signIn.sent.header;
    const std::uint64_t before = AllocationsOnThisThread();
    for (auto _ : state) {
        // A body of its own for each call, as the library's.
        std::string body;
        benchmark::DoNotOptimize(RunHand(kSizedCase, header, body));
        WriteLines(signIn.logs);
    }
    ReportAllocations(state, before);
    ReportBytes(state);
}

void BM_SignInExtendedParamsLimit(benchmark::State& state) {
    UseSizedParams(state);
    std::string buffer(g_sizedParams.size() + 1024, '\0');
    const std::string_view texts[] = {g_recorded[RowNamed(kSizedCase.name)].sent.header, g_sizedParams,
                                      kAnswerHeader, kSignInAnswer};
    for (auto _ : state) RunLimit(texts, 4, buffer.data());
    ReportBytes(state);
}

// Requests from several application threads at once: IsSupportAccount, whose
// path takes no lock, and SignIn, which records its kind in the sign-in
// session.
void BM_RequestThreads(benchmark::State& state, std::size_t row) {
    const RequestCase& c = kRequestCases[row];
    if (state.thread_index() == 0) UseAnswer(c.answer);
    for (auto _ : state) benchmark::DoNotOptimize(CallExport(c));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// The hand path of the same call in as many threads: what this machine and
// the kit let threads scale to.
void BM_RequestHandThreads(benchmark::State& state, std::size_t row) {
    const RequestCase& c = kRequestCases[row];
    const Recorded& recorded = g_recorded[row];
    if (state.thread_index() == 0) UseAnswer(c.answer);
    for (auto _ : state) benchmark::DoNotOptimize(RunHandCall(c, recorded));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// The naive floor in as many threads: the JSON work alone, sharing nothing.
void BM_RequestFloorThreads(benchmark::State& state, std::size_t row) {
    const RequestCase& c = kRequestCases[row];
    for (auto _ : state) benchmark::DoNotOptimize(RunFloor(c));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

}  // namespace

bool CheckRequestFloors() {
    bool same = true;
    for (std::size_t row = 0; row < kCaseCount; ++row) {
        const RequestCase& c = kRequestCases[row];
        UseAnswer(c.answer);
        Recorded& recorded = g_recorded[row];
        same = CheckCall(c.name, c.call, RunFloor(c), recorded) && CheckHand(c.name, c, recorded) && same;
    }
    UseAnswer(kSignInAnswer);
    for (const std::size_t bytes : {std::size_t{4096}, std::size_t{1} << 20}) {
        g_sizedParams = ObjectOfSize(bytes);
        Recorded sized;
        const std::string name = "SignIn with extendedParams of " + std::to_string(bytes) + " bytes";
        same = CheckCall(name.c_str(), kSizedCase.call, RunFloor(kSizedCase), sized) &&
               CheckHand(name.c_str(), kSizedCase, sized) && same;
    }
    return same;
}

void RegisterRequestBenchmarks() {
    for (std::size_t row = 0; row < kCaseCount; ++row) {
        const std::string name = std::string("/") + kRequestCases[row].name;
        benchmark::RegisterBenchmark(("BM_Request" + name).c_str(), BM_Request, row);
        benchmark::RegisterBenchmark(("BM_RequestFloor" + name).c_str(), BM_RequestFloor, row);
        benchmark::RegisterBenchmark(("BM_RequestLean" + name).c_str(), BM_RequestLean, row);
        benchmark::RegisterBenchmark(("BM_RequestHand" + name).c_str(), BM_RequestHand, row);
        benchmark::RegisterBenchmark(("BM_RequestLimit" + name).c_str(), BM_RequestLimit, row);
    }
    ApplySizes(benchmark::RegisterBenchmark("BM_SignInExtendedParams", BM_SignInExtendedParams));
    ApplySizes(benchmark::RegisterBenchmark("BM_SignInExtendedParamsFloor", BM_SignInExtendedParamsFloor));
    ApplySizes(benchmark::RegisterBenchmark("BM_SignInExtendedParamsHand", BM_SignInExtendedParamsHand));
    ApplySizes(benchmark::RegisterBenchmark("BM_SignInExtendedParamsLimit", BM_SignInExtendedParamsLimit));
    for (const char* name : {"IsSupportAccount", "SignIn"}) {
        const std::size_t row = RowNamed(name);
        const std::string suffix = std::string("/") + name;
        for (auto* threads :
             {benchmark::RegisterBenchmark(("BM_RequestThreads" + suffix).c_str(), BM_RequestThreads, row),
              benchmark::RegisterBenchmark(("BM_RequestHandThreads" + suffix).c_str(), BM_RequestHandThreads,
                                           row),
              benchmark::RegisterBenchmark(("BM_RequestFloorThreads" + suffix).c_str(),
                                           BM_RequestFloorThreads, row)}) {
            threads->Threads(1)->Threads(2)->Threads(4)->Threads(8)->UseRealTime();
        }
    }
}

}  // namespace bench
