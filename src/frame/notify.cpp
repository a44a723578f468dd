#include "frame/notify.h"

#include <string>

#include "NxAccountSdk.h"
#include "frame/context.h"
#include "frame/log.h"
#include "frame/log_sites.h"

namespace nx::frame {

void NotifyApplication(int type, const char* data, const char* data2) {
    NX_LOGI(site::kNotify, "enter");
    const NotifyFunction callback = TheContext().NotifyCallback();
    if (callback == nullptr) {
        NX_LOGW(site::kNotify, "notify callback is nul");
        return;
    }
    NX_LOGI(site::kNotify, LogText("type is ", type));
    callback(type, data, data2);
    NX_LOGI(site::kNotify, "exit");
}

int RegisterNotifyFunction(NotifyFunction callback) {
    if (callback == nullptr) {
        NX_LOGW(site::kRegisterNotifyFunction, "invalid parameter");
        return SDK_ERR_INVALID_PARAM;
    }
    TheContext().SetNotifyCallback(callback);
    NX_LOGI(site::kRegisterNotifyFunction, "exit");
    return SDK_OK;
}

}  // namespace nx::frame
