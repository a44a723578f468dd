#include "replay.h"

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "NxAccountSdk.h"
#include "export_list.h"
#include "nx_testkit.h"
#include "secrets.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace demo {

namespace {

using Json = nlohmann::json;
using Text = std::optional<std::string>;

constexpr const char* kFormat = "NxAccountSdk base traffic";
// A replay holds the whole recording; the recorder's default cap is 64 MiB.
constexpr std::uintmax_t kMaxRecordingBytes = 256u << 20;
constexpr std::size_t kMaxEvents = 1000000;
// How long the library may take to send a recorded request on its own (a
// resent sign-in on its broadcast thread): a bound for a hang, not a pace.
constexpr auto kRequestWait = std::chrono::seconds(10);
constexpr int kOAuthBufferSize = 4096;

enum ExitCode { kSame = 0, kDiverged = 1, kUnusable = 2 };

struct Answer {
    int retCode = 0;
    Text extra;
    Text header;
    Text body;
};

struct RecordedRequest {
    std::size_t line;
    int thread;
    std::string header;
    std::string body;
    std::optional<Answer> answer;  // none: the base library did not call back
};

// What the replay does itself: enter an export, or deliver a broadcast.
struct Step {
    std::size_t line;
    int thread;
    std::string exportName;  // empty for a broadcast
    Text message;
    std::size_t requestsBefore;  // how many recorded requests come before it
};

struct Recording {
    bool masked = true;
    std::string processId;
    Text clientId;
    std::optional<int> initStatus;
    std::vector<Step> steps;
    std::vector<RecordedRequest> requests;
    std::string endNote;
};

Text TextOf(const Json& object, const char* name) {
    const auto member = object.find(name);
    if (member == object.end() || !member->is_string()) return std::nullopt;
    return member->get<std::string>();
}

int NumberOf(const Json& object, const char* name) {
    const auto member = object.find(name);
    return member != object.end() && member->is_number_integer() ? member->get<int>() : 0;
}

std::string OwnProcessId() {
#if defined(_WIN32)
    return std::to_string(GetCurrentProcessId());
#else
    return std::to_string(getpid());
#endif
}

// The recording's process id in "sdkProcessId" members (also in JSON held in
// strings) becomes this process's, which the library sends and expects.
std::string WithOwnProcessId(std::string text, const std::string& recorded, const std::string& own) {
    for (const std::string key : {"\"sdkProcessId\":", "\\\"sdkProcessId\\\":"}) {
        const std::string pattern = key + recorded;
        for (std::size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at)) {
            const std::size_t end = at + pattern.size();
            if (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) {
                at = end;
                continue;
            }
            text.replace(at + key.size(), recorded.size(), own);
            at += key.size() + own.size();
        }
    }
    return text;
}

Text WithOwnProcessId(const Text& text, const std::string& recorded, const std::string& own) {
    return text ? Text(WithOwnProcessId(*text, recorded, own)) : std::nullopt;
}

void ApplyOwnProcessId(Recording& recording) {
    const std::string own = OwnProcessId();
    const std::string& from = recording.processId;
    for (RecordedRequest& request : recording.requests) {
        request.header = WithOwnProcessId(request.header, from, own);
        request.body = WithOwnProcessId(request.body, from, own);
        if (!request.answer) continue;
        request.answer->header = WithOwnProcessId(request.answer->header, from, own);
        request.answer->body = WithOwnProcessId(request.answer->body, from, own);
    }
    for (Step& step : recording.steps) step.message = WithOwnProcessId(step.message, from, own);
}

// One line of the recording; an error text when it cannot be one.
std::string ReadEvent(const Json& event, std::size_t line, Recording& recording,
                      std::map<std::uint64_t, std::size_t>& requestOfId) {
    if (const Text end = TextOf(event, "end")) {
        recording.endNote = *end;
        return "";
    }
    const std::string kind = TextOf(event, "event").value_or("");
    const int thread = NumberOf(event, "thread");
    const std::uint64_t id = event.value("id", std::uint64_t{0});
    if (kind == "log") {
        recording.steps.push_back(
            {line, thread, TextOf(event, "export").value_or(""), std::nullopt, recording.requests.size()});
    } else if (kind == "broadcast") {
        recording.steps.push_back({line, thread, "", TextOf(event, "message"), recording.requests.size()});
    } else if (kind == "request") {
        requestOfId[id] = recording.requests.size();
        recording.requests.push_back({line, thread, TextOf(event, "header").value_or(""),
                                      TextOf(event, "body").value_or(""), std::nullopt});
    } else if (kind == "answer") {
        const auto request = requestOfId.find(id);
        if (request == requestOfId.end()) return "an answer to no recorded request";
        recording.requests[request->second].answer =
            Answer{NumberOf(event, "retCode"), TextOf(event, "extra"), TextOf(event, "header"),
                   TextOf(event, "body")};
    } else if (kind == "call") {
        const std::string name = TextOf(event, "name").value_or("");
        if (name == "GetClientId" && !recording.clientId) recording.clientId = TextOf(event, "clientId");
        if (name == "BaseSDKInitWithSerStatus" && !recording.initStatus) {
            recording.initStatus = NumberOf(event, "result");
        }
    } else if (kind != "returned") {
        return "an event of no known kind";
    }
    return "";
}

std::string ReadHeader(const Json& header, Recording& recording) {
    if (TextOf(header, "recording") != Text(kFormat)) return "not a recording of the base library's traffic";
    if (NumberOf(header, "version") != 1) return "a recording of another version";
    recording.masked = TextOf(header, "secrets") != Text("kept");
    recording.processId = std::to_string(header.value("processId", 0u));
    return "";
}

// The recording, or the reason why the file is none.
std::optional<Recording> ReadRecordingFile(const std::string& path, std::string& error) {
    std::ifstream file(std::filesystem::u8path(path), std::ios::binary);
    if (!file) {
        error = "cannot be read";
        return std::nullopt;
    }
    std::error_code sizeError;
    if (std::filesystem::file_size(std::filesystem::u8path(path), sizeError) > kMaxRecordingBytes &&
        !sizeError) {
        error = "larger than the " + std::to_string(kMaxRecordingBytes >> 20) + " MiB a replay reads";
        return std::nullopt;
    }
    Recording recording;
    std::map<std::uint64_t, std::size_t> requestOfId;
    std::string text;
    for (std::size_t line = 1; std::getline(file, text); ++line) {
        const Json event = Json::parse(text, nullptr, false);
        if (!event.is_object() || line > kMaxEvents) {
            error = "line " + std::to_string(line) + " is no event of a recording";
        } else {
            error = line == 1 ? ReadHeader(event, recording) : ReadEvent(event, line, recording, requestOfId);
            if (!error.empty()) error = "line " + std::to_string(line) + ": " + error;
        }
        if (!error.empty()) return std::nullopt;
    }
    if (recording.processId.empty()) {
        error = "empty";
        return std::nullopt;
    }
    ApplyOwnProcessId(recording);
    return recording;
}

std::optional<Recording> ReadRecording(const std::string& path, std::string& error) {
    try {
        return ReadRecordingFile(path, error);
    } catch (const std::exception& failure) {  // a member of another type than a recording has
        error = failure.what();
        return std::nullopt;
    }
}

const char* CText(const Text& text) { return text ? text->c_str() : nullptr; }

// What a call is derived from: the members of the request it sent, and the
// client id of the recording.
struct CallSource {
    const Json& body;  // null when the call sent no request
    const Recording& recording;

    Text Member(const char* name) const {
        Text value = body.is_object() ? TextOf(body, name) : std::nullopt;
        if (value && recording.masked && nxrecord::IsSecretMember(name)) *value = Unmasked(*value);
        return value;
    }

    // A masked argument is called with '0' for each hidden character: it
    // passes the checks that the real one passed, and its request masks to
    // the recorded one.
    static std::string Unmasked(std::string value) {
        for (std::size_t at = nxrecord::kShownCharacters; at < value.size() && value[at] == '*'; ++at) {
            value[at] = '0';
        }
        return value;
    }
};

// The sign-in body's members that extendedParams did not add.
const char* const kSignInMembers[] = {
    "accountLoginType", "accountSignInType", "api",   "appId",        "fromModuleId",
    "messageId",        "replyMessageId",    "scope", "sdkProcessId", "toModuleId"};

Text ExtendedParams(const CallSource& source) {
    if (!source.body.is_object()) return std::nullopt;
    Json added = source.body;
    for (const char* member : kSignInMembers) added.erase(member);
    if (added.empty()) return std::nullopt;
    return added.dump();
}

// The parameter whose "description" and "name" the request carries, with
// its own "appID" when the request sent another than the client id.
Text LogoutParam(const CallSource& source) {
    if (!source.body.is_object()) return std::nullopt;
    Json param = Json::object();
    for (const char* member : {"description", "name"}) {
        if (source.body.contains(member)) param[member] = source.body[member];
    }
    const Text appId = source.Member("appID");
    if (appId && appId != source.recording.clientId) {
        param["appID"] = *appId;
        param["useDebugAppID"] = "true";
    }
    return param.dump();
}

void OnNotify(int type, const char*, const char*) {
    std::printf("          notify %d %s\n", type, NxAccountNotifyName(type));
    std::fflush(stdout);
}

int CallSignIn(int (*signIn)(const char*, const char*, const char*), const CallSource& source) {
    const Text appId = source.Member("appId");
    const Text scope = source.Member("scope");
    const Text extendedParams = ExtendedParams(source);
    return signIn(CText(appId), CText(scope), CText(extendedParams));
}

int CallGetOAuthDomain(const CallSource& source) {
    if (source.body.is_null()) return GetOAuthDomain(nullptr, 0);
    char buffer[kOAuthBufferSize] = {};
    return GetOAuthDomain(buffer, kOAuthBufferSize);
}

int CallVerifyPassword(const CallSource& source) {
    // Without a request the check was refused; -1 is refused as well.
    const bool sent = source.body.is_object() && source.body.contains("chkPwdType");
    return VerifyPassword(sent ? NumberOf(source.body, "chkPwdType") : -1);
}

struct Export {
    const char* name;
    int (*call)(const CallSource& source);
};

constexpr Export kExports[] = {
    {"Init", [](const CallSource&) { return Init(); }},
    {"Uninit", [](const CallSource&) { return Uninit(); }},
    {"GetServiceStatus", [](const CallSource&) { return GetServiceStatus(); }},
    {"RegisterNotifyFunction", [](const CallSource&) { return RegisterNotifyFunction(OnNotify); }},
    {"SignIn", [](const CallSource& s) { return CallSignIn(SignIn, s); }},
    {"AccountPickerSignIn", [](const CallSource& s) { return CallSignIn(AccountPickerSignIn, s); }},
    {"SilentSignIn", [](const CallSource& s) { return CallSignIn(SilentSignIn, s); }},
    {"IsAccountLoggedIn", [](const CallSource&) { return IsAccountLoggedIn(); }},
    {"HasAccountChanged", [](const CallSource& s) { return HasAccountChanged(CText(s.Member("userId"))); }},
    {"GetOAuthDomain", CallGetOAuthDomain},
    {"IsSupportAccount",
     [](const CallSource& s) { return IsSupportAccount(CText(s.Member("countryCode"))); }},
    {"OpenAccountCenter", [](const CallSource&) { return OpenAccountCenter(); }},
    {"OpenAccountCenterEx",
     [](const CallSource& s) { return OpenAccountCenterEx(CText(s.Member("exParam"))); }},
    {"OpenRealNameInfo",
     [](const CallSource& s) {
         return OpenRealNameInfo(CText(s.Member("appID")), CText(s.Member("sourceApp")));
     }},
    {"OpenOOBELogin", [](const CallSource&) { return OpenOOBELogin(); }},
    {"VerifyPassword", CallVerifyPassword},
    {"OpenChildGrowUp", [](const CallSource&) { return OpenChildGrowUp(); }},
    {"SetLogoutEnable", [](const CallSource& s) { return SetLogoutEnable(CText(LogoutParam(s))); }},
};

constexpr bool SameName(const char* left, const char* right) {
    while (*left != '\0' && *left == *right) ++left, ++right;
    return *left == *right;
}

constexpr bool Replays(const char* name) {
    for (const Export& entry : kExports) {
        if (SameName(entry.name, name)) return true;
    }
    return false;
}

// Every export of the library's export list has its row above.
#define NX_REPLAYS_EXPORT(name, ...) &&Replays(#name)
static_assert(true NX_EXPORT_LIST(NX_REPLAYS_EXPORT), "an export of the library is missing from kExports");
#undef NX_REPLAYS_EXPORT

const Export* FindExport(const std::string& name) {
    for (const Export& entry : kExports) {
        if (name == entry.name) return &entry;
    }
    return nullptr;
}

// The exports that the library's log lines enter ("enter(SignIn:42)"), in order.
std::vector<std::string> EnteredExports(const std::vector<nxtestkit::LogLine>& lines) {
    std::vector<std::string> entered;
    for (const nxtestkit::LogLine& line : lines) {
        if (line.text.compare(0, 6, "enter(") != 0) continue;
        const std::string name = line.text.substr(6, line.text.find(':') - 6);
        if (FindExport(name) != nullptr) entered.push_back(name);
    }
    return entered;
}

std::string Shown(const std::string& text) { return nxrecord::MaskSecrets(text); }

class Replayer {
public:
    explicit Replayer(const Recording& recording) : recording_(recording) {}

    // The exit code.
    int Run();

private:
    nxtestkit::Response Respond(const nxtestkit::Request& request);
    bool WaitForRequests(std::size_t count);
    void Take(std::size_t index);
    void Deliver(std::size_t index);
    void CallExport(std::size_t index);
    Json CallBody(std::size_t index) const;
    void Doing(std::string what);
    void Diverge(std::string what);
    bool Diverged();

    const Recording& recording_;
    std::mutex mutex_;
    std::condition_variable progressed_;
    std::size_t answered_ = 0;
    std::optional<std::string> divergence_;
    std::string doing_ = "before the first step";
    std::deque<std::string> nestedEnters_;  // entered by the call before, not called again
};

std::string StepName(std::size_t index, const Step& step) {
    return "step " + std::to_string(index + 1) + " (line " + std::to_string(step.line) + ")";
}

int Replayer::Run() {
    nxtestkit::Reset();
    if (recording_.clientId) nxtestkit::SetClientId(*recording_.clientId);
    if (recording_.initStatus) nxtestkit::SetInitStatus(*recording_.initStatus);
    nxtestkit::SetResponder([this](const nxtestkit::Request& request) { return Respond(request); });
    for (std::size_t index = 0; index < recording_.steps.size() && !Diverged(); ++index) {
        if (WaitForRequests(recording_.steps[index].requestsBefore)) Take(index);
    }
    if (!Diverged()) {
        Doing("after the last step");
        WaitForRequests(recording_.requests.size());
    }
    nxtestkit::WaitForBroadcasts();
    Uninit();
    nxtestkit::SetResponder(nullptr);
    std::lock_guard<std::mutex> lock(mutex_);
    if (divergence_) {
        std::printf("%s\nreplay: the library diverged from the recording\n", divergence_->c_str());
        return kDiverged;
    }
    std::printf("replay: the library sent all %zu recorded requests again, byte for byte, in %zu steps\n",
                recording_.requests.size(), recording_.steps.size());
    if (!recording_.endNote.empty())
        std::printf("replay: the recording ended early: %s\n", recording_.endNote.c_str());
    return kSame;
}

nxtestkit::Response Replayer::Respond(const nxtestkit::Request& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (divergence_) return nxtestkit::Response::NoCallBack();
    const std::string header = recording_.masked ? nxrecord::MaskSecrets(request.header) : request.header;
    const std::string body = recording_.masked ? nxrecord::MaskSecrets(request.body) : request.body;
    if (answered_ >= recording_.requests.size() && !recording_.endNote.empty()) {
        return nxtestkit::Response::NoCallBack();  // past a recording's cap nothing is compared
    }
    if (answered_ >= recording_.requests.size()) {
        divergence_ = "replay: a request the recording does not have, " + doing_ + "\n  actual   header " +
                      Shown(header) + "\n  actual   body   " + Shown(body);
    } else if (const RecordedRequest& expected = recording_.requests[answered_];
               header != expected.header || body != expected.body) {
        divergence_ = "replay: request " + std::to_string(answered_ + 1) + " (line " +
                      std::to_string(expected.line) + ") differs, " + doing_ + "\n  expected header " +
                      Shown(expected.header) + "\n  actual   header " + Shown(header) +
                      "\n  expected body   " + Shown(expected.body) + "\n  actual   body   " + Shown(body);
    }
    progressed_.notify_all();
    if (divergence_) return nxtestkit::Response::NoCallBack();
    const std::optional<Answer>& answer = recording_.requests[answered_++].answer;
    if (!answer) return nxtestkit::Response::NoCallBack();
    return nxtestkit::Response{answer->retCode, answer->extra, answer->header, answer->body, true};
}

// False (and a divergence) when the library did not send them in time.
bool Replayer::WaitForRequests(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    const bool sent =
        progressed_.wait_for(lock, kRequestWait, [&] { return answered_ >= count || divergence_; });
    if (!sent) {
        const RecordedRequest& missing = recording_.requests[answered_];
        divergence_ = "replay: request " + std::to_string(answered_ + 1) + " (line " +
                      std::to_string(missing.line) + ") did not come, " + doing_ + "\n  expected header " +
                      Shown(missing.header) + "\n  expected body   " + Shown(missing.body);
    }
    return !divergence_;
}

void Replayer::Take(std::size_t index) {
    const Step& step = recording_.steps[index];
    if (step.exportName.empty()) return Deliver(index);
    if (nestedEnters_.empty()) return CallExport(index);
    const std::string entered = nestedEnters_.front();
    nestedEnters_.pop_front();
    if (entered != step.exportName) {
        Diverge("replay: " + StepName(index, step) + " enters " + step.exportName + ", the library entered " +
                entered);
    }
}

void Replayer::Deliver(std::size_t index) {
    const Step& step = recording_.steps[index];
    Doing("while the broadcast of " + StepName(index, step) + " was delivered");
    const bool received = nxtestkit::DeliverBroadcast(CText(step.message));
    std::printf("%-8s  broadcast%s\n", ("step " + std::to_string(index + 1)).c_str(),
                received ? "" : ": no receiver took it");
    std::fflush(stdout);
}

void Replayer::CallExport(std::size_t index) {
    const Step& step = recording_.steps[index];
    const Export* entry = FindExport(step.exportName);
    if (entry == nullptr)
        return Diverge("replay: " + StepName(index, step) + " enters no export of this library");
    const Json body = CallBody(index);
    Doing("while " + step.exportName + " of " + StepName(index, step) + " ran");
    nxtestkit::ClearLogs();
    const int result = entry->call(CallSource{body, recording_});
    std::printf("%-8s  %s -> %d %s\n", ("step " + std::to_string(index + 1)).c_str(), step.exportName.c_str(),
                result, NxAccountResultName(result));
    std::fflush(stdout);
    const std::vector<std::string> entered = EnteredExports(nxtestkit::Logs());
    if (entered.empty() || entered.front() != step.exportName) {
        return Diverge("replay: " + StepName(index, step) + " enters " + step.exportName +
                       ", the library logged no such line");
    }
    nestedEnters_.assign(entered.begin() + 1, entered.end());
}

// The body of the request that the step's call sent: the first one on its
// thread before the next export is entered; null when it sent none.
Json Replayer::CallBody(std::size_t index) const {
    const Step& step = recording_.steps[index];
    std::size_t end = recording_.requests.size();
    for (std::size_t next = index + 1; next < recording_.steps.size(); ++next) {
        if (!recording_.steps[next].exportName.empty()) {
            end = recording_.steps[next].requestsBefore;
            break;
        }
    }
    for (std::size_t request = step.requestsBefore; request < end; ++request) {
        if (recording_.requests[request].thread == step.thread) {
            const Json body = Json::parse(recording_.requests[request].body, nullptr, false);
            return body.is_discarded() ? Json() : body;
        }
    }
    return Json();
}

void Replayer::Doing(std::string what) {
    std::lock_guard<std::mutex> lock(mutex_);
    doing_ = std::move(what);
}

void Replayer::Diverge(std::string what) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!divergence_) divergence_ = std::move(what);
}

bool Replayer::Diverged() {
    std::lock_guard<std::mutex> lock(mutex_);
    return divergence_.has_value();
}

}  // namespace

int Replay(const std::string& path) {
    // The recording answers; a service that the kit ran by environment would answer in its place.
    for (const char* variable : {"NXTESTKIT_SCENARIO", "NXTESTKIT_EMULATOR"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            std::fprintf(stderr, "nxaccount-demo: --replay: unset %s: the recording answers the requests\n",
                         variable);
            return kUnusable;
        }
    }
    std::string error;
    const std::optional<Recording> recording = ReadRecording(path, error);
    if (!recording) {
        std::fprintf(stderr, "nxaccount-demo: %s: %s\n", path.c_str(), error.c_str());
        return kUnusable;
    }
    std::printf("nxaccount-demo: replaying %s (%zu steps, %zu requests, secrets %s)\n", path.c_str(),
                recording->steps.size(), recording->requests.size(), recording->masked ? "masked" : "kept");
    std::fflush(stdout);
    Replayer replayer(*recording);
    return replayer.Run();
}

}  // namespace demo
