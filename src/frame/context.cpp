#include "frame/context.h"

namespace nx {
namespace {

void NoReceiver(BaseSDKBroadcastCallBack*) {}

}  // namespace

Context::Context() : receiver_(nullptr, NoReceiver) {}

int Context::StartOnDemand() const {
    if (IsRunning()) return SDK_OK;
    const Starter starter = starter_.load();
    return starter == nullptr ? SDK_ERR_INIT : starter();
}

Context& TheContext() {
    // Never destroyed: a base library still delivering while the process
    // exits must not find the receiver gone.
    static Context* const context = new Context;
    return *context;
}

}  // namespace nx
