// Test-only addon: the test kit's C control interface (nx_testkit_c.h) for
// the package's tests, loaded at run time from the kit's library.
#include <napi.h>

#include <string>

#include "dynamic_library.h"

namespace {

// Passes calls from JS straight through to C functions of a kit library that is loaded at run
// time. JS must call "open" first, because the other exports look up their C function by name in
// the one library handle that they share. Each wrapper converts its arguments, calls the function
// on the JS thread and converts the result, and a library that won't open or a missing symbol
// becomes a JS exception. Strings the kit allocates go back to the kit's own free function once JS
// has its copy.
nxaccount_node::DynamicLibrary& Kit() {
    // Allocated once and not deleted, so no static destructor runs for it while the process exits.
    static auto* const library = new nxaccount_node::DynamicLibrary;
    return *library;
}

// T is a function pointer type, and nothing checks it against the library: a signature that
// differs from the kit's C header compiles and then misbehaves when called.
template <typename T>
T Function(const Napi::Env& env, const char* name) {
    T function = reinterpret_cast<T>(Kit().Symbol(name));
    if (function == nullptr) throw Napi::Error::New(env, std::string("kit: no ") + name);
    return function;
}

// Converts as JS String() does, so a missing argument arrives as the text "undefined" and the
// number 5 as "5".
std::string Text(const Napi::Value& value) { return value.ToString().Utf8Value(); }

// A `char*` result of the kit as a JS string (null stays null), then freed.
Napi::Value Owned(const Napi::Env& env, char* text) {
    if (text == nullptr) return env.Null();
    // The JS string is a copy, so it has to be made before the next line releases the original.
    Napi::String value = Napi::String::New(env, text);
    Function<void (*)(char*)>(env, "nx_testkit_free")(text);
    return value;
}

Napi::Value Open(const Napi::CallbackInfo& info) {
    std::string error;
    if (!Kit().Open(Text(info[0]), error)) throw Napi::Error::New(info.Env(), "kit: " + error);
    return info.Env().Undefined();
}

Napi::Value Reset(const Napi::CallbackInfo& info) {
    Function<void (*)()>(info.Env(), "nx_testkit_reset")();
    return info.Env().Undefined();
}

Napi::Value StopService(const Napi::CallbackInfo& info) {
    Function<void (*)()>(info.Env(), "nx_testkit_stop_service")();
    return info.Env().Undefined();
}

Napi::Value LoadService(const Napi::CallbackInfo& info) {
    // Held in a local so that the pointer from c_str() stays valid during the call.
    const std::string state = Text(info[0]);
    return Napi::Number::New(
        info.Env(), Function<int (*)(const char*)>(info.Env(), "nx_testkit_load_service")(state.c_str()));
}

Napi::Value QueueAnswer(const Napi::CallbackInfo& info) {
    const std::string header = Text(info[1]);
    const std::string body = Text(info[2]);
    // The number comes first, then header and body. Unlike Text, As<Number> converts nothing, so
    // JS must pass a real number and not "200".
    auto queue = Function<int (*)(int, const char*, const char*)>(info.Env(), "nx_testkit_queue_answer");
    return Napi::Number::New(info.Env(),
                             queue(info[0].As<Napi::Number>().Int32Value(), header.c_str(), body.c_str()));
}

Napi::Value QueueOk(const Napi::CallbackInfo& info) {
    const std::string body = Text(info[0]);
    return Napi::Number::New(info.Env(),
                             Function<int (*)(const char*)>(info.Env(), "nx_testkit_queue_ok")(body.c_str()));
}

Napi::Value QueueNoAnswer(const Napi::CallbackInfo& info) {
    return Napi::Number::New(info.Env(), Function<int (*)()>(info.Env(), "nx_testkit_queue_no_answer")());
}

Napi::Value SetInitStatus(const Napi::CallbackInfo& info) {
    Function<void (*)(int)>(info.Env(),
                            "nx_testkit_set_init_status")(info[0].As<Napi::Number>().Int32Value());
    return info.Env().Undefined();
}

// Shared by the exports that take one text and return the kit's int unchanged.
Napi::Value TextCall(const Napi::CallbackInfo& info, const char* name) {
    const std::string text = Text(info[0]);
    return Napi::Number::New(info.Env(), Function<int (*)(const char*)>(info.Env(), name)(text.c_str()));
}

Napi::Value PostBroadcast(const Napi::CallbackInfo& info) {
    return TextCall(info, "nx_testkit_post_broadcast");
}
Napi::Value DeliverBroadcast(const Napi::CallbackInfo& info) {
    return TextCall(info, "nx_testkit_deliver_broadcast");
}

Napi::Value Wait(const Napi::CallbackInfo& info) {
    // Runs synchronously on the JS thread, so no JS callback or timer can run until the kit
    // returns.
    auto wait = Function<int (*)(int)>(info.Env(), "nx_testkit_wait");
    return Napi::Number::New(info.Env(), wait(info[0].As<Napi::Number>().Int32Value()));
}

Napi::Value HasReceiver(const Napi::CallbackInfo& info) {
    return Napi::Boolean::New(info.Env(), Function<int (*)()>(info.Env(), "nx_testkit_has_receiver")() != 0);
}

Napi::Value Requests(const Napi::CallbackInfo& info) {
    return Owned(info.Env(), Function<char* (*)()>(info.Env(), "nx_testkit_requests_json")());
}

Napi::Value SignInStateBody(const Napi::CallbackInfo& info) {
    auto body = Function<char* (*)(int)>(info.Env(), "nx_testkit_sign_in_state_body");
    return Owned(info.Env(), body(info[0].As<Napi::Number>().Int32Value()));
}

Napi::Value Broadcast(const Napi::CallbackInfo& info) {
    const std::string body = Text(info[1]);
    auto broadcast = Function<char* (*)(int, const char*)>(info.Env(), "nx_testkit_broadcast");
    return Owned(info.Env(), broadcast(info[0].As<Napi::Number>().Int32Value(), body.c_str()));
}

Napi::Value LastError(const Napi::CallbackInfo& info) {
    // The kit returns a const pointer here, so the text is copied and not freed, unlike the
    // results that go through Owned.
    return Napi::String::New(info.Env(), Function<const char* (*)()>(info.Env(), "nx_testkit_last_error")());
}

Napi::Object Initialize(Napi::Env env, Napi::Object exports) {
    const std::pair<const char*, Napi::Function::Callback> functions[] = {
        {"open", Open},
        {"reset", Reset},
        {"stopService", StopService},
        {"loadService", LoadService},
        {"queueAnswer", QueueAnswer},
        {"queueOk", QueueOk},
        {"queueNoAnswer", QueueNoAnswer},
        {"setInitStatus", SetInitStatus},
        {"postBroadcast", PostBroadcast},
        {"deliverBroadcast", DeliverBroadcast},
        {"wait", Wait},
        {"hasReceiver", HasReceiver},
        {"requests", Requests},
        {"signInStateBody", SignInStateBody},
        {"broadcast", Broadcast},
        {"lastError", LastError},
    };
    // The name serves twice: as the property on exports and as the function's own name in stack
    // traces.
    for (const auto& [name, callback] : functions)
        exports.Set(name, Napi::Function::New(env, callback, name));
    return exports;
}

}  // namespace

NODE_API_MODULE(nxtestkit, Initialize)
