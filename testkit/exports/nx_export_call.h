// A scenario's call of an export, typed from the export's declaration in
// NxAccountSdk.h, for every row of the export list: the kinds of its
// parameters as a scenario writes its arguments ('t' a text or null, 'i' an
// integer), and the call with the arguments converted. An export that fills
// a buffer of a given length (GetOAuthDomain) takes one integer, the size of
// the buffer, and gives the text written into it. An export whose
// parameters a scenario cannot write (RegisterNotifyFunction) has no kinds.
//
// Header-only and not installed: the kit, built under the base library's
// name, only reads the kinds (decltype, nothing linked); the program that
// calls the exports (nxaccount-demo) compiles the calls.
#ifndef NX_TESTKIT_EXPORT_CALL_H
#define NX_TESTKIT_EXPORT_CALL_H

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "NxAccountSdk.h"
#include "export_list.h"
#include "nx_simulated_service.h"

namespace nxtestkit::exports {

using Args = std::vector<ScenarioArg>;

// The largest buffer a scenario's call is given, whatever size it asks for.
inline constexpr int kBufferLimit = 4096;

template <typename Param>
struct ParamKind {
    static constexpr char value = '\0';  // none a scenario can write
};
template <>
struct ParamKind<const char*> {
    static constexpr char value = 't';
};
template <>
struct ParamKind<int> {
    static constexpr char value = 'i';
};

template <typename Function>
struct Signature;

template <typename... Params>
struct Signature<int(Params...)> {
    static constexpr bool callable = ((ParamKind<Params>::value != '\0') && ...);
    static constexpr char kinds[] = {ParamKind<Params>::value..., '\0'};
    static constexpr const char* params = callable ? kinds : nullptr;
};

template <>
struct Signature<int(char*, int)> {
    static constexpr bool callable = true;
    static constexpr const char* params = "i";
};

// What one call gave: its result, and for a buffer the text written into it.
struct Outcome {
    int result;
    std::optional<std::string> written;
};

inline const char* TextAt(const Args& args, std::size_t index) {
    const std::string* text = index < args.size() ? std::get_if<std::string>(&args[index]) : nullptr;
    return text != nullptr ? text->c_str() : nullptr;
}

inline int IntegerAt(const Args& args, std::size_t index) {
    const int* number = index < args.size() ? std::get_if<int>(&args[index]) : nullptr;
    return number != nullptr ? *number : 0;
}

template <typename Param>
Param ArgAt(const Args& args, std::size_t index) {
    if constexpr (std::is_same_v<Param, int>) {
        return IntegerAt(args, index);
    } else {
        return TextAt(args, index);
    }
}

template <typename... Params, std::size_t... Index>
int CallWith(int (*call)(Params...), const Args& args, std::index_sequence<Index...>) {
    return call(ArgAt<Params>(args, Index)...);
}

// Never called for an export without kinds: the lookup leaves it out.
template <typename... Params>
Outcome Call(int (*call)(Params...), const Args& args) {
    if constexpr (Signature<int(Params...)>::callable) {
        return {CallWith(call, args, std::index_sequence_for<Params...>{}), std::nullopt};
    } else {
        return {SDK_ERR_INVALID_PARAM, std::nullopt};
    }
}

// The buffer's size as asked for, bounded; the length passed as asked for
// when it is no larger than the bound (a zero or negative one too).
inline Outcome Call(int (*call)(char*, int), const Args& args) {
    const int size = IntegerAt(args, 0);
    std::string buffer(static_cast<std::size_t>(std::clamp(size, 1, kBufferLimit)), '\0');
    const int result = call(&buffer[0], std::min(size, kBufferLimit));
    return {result, std::string(buffer.c_str())};
}

struct ExportCall {
    const char* name;
    const char* params;  // nullptr: a scenario cannot call it
    Outcome (*call)(const Args& args);
};

#define NXTESTKIT_EXPORT_CALL(name, ...)                                         \
    ::nxtestkit::exports::ExportCall{#name, Signature<decltype(::name)>::params, \
                                     [](const Args& args) { return Call(&::name, args); }},

// The call of an export by its name; nullptr for a name that is no export a
// scenario can call.
inline const ExportCall* ExportCallNamed(const std::string& name) {
    static const ExportCall kCalls[] = {NX_EXPORT_LIST(NXTESTKIT_EXPORT_CALL)};
    const auto found = std::find_if(std::begin(kCalls), std::end(kCalls), [&name](const ExportCall& known) {
        return known.params != nullptr && name == known.name;
    });
    return found != std::end(kCalls) ? found : nullptr;
}

#undef NXTESTKIT_EXPORT_CALL

}  // namespace nxtestkit::exports

#endif  // NX_TESTKIT_EXPORT_CALL_H
