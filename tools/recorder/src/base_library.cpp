#include "base_library.h"

#include <cstdio>
#include <mutex>

#include "platform.h"

namespace nxrecord {

namespace {

// The exports are C++ functions, so they are found by their mangled names.
// Both toolchains this builds with (g++ and clang on Linux, MinGW-w64 g++ for
// Windows) mangle by the Itanium C++ ABI, and the library can only link a base
// library built to that ABI: the names below are the very names that the
// library imports and that this recorder exports in their place (a test runs
// the library through the recorder, so a wrong name fails it).
#if !defined(__GNUC__)
#error "the mangled names of the base library's exports are those of the Itanium C++ ABI"
#endif
constexpr const char* kSendRequest = "_Z11SendRequestPKcS0_P15BaseSDKCallBack";
constexpr const char* kGetClientId = "_Z11GetClientIdPci";
constexpr const char* kInit = "_Z24BaseSDKInitWithSerStatusv";
constexpr const char* kUninit = "_Z13BaseSDKUnInitv";
constexpr const char* kRegister = "_Z23RegistBroadcastCallBackP24BaseSDKBroadcastCallBack";
constexpr const char* kInitLog = "_Z10initQvsLogii";
#if defined(_GLIBCXX_USE_CXX11_ABI) && _GLIBCXX_USE_CXX11_ABI
#define NXRECORD_STRING "NSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEES4_"
#else
#define NXRECORD_STRING "SsSs"
#endif
constexpr const char* kLogInfo = "_Z7QVSLOGI" NXRECORD_STRING;
constexpr const char* kLogWarning = "_Z7QVSLOGW" NXRECORD_STRING;
constexpr const char* kLogError = "_Z7QVSLOGE" NXRECORD_STRING;

template <typename Function>
bool Resolve(void* library, const char* name, Function& function, std::string& missing) {
    function = reinterpret_cast<Function>(FindSymbol(library, name));
    if (function == nullptr) missing = name;
    return function != nullptr;
}

bool ResolveAll(void* library, BaseExports& base, std::string& missing) {
    return Resolve(library, kSendRequest, base.sendRequest, missing) &&
           Resolve(library, kGetClientId, base.getClientId, missing) &&
           Resolve(library, kInit, base.init, missing) && Resolve(library, kUninit, base.uninit, missing) &&
           Resolve(library, kRegister, base.registerReceiver, missing) &&
           Resolve(library, kInitLog, base.initLog, missing) &&
           Resolve(library, kLogInfo, base.logInfo, missing) &&
           Resolve(library, kLogWarning, base.logWarning, missing) &&
           Resolve(library, kLogError, base.logError, missing);
}

void SayWhy(const std::string& why) {
    std::fprintf(stderr,
                 "nxrecord: %s; every call fails as without a base library (docs/testing-with-the-kit.md)\n",
                 why.c_str());
    std::fflush(stderr);
}

const BaseExports* Load() {
    const std::string path = EnvironmentValue("NXRECORD_BASE");
    if (path.empty()) {
        SayWhy("NXRECORD_BASE does not name the base library to record");
        return nullptr;
    }
    std::string error;
    void* library = OpenLibrary(path, error);
    if (library == nullptr) {
        SayWhy("NXRECORD_BASE=" + path + " cannot be loaded: " + error);
        return nullptr;
    }
    static BaseExports base;
    std::string missing;
    if (!ResolveAll(library, base, missing)) {
        SayWhy("NXRECORD_BASE=" + path + " has no export " + missing);
        return nullptr;
    }
    if (base.sendRequest == &::SendRequest) {
        SayWhy("NXRECORD_BASE=" + path + " is this recorder, not the base library");
        return nullptr;
    }
    return &base;
}

}  // namespace

const BaseExports* Base() {
    static std::once_flag once;
    static const BaseExports* base = nullptr;
    try {
        std::call_once(once, [] { base = Load(); });
    } catch (...) {
    }
    return base;
}

}  // namespace nxrecord
