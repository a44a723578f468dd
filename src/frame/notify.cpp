#include "frame/notify.h"

#include <string>

#include "NxAccountSdk.h"
#include "frame/context.h"
#include "frame/log.h"
#include "frame/log_sites.h"

void nx::NotifyApplication(int type, const char* data, const char* data2) {
    NX_LOGI(nx::site::kNotify, "enter");
    const NotifyFunction callback = nx::TheContext().NotifyCallback();
    if (callback == nullptr) {
        NX_LOGW(nx::site::kNotify, "notify callback is nul");
        return;
    }
    NX_LOGI(nx::site::kNotify, nx::LogText("type is ", type));
    callback(type, data, data2);
    NX_LOGI(nx::site::kNotify, "exit");
}

int nx::RegisterNotifyFunction(NotifyFunction callback) {
    if (callback == nullptr) {
        NX_LOGW(nx::site::kRegisterNotifyFunction, "invalid parameter");
        return SDK_ERR_INVALID_PARAM;
    }
    nx::TheContext().SetNotifyCallback(callback);
    NX_LOGI(nx::site::kRegisterNotifyFunction, "exit");
    return SDK_OK;
}
