#include "recording.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "base_link/export_list.h"
#include "platform.h"
#include "secrets.h"

namespace nxrecord {

namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kDefaultMaxBytes = 64ull << 20;
constexpr std::uint64_t kDefaultMaxEvents = 100000;
// Kept free below the byte cap for the note that ends a capped recording.
constexpr std::uint64_t kEndNoteRoom = 256;
// Room for the first line, the end note and a few events.
constexpr std::uint64_t kMinMaxBytes = 1024;
constexpr const char* kFormat = "NxAccountSdk base traffic";

// The exports whose "enter" lines are recorded: the replay calls them.
#define NXRECORD_EXPORT_NAME(name, ...) #name,
const char* const kExportNames[] = {NX_EXPORT_LIST(NXRECORD_EXPORT_NAME)};
#undef NXRECORD_EXPORT_NAME

std::uint64_t Setting(const char* name, std::uint64_t fallback) {
    const std::string value = EnvironmentValue(name);
    char* end = nullptr;
    const unsigned long long number = std::strtoull(value.c_str(), &end, 10);
    return value.empty() || *end != '\0' || number == 0 ? fallback : number;
}

void Say(const std::string& text) {
    std::fprintf(stderr, "nxrecord: %s\n", text.c_str());
    std::fflush(stderr);
}

std::string Dumped(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

class Recorder {
public:
    static Recorder& Instance() {
        static Recorder* recorder = new Recorder();  // never destroyed: calls may come during exit
        return *recorder;
    }

    bool KeepsSecrets() const { return keepSecrets_; }
    // Whether events are still written; nothing need be built once not.
    bool Active() const { return active_.load(std::memory_order_relaxed); }

    void Write(Json&& event) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (file_ == nullptr) return;
        const auto since = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start_);
        Json line = {{"t_us", since.count()}, {"thread", ThreadNumber()}};
        line.update(event);
        const std::string text = Dumped(line) + "\n";
        if (events_ >= maxEvents_)
            return Stop("the cap of " + std::to_string(maxEvents_) + " events was reached");
        if (bytes_ + text.size() + kEndNoteRoom > maxBytes_) {
            return Stop("the cap of " + std::to_string(maxBytes_) + " bytes was reached");
        }
        if (Put(text)) ++events_;
    }

private:
    Recorder() : start_(Clock::now()) {
        const std::string path = EnvironmentValue("NXRECORD_FILE");
        keepSecrets_ = EnvironmentValue("NXRECORD_KEEP_SECRETS") == "1";
        maxBytes_ = std::max(Setting("NXRECORD_MAX_BYTES", kDefaultMaxBytes), kMinMaxBytes);
        maxEvents_ = Setting("NXRECORD_MAX_EVENTS", kDefaultMaxEvents);
        if (path.empty()) {
            Say("NXRECORD_FILE is not set: the calls are forwarded, nothing is recorded");
            return;
        }
        file_ = OpenForWriting(path);
        if (file_ == nullptr) {
            Say("NXRECORD_FILE=" + path + " cannot be opened for writing: nothing is recorded");
            return;
        }
        active_ = Put(Dumped(Header()) + "\n");
    }

    Json Header() const {
        Json header = {{"recording", kFormat},        {"version", 1},
                       {"processId", OwnProcessId()}, {"secrets", keepSecrets_ ? "kept" : "masked"},
                       {"maxBytes", maxBytes_},       {"maxEvents", maxEvents_}};
        if (keepSecrets_) {
            header["warning"] =
                "NXRECORD_KEEP_SECRETS=1: access codes, tokens and account fields are unmasked";
        }
        return header;
    }

    static int ThreadNumber() {
        static std::atomic<int> threads{0};
        thread_local const int number = ++threads;
        return number;
    }

    // A failed write ends the recording; the application goes on unharmed.
    bool Put(const std::string& text) {
        const bool written =
            std::fwrite(text.data(), 1, text.size(), file_) == text.size() && std::fflush(file_) == 0;
        if (!written) {
            Say("writing NXRECORD_FILE failed: the recording stops here");
            Close();
            return false;
        }
        bytes_ += text.size();
        return true;
    }

    void Stop(const std::string& reason) {
        if (Put(Dumped(Json{{"end", reason}}) + "\n")) {
            Say("the recording stops: " + reason);
            Close();
        }
    }

    void Close() {
        std::fclose(file_);
        file_ = nullptr;
        active_ = false;
    }

    std::mutex mutex_;
    std::FILE* file_ = nullptr;
    std::atomic<bool> active_{false};
    bool keepSecrets_ = false;
    std::uint64_t maxBytes_ = kDefaultMaxBytes;
    std::uint64_t maxEvents_ = kDefaultMaxEvents;
    std::uint64_t bytes_ = 0;
    std::uint64_t events_ = 0;
    const Clock::time_point start_;
};

Json Shown(Text text) {
    if (text.value == nullptr) return nullptr;
    if (Recorder::Instance().KeepsSecrets()) return text.value;
    return MaskSecrets(text.value);
}

// Recording must never reach the application: anything thrown ends here.
template <typename Build>
void Record(Build&& build) noexcept {
    try {
        if (!Recorder::Instance().Active()) return;
        Json event = build();
        if (!event.is_null()) Recorder::Instance().Write(std::move(event));
    } catch (...) {
    }
}

// "SignIn" of "enter(SignIn:42)" when it names an export.
std::optional<std::string> EnteredExport(const std::string& text) {
    constexpr std::string_view kEnter = "enter(";
    if (text.compare(0, kEnter.size(), kEnter) != 0) return std::nullopt;
    const std::size_t colon = text.find(':', kEnter.size());
    if (colon == std::string::npos) return std::nullopt;
    const std::string name = text.substr(kEnter.size(), colon - kEnter.size());
    for (const char* exportName : kExportNames) {
        if (name == exportName) return name;
    }
    return std::nullopt;
}

}  // namespace

std::uint64_t NextRequestId() {
    static std::atomic<std::uint64_t> next{0};
    return ++next;
}

void RecordRequest(std::uint64_t id, Text header, Text body) {
    Record([&] {
        return Json{{"event", "request"}, {"id", id}, {"header", Shown(header)}, {"body", Shown(body)}};
    });
}

void RecordReturn(std::uint64_t id, int result) {
    Record([&] { return Json{{"event", "returned"}, {"id", id}, {"result", result}}; });
}

void RecordAnswer(std::uint64_t id, int retCode, Text extra, Text header, Text body) {
    Record([&] {
        return Json{{"event", "answer"},       {"id", id},
                    {"retCode", retCode},      {"extra", Shown(extra)},
                    {"header", Shown(header)}, {"body", Shown(body)}};
    });
}

void RecordBroadcast(Text message) {
    Record([&] { return Json{{"event", "broadcast"}, {"message", Shown(message)}}; });
}

void RecordCall(const char* name, int result) {
    Record([&] { return Json{{"event", "call"}, {"name", name}, {"result", result}}; });
}

void RecordClientId(int result, const char* buffer, int size) {
    Record([&] {
        const std::size_t capacity = size > 0 && buffer != nullptr ? static_cast<std::size_t>(size) : 0;
        std::size_t length = 0;
        while (length < capacity && buffer[length] != '\0') ++length;
        return Json{{"event", "call"},
                    {"name", "GetClientId"},
                    {"result", result},
                    {"clientId", std::string(buffer != nullptr ? buffer : "", length)}};
    });
}

void RecordLog(const char* level, const std::string& tag, const std::string& text) {
    if (text.compare(0, 6, "enter(") != 0) return;  // most lines, at no cost
    Record([&] {
        const std::optional<std::string> name = EnteredExport(text);
        if (!name) return Json();
        return Json{{"event", "log"}, {"level", level}, {"tag", tag}, {"text", text}, {"export", *name}};
    });
}

}  // namespace nxrecord
