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
#include "nx_export_call.h"
#include "nx_testkit.h"
#include "request_call.h"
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

// A masked argument is called with '0' for each hidden character: it passes
// the checks that the real one passed, and its request masks to the recorded
// one.
std::string Unmasked(std::string value) {
    for (std::size_t at = nxrecord::kShownCharacters; at < value.size() && value[at] == '*'; ++at) {
        value[at] = '0';
    }
    return value;
}

// The body a call is read from: the request it sent (null when none), its
// masked members unmasked.
Json CallableBody(Json body, bool masked) {
    if (!masked || !body.is_object()) return body;
    for (auto& [name, value] : body.items()) {
        if (value.is_string() && nxrecord::IsSecretMember(name)) value = Unmasked(value.get<std::string>());
    }
    return body;
}

void OnNotify(int type, const char*, const char*) {
    std::printf("          notify %d %s\n", type, NxAccountNotifyName(type));
    std::fflush(stdout);
}

// The export called again with the arguments its request carries, through
// the kit's typed call; the one a scenario cannot call takes this replay's
// notify callback.
int CallAgain(const nxtestkit::exports::RequestCall& call) {
    const nxtestkit::exports::ExportCall* typed = nxtestkit::exports::ExportCallNamed(call.name);
    if (typed != nullptr) return typed->call(call.args).result;
    return RegisterNotifyFunction(OnNotify);
}

// The exports that the library's log lines enter ("enter(SignIn:42)"), in order.
std::vector<std::string> EnteredExports(const std::vector<nxtestkit::LogLine>& lines) {
    std::vector<std::string> entered;
    for (const nxtestkit::LogLine& line : lines) {
        if (line.text.compare(0, 6, "enter(") != 0) continue;
        const std::string name = line.text.substr(6, line.text.find(':') - 6);
        if (nxtestkit::exports::IsExport(name)) entered.push_back(name);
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
    const Json body = CallableBody(CallBody(index), recording_.masked);
    const std::optional<nxtestkit::exports::RequestCall> call =
        nxtestkit::exports::RequestCallOf({"", body, step.exportName, recording_.clientId});
    if (!call) return Diverge("replay: " + StepName(index, step) + " enters no export of this library");
    Doing("while " + step.exportName + " of " + StepName(index, step) + " ran");
    nxtestkit::ClearLogs();
    const int result = CallAgain(*call);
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
