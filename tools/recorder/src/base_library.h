// The real base library that the recorder forwards to, loaded once from
// NXRECORD_BASE, with its exports resolved.
#ifndef NXRECORD_BASE_LIBRARY_H
#define NXRECORD_BASE_LIBRARY_H

#include <string>

#include "qvscore_base.h"

namespace nxrecord {

struct BaseExports {
    int (*sendRequest)(const char*, const char*, BaseSDKCallBack*) = nullptr;
    int (*getClientId)(char*, int) = nullptr;
    int (*init)() = nullptr;
    int (*uninit)() = nullptr;
    int (*registerReceiver)(BaseSDKBroadcastCallBack*) = nullptr;
    void (*initLog)(int, int) = nullptr;
    void (*logInfo)(std::string, std::string) = nullptr;
    void (*logWarning)(std::string, std::string) = nullptr;
    void (*logError)(std::string, std::string) = nullptr;
};

// The exports of the library NXRECORD_BASE names, loaded at the first call;
// null when it is not set or cannot be loaded, which stderr is told once.
const BaseExports* Base();

}  // namespace nxrecord

#endif  // NXRECORD_BASE_LIBRARY_H
