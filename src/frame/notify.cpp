#include "frame/notify.h"

#include <string>

#include "NxAccountSdk.h"
#include "frame/context.h"
#include "frame/log.h"
#include "frame/log_sites.h"

namespace nx::frame {

void NotifyApplication(int type, const char* data, const char* data2) {
    NX_LOGI(nx::frame::site::kNotify, "enter");
    const NotifyFunction callback = nx::frame::TheContext().NotifyCallback();
    if (callback == nullptr) {
        NX_LOGW(nx::frame::site::kNotify, "notify callback is nul");
        return;
    }
    NX_LOGI(nx::frame::site::kNotify, nx::frame::LogText("type is ", type));
    callback(type, data, data2);
    NX_LOGI(nx::frame::site::kNotify, "exit");
}

int RegisterNotifyFunction(NotifyFunction callback) {
    if (callback == nullptr) {
        NX_LOGW(nx::frame::site::kRegisterNotifyFunction, "invalid parameter");
        return SDK_ERR_INVALID_PARAM;
    }
    nx::frame::TheContext().SetNotifyCallback(callback);
    NX_LOGI(nx::frame::site::kRegisterNotifyFunction, "exit");
    return SDK_OK;
}

}  // namespace nx::frame
