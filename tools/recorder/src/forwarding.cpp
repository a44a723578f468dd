// The base-library exports: each is forwarded unchanged to the library that
// NXRECORD_BASE names, and what passes is recorded on the way.
#include <atomic>
#include <string>
#include <utility>

#include "base_library.h"
#include "qvscore_base.h"
#include "recording.h"

using nxrecord::Base;
using nxrecord::BaseExports;
using nxrecord::Text;

namespace {

// Without a base library every call fails as it does when the base library's
// service is not there: BaseSDKInitWithSerStatus says 8 (the library then
// returns SDK_ERR_BASE_INIT), SendRequest returns -1 without calling back
// (the request ends with -1), the others return -1 and change nothing.
constexpr int kNoServiceStatus = 8;
constexpr int kFailed = -1;

// Stands between the base library and the library's request object: records
// the answer, then hands the same arguments on, on the same thread. The
// classes hold nothing but their virtual table, so the base library calls
// this object exactly as it would call the library's.
class RecordingCallBack : public BaseSDKCallBack {
public:
    RecordingCallBack(std::uint64_t id, BaseSDKCallBack* target) : id_(id), target_(target) {}

    void CallBack(int retCode, const char* extra, const char* header, const char* body) override {
        nxrecord::RecordAnswer(id_, retCode, Text{extra}, Text{header}, Text{body});
        target_->CallBack(retCode, extra, header, body);
    }

private:
    const std::uint64_t id_;
    BaseSDKCallBack* const target_;
};

// The one receiver registered with the base library; it hands each
// broadcast on to the receiver that the library registered.
class RecordingReceiver : public BaseSDKBroadcastCallBack {
public:
    void CallBack(const char* message) override {
        nxrecord::RecordBroadcast(Text{message});
        BaseSDKBroadcastCallBack* target = target_.load();
        if (target != nullptr) target->CallBack(message);
    }

    void Target(BaseSDKBroadcastCallBack* target) { target_.store(target); }

private:
    std::atomic<BaseSDKBroadcastCallBack*> target_{nullptr};
};

RecordingReceiver& Receiver() {
    static RecordingReceiver* receiver = new RecordingReceiver();  // the base library may call it during exit
    return *receiver;
}

template <typename Function>
void Log(const char* level, Function BaseExports::*function, std::string&& tag, std::string&& message) {
    nxrecord::RecordLog(level, tag, message);
    if (const BaseExports* base = Base()) (base->*function)(std::move(tag), std::move(message));
}

}  // namespace

BaseSDKCallBack::BaseSDKCallBack() {}

BaseSDKBroadcastCallBack::BaseSDKBroadcastCallBack() {}

int SendRequest(const char* header, const char* body, BaseSDKCallBack* callback) {
    const BaseExports* base = Base();
    if (base == nullptr) return kFailed;
    const std::uint64_t id = nxrecord::NextRequestId();
    nxrecord::RecordRequest(id, Text{header}, Text{body});
    // A null callback goes on as null: the base library decides what that means.
    RecordingCallBack recording(id, callback);
    const int result = base->sendRequest(header, body, callback != nullptr ? &recording : nullptr);
    nxrecord::RecordReturn(id, result);
    return result;
}

int GetClientId(char* buffer, int size) {
    const BaseExports* base = Base();
    if (base == nullptr) return kFailed;
    const int result = base->getClientId(buffer, size);
    nxrecord::RecordClientId(result, buffer, size);
    return result;
}

int BaseSDKInitWithSerStatus() {
    const BaseExports* base = Base();
    const int result = base != nullptr ? base->init() : kNoServiceStatus;
    nxrecord::RecordCall("BaseSDKInitWithSerStatus", result);
    return result;
}

int BaseSDKUnInit() {
    const BaseExports* base = Base();
    const int result = base != nullptr ? base->uninit() : kFailed;
    nxrecord::RecordCall("BaseSDKUnInit", result);
    return result;
}

int RegistBroadcastCallBack(BaseSDKBroadcastCallBack* callback) {
    const BaseExports* base = Base();
    if (base == nullptr) return kFailed;
    Receiver().Target(callback);
    const int result = base->registerReceiver(callback != nullptr ? &Receiver() : nullptr);
    nxrecord::RecordCall("RegistBroadcastCallBack", result);
    return result;
}

void initQvsLog(int first, int second) {
    if (const BaseExports* base = Base()) base->initLog(first, second);
}

void QVSLOGI(std::string tag, std::string message) {
    Log("info", &BaseExports::logInfo, std::move(tag), std::move(message));
}

void QVSLOGW(std::string tag, std::string message) {
    Log("warning", &BaseExports::logWarning, std::move(tag), std::move(message));
}

void QVSLOGE(std::string tag, std::string message) {
    Log("error", &BaseExports::logError, std::move(tag), std::move(message));
}
