#include "frame/context.h"

namespace nx::frame {

namespace {

void NoReceiver(BaseSDKBroadcastCallBack*) {}

}  // namespace

Context::Context(const StartUp& startUp) : starter_(startUp.starter), receiver_(nullptr, NoReceiver) {}

int Context::StartOnDemand() const {
    if (IsRunning()) return SDK_OK;
    return starter_ == nullptr ? SDK_ERR_INIT : starter_();
}

}  // namespace nx::frame
