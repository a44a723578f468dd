// The native half of the nxaccount package: loads NxAccountSdk at run time,
// calls its exports, and carries the notify callback's texts to the
// JavaScript thread through a thread-safe function. The JavaScript half
// (lib/index.js) turns them into promises and events.
#include <napi.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "NxAccountSdk.h"
#include "dynamic_library.h"

namespace nxaccount_node {
namespace {

using TextCall = int (*)(const char*);
using SignInCall = int (*)(const char*, const char*, const char*);

// One member per export, of the type its declaration in NxAccountSdk.h has;
// the names come from that header too (cmake/exports_inc.cmake).
struct Exports {
#define NX_EXPORT(name, jsName) decltype(&::name) name;
#include "nxaccount_exports.inc"
#undef NX_EXPORT
};

// One notification, its texts copied on the thread that raised it.
struct Notification {
    int type;
    // An empty optional records a null pointer, which reaches JavaScript as null; an empty text
    // stays an empty string.
    std::optional<std::string> data;
    std::optional<std::string> data2;
    // A double because a JavaScript number is one; whole numbers stay exact up to 2^53.
    double seq;
};

std::optional<std::string> Copy(const char* text) {
    if (text == nullptr) return std::nullopt;
    return std::string(text);
}

// What a sign-in export delivered on its own thread before it returned.
struct Capture {
    std::optional<std::string> accessCode;
    std::optional<std::string> accountInfo;
};
// Points at the Capture on SignInCallOf's stack while the sign-in export runs, and is null
// otherwise. Being thread-local, it catches only what the library raises on the calling thread;
// notifications from other threads go to the queue meanwhile.
thread_local Capture* tCapture = nullptr;

// Process-wide: the C library has one notify callback per process.
struct State {
    DynamicLibrary library;
    Exports exports{};
    // Set near the end of Load, so a load that failed part-way leaves the wrappers refusing to
    // call into the table.
    bool loaded = false;
    // Load also uses this to tell whether a candidate was opened: still empty after the loop means
    // none was.
    std::string path;
    // The environment that called Load, whose thread the thread-safe function delivers to;
    // LoadedState turns other environments away.
    napi_env owner = nullptr;

    std::mutex deliveryMutex;  // guards tsfn and open; held only to queue
    Napi::ThreadSafeFunction tsfn;
    bool open = false;
    // Written under deliveryMutex, but atomic because SignInCallOf reads it without the lock.
    std::atomic<std::uint64_t> seq{0};  // notifications queued so far
};

State& TheState() {
    static State* const state = new State;  // never destroyed: callbacks may outlive the addon's env
    return *state;
}

Napi::Value TextOrNull(Napi::Env env, const std::optional<std::string>& text) {
    return text ? Napi::Value(Napi::String::New(env, *text)) : env.Null();
}

// Runs on the JavaScript thread and takes over the notification that OnNotify released into the
// queue. The unique_ptr comes first so that the early return frees it too. Node passes a null env
// when the thread-safe function is torn down with items still queued, and then there is no
// JavaScript to call.
void DeliverToJs(Napi::Env env, Napi::Function handler, Notification* raw) {
    std::unique_ptr<Notification> notification(raw);
    if (env == nullptr || handler.IsEmpty()) return;
    Napi::Object object = Napi::Object::New(env);
    object.Set("type", notification->type);
    object.Set("data", TextOrNull(env, notification->data));
    object.Set("data2", TextOrNull(env, notification->data2));
    object.Set("seq", notification->seq);
    handler.Call({object});
}

// The callback registered with the library; any thread. Copies the texts,
// queues them and returns: it never waits for the JavaScript thread, so an
// Uninit or a sign-in on that thread cannot wait for it in a circle.
void OnNotify(int type, const char* data, const char* data2) noexcept {
    try {
        // Inside a sign-in call on this thread the outcome goes back through the call's return
        // object, without being queued or numbered. A NOTIFY_SIGNED_IN without data carries no
        // access code, so it takes the queue like other types; NOTIFY_SIGN_IN_ERROR is captured
        // with or without data.
        if (tCapture != nullptr &&
            ((type == NOTIFY_SIGNED_IN && data != nullptr) || type == NOTIFY_SIGN_IN_ERROR)) {
            tCapture->accessCode = Copy(data);
            tCapture->accountInfo = Copy(data2);
            return;
        }
        // Allocated and copied before the lock is taken, which keeps the locked part short, and
        // before returning, so the queue does not depend on the library's pointers.
        auto notification = std::make_unique<Notification>(Notification{type, Copy(data), Copy(data2), 0});
        State& state = TheState();
        std::lock_guard<std::mutex> lock(state.deliveryMutex);
        if (!state.open) return;
        // Numbered under the lock, so that numbers follow the queue's order.
        notification->seq = static_cast<double>(state.seq.load() + 1);
        // On napi_ok the queue owns the object and DeliverToJs frees it; otherwise the unique_ptr
        // still does. The counter moves only on success, so numbers have no gaps: with seq at 4
        // the notification is given 5, and if queueing fails seq stays 4 and the next one is given
        // 5.
        if (state.tsfn.NonBlockingCall(notification.get(), DeliverToJs) == napi_ok) {
            notification.release();
            state.seq.fetch_add(1);
        }
    } catch (...) {
        // Out of memory: this notification is lost; nothing may leave the callback.
    }
}

// Null and undefined become a null pointer for the library. Other values are converted as
// JavaScript's String() would, so 42 is passed as "42", and an empty string stays an empty string.
std::optional<std::string> OptionalText(const Napi::Value& value) {
    if (value.IsNull() || value.IsUndefined()) return std::nullopt;
    return value.ToString().Utf8Value();
}

// The pointer lives no longer than the optional it came from, so callers keep that in a named
// local until the export has returned.
const char* Pointer(const std::optional<std::string>& text) { return text ? text->c_str() : nullptr; }

// The gate in front of the wrappers that use the export table or the thread-safe function. State
// is process-wide while the addon can be loaded into several environments, such as worker threads,
// so being loaded is not enough: the caller must also be the environment that loaded it.
State& LoadedState(const Napi::Env& env) {
    State& state = TheState();
    if (!state.loaded) throw Napi::Error::New(env, "nxaccount: the library is not loaded; call load() first");
    if (state.owner != static_cast<napi_env>(env)) {
        throw Napi::Error::New(env, "nxaccount: the library was loaded by another JavaScript environment");
    }
    return state;
}

// Notes a missing name and carries on instead of throwing, so that ResolveExports can report the
// whole list at once.
template <typename T>
bool Resolve(const DynamicLibrary& library, const char* name, T& function,
             std::vector<std::string>& missing) {
    function = reinterpret_cast<T>(library.Symbol(name));
    if (function == nullptr) missing.emplace_back(name);
    return function != nullptr;
}

bool ResolveExports(const DynamicLibrary& library, Exports& e, std::vector<std::string>& missing) {
#define NX_EXPORT(name, jsName) Resolve(library, #name, e.name, missing);
#include "nxaccount_exports.inc"
#undef NX_EXPORT
    return missing.empty();
}

std::string Join(const std::vector<std::string>& parts, const char* separator) {
    std::string joined;
    for (const std::string& part : parts) joined += (joined.empty() ? "" : separator) + part;
    return joined;
}

// load(candidates: string[], handler: (notification) => void) -> string
// Opens the first candidate that loads, resolves the exports, registers the
// notify callback. The error names every candidate and why it failed.
Napi::Value Load(const Napi::CallbackInfo& info) {
    Napi::Env env = info.Env();
    State& state = TheState();
    if (state.loaded)
        throw Napi::Error::New(env, "nxaccount: the library is loaded already (" + state.path + ")");
    Napi::Array candidates = info[0].As<Napi::Array>();
    std::vector<std::string> failures;
    for (uint32_t i = 0; i < candidates.Length(); ++i) {
        const std::string path = candidates.Get(i).ToString().Utf8Value();
        std::string error;
        if (!state.library.Open(path, error)) {
            failures.push_back(path + " (" + error + ")");
            continue;
        }
        std::vector<std::string> missing;
        // A library that opens but lacks exports ends the load with an error; later candidates are
        // not tried. Only a failure to open moves on to the next one.
        if (!ResolveExports(state.library, state.exports, missing)) {
            throw Napi::Error::New(
                env, "nxaccount: " + path + " is not NxAccountSdk: it lacks " + Join(missing, ", "));
        }
        state.path = path;
        break;
    }
    if (state.path.empty()) {
        Napi::Error error =
            Napi::Error::New(env, "nxaccount: NxAccountSdk not found; tried " + Join(failures, "; "));
        // Lets the JavaScript side recognise this failure without parsing the message.
        error.Set("code", "NXACCOUNT_LIBRARY_NOT_FOUND");
        throw error;
    }
    // The 0 leaves the queue unbounded, so a burst of notifications is not refused for length, and
    // the 1 is the initial thread count. The finalizer runs when the environment goes away and
    // closes delivery under the mutex; a later OnNotify then sees open as false and drops its
    // notification instead of using a dead function.
    state.tsfn = Napi::ThreadSafeFunction::New(env, info[1].As<Napi::Function>(), "nxaccount notify", 0, 1,
                                               [](Napi::Env) {
                                                   State& s = TheState();
                                                   std::lock_guard<std::mutex> lock(s.deliveryMutex);
                                                   s.open = false;
                                               });
    state.tsfn.Unref(env);  // lib/index.js refs it while a sign-in waits
    {
        // Opened before the callback is registered below, so a notification raised during
        // registration is queued and not dropped.
        std::lock_guard<std::mutex> lock(state.deliveryMutex);
        state.open = true;
    }
    state.owner = env;
    state.loaded = true;
    state.exports.RegisterNotifyFunction(OnNotify);
    return Napi::String::New(env, state.path);
}

// A referenced thread-safe function keeps Node's event loop running. Without the Ref, the process
// could exit while a sign-in's outcome is still to come; without the Unref, a loaded library would
// hold the process open.
Napi::Value KeepAlive(const Napi::CallbackInfo& info) {
    State& state = LoadedState(info.Env());
    if (info[0].ToBoolean()) {
        state.tsfn.Ref(info.Env());
    } else {
        state.tsfn.Unref(info.Env());
    }
    return info.Env().Undefined();
}

// signIn(kind 0|1|2, appId, scope, extendedParams) -> {result, accessCode,
// accountInfo, seqBefore, seqAfter}: the notifications numbered above
// seqBefore were queued after the call began, those above seqAfter after it
// returned.
Napi::Value SignInCallOf(const Napi::CallbackInfo& info) {
    Napi::Env env = info.Env();
    State& state = LoadedState(env);
    const int kind = info[0].As<Napi::Number>().Int32Value();
    // Kinds 1 and 2 are picked out; 0 and other numbers mean the plain SignIn.
    SignInCall call = kind == 1   ? state.exports.AccountPickerSignIn
                      : kind == 2 ? state.exports.SilentSignIn
                                  : state.exports.SignIn;
    const std::optional<std::string> appId = OptionalText(info[1]);
    const std::optional<std::string> scope = OptionalText(info[2]);
    const std::optional<std::string> extendedParams = OptionalText(info[3]);

    Capture capture;
    // Read before the call, so that notifications queued while it runs get higher numbers.
    const std::uint64_t before = state.seq.load();
    tCapture = &capture;
    const int result = call(Pointer(appId), Pointer(scope), Pointer(extendedParams));
    // Cleared as soon as the call returns, since capture dies with this function and a later
    // notification on this thread would write through a dangling pointer.
    tCapture = nullptr;
    // With seq at 4 before the call and one notification queued during it, that one is number 5,
    // seqBefore is 4 and seqAfter is 5; number 6 comes after the return. This function occupies
    // the JavaScript thread, so the handler sees number 5 only after it has finished.
    const std::uint64_t after = state.seq.load();

    Napi::Object object = Napi::Object::New(env);
    object.Set("result", result);
    object.Set("accessCode", TextOrNull(env, capture.accessCode));
    object.Set("accountInfo", TextOrNull(env, capture.accountInfo));
    object.Set("seqBefore", static_cast<double>(before));
    object.Set("seqAfter", static_cast<double>(after));
    return object;
}

// How a method passes its JavaScript arguments to its export, by the
// export's C type; each is a template over the member of Exports it calls.
using NoArgsCall = int (*)(void);
using TwoTextsCall = int (*)(const char*, const char*);
using IntegerCall = int (*)(int);
using BufferCall = int (*)(char*, int);
using RegisterCall = int (*)(NotifyFunction);

template <NoArgsCall Exports::*member>
Napi::Value NoArgs(const Napi::CallbackInfo& info) {
    State& state = LoadedState(info.Env());
    return Napi::Number::New(info.Env(), (state.exports.*member)());
}

template <TextCall Exports::*member>
Napi::Value Text(const Napi::CallbackInfo& info) {
    State& state = LoadedState(info.Env());
    const std::optional<std::string> text = OptionalText(info[0]);
    return Napi::Number::New(info.Env(), (state.exports.*member)(Pointer(text)));
}

template <TwoTextsCall Exports::*member>
Napi::Value TwoTexts(const Napi::CallbackInfo& info) {
    State& state = LoadedState(info.Env());
    const std::optional<std::string> first = OptionalText(info[0]);
    const std::optional<std::string> second = OptionalText(info[1]);
    return Napi::Number::New(info.Env(), (state.exports.*member)(Pointer(first), Pointer(second)));
}

template <IntegerCall Exports::*member>
Napi::Value Integer(const Napi::CallbackInfo& info) {
    State& state = LoadedState(info.Env());
    return Napi::Number::New(info.Env(), (state.exports.*member)(info[0].As<Napi::Number>().Int32Value()));
}

// getOAuthDomain(size) -> {result, domain}
template <BufferCall Exports::*member>
Napi::Value Buffer(const Napi::CallbackInfo& info) {
    Napi::Env env = info.Env();
    State& state = LoadedState(env);
    const int size = info[0].As<Napi::Number>().Int32Value();
    std::vector<char> buffer(static_cast<size_t>(size > 0 ? size : 1), '\0');
    const int result = (state.exports.*member)(buffer.data(), size);
    Napi::Object object = Napi::Object::New(env);
    object.Set("result", result);
    object.Set("domain", result == SDK_OK ? Napi::Value(Napi::String::New(env, buffer.data())) : env.Null());
    return object;
}

template <typename>
constexpr bool kNoMarshalling = false;

// The method of the export `member`, by its C type. An export of a new type
// stops the build here until its marshalling is written.
template <auto member>
constexpr Napi::Function::Callback MethodOf() {
    using Member = decltype(member);
    if constexpr (std::is_same_v<Member, NoArgsCall Exports::*>) {
        return NoArgs<member>;
    } else if constexpr (std::is_same_v<Member, TextCall Exports::*>) {
        return Text<member>;
    } else if constexpr (std::is_same_v<Member, TwoTextsCall Exports::*>) {
        return TwoTexts<member>;
    } else if constexpr (std::is_same_v<Member, IntegerCall Exports::*>) {
        return Integer<member>;
    } else if constexpr (std::is_same_v<Member, BufferCall Exports::*>) {
        return Buffer<member>;
    } else if constexpr (std::is_same_v<Member, SignInCall Exports::*>) {
        return SignInCallOf;  // one method for every sign-in: its kind picks the export
    } else if constexpr (std::is_same_v<Member, RegisterCall Exports::*>) {
        return Load;  // opens the library, then registers the callback
    } else {
        static_assert(kNoMarshalling<Member>, "no marshalling for this export's C type");
        return nullptr;
    }
}

struct Method {
    const char* name;
    Napi::Function::Callback callback;
};

// One row per export, named as cmake/exports_inc.cmake names its method.
constexpr Method EXPORT_METHODS[] = {
#define NX_EXPORT(name, jsName) {#jsName, MethodOf<&Exports::name>()},
#include "nxaccount_exports.inc"
#undef NX_EXPORT
};

constexpr bool SameText(const char* a, const char* b) {
    for (; *a != '\0' && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

// The first row of EXPORT_METHODS named as row `row`.
constexpr std::size_t FirstNamedAs(std::size_t row) {
    std::size_t first = 0;
    while (!SameText(EXPORT_METHODS[first].name, EXPORT_METHODS[row].name)) ++first;
    return first;
}

constexpr bool EachNameHasOneMethod() {
    for (std::size_t row = 0; row < std::size(EXPORT_METHODS); ++row) {
        if (EXPORT_METHODS[FirstNamedAs(row)].callback != EXPORT_METHODS[row].callback) return false;
    }
    return true;
}
static_assert(EachNameHasOneMethod(), "exports of different C types share a method's name");

// The header's own names and texts, compiled in from NxAccountSdk.h.
Napi::Value HeaderText(const Napi::CallbackInfo& info, const char* (*text)(int)) {
    return Napi::String::New(info.Env(), text(info[0].As<Napi::Number>().Int32Value()));
}

template <const char* (*text)(int)>
Napi::Value Header(const Napi::CallbackInfo& info) {
    return HeaderText(info, text);
}

void Offer(Napi::Env env, Napi::Object exports, const Method& method) {
    exports.Set(method.name, Napi::Function::New(env, method.callback, method.name));
}

Napi::Object Initialize(Napi::Env env, Napi::Object exports) {
    for (std::size_t row = 0; row < std::size(EXPORT_METHODS); ++row) {
        if (FirstNamedAs(row) == row) Offer(env, exports, EXPORT_METHODS[row]);
    }
    const Method others[] = {
        {"keepAlive", KeepAlive},
        {"resultName", Header<NxAccountResultName>},
        {"resultText", Header<NxAccountResultText>},
        {"notifyName", Header<NxAccountNotifyName>},
        {"notificationText", Header<NxAccountNotificationText>},
    };
    for (const Method& method : others) Offer(env, exports, method);
    return exports;
}

}  // namespace
}  // namespace nxaccount_node

static Napi::Object InitializeAddon(Napi::Env env, Napi::Object exports) {
    return nxaccount_node::Initialize(env, exports);
}

NODE_API_MODULE(nxaccount, InitializeAddon)
