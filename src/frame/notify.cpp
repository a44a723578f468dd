#include "frame/notify.h"

#include <string>

#include "NxAccountSdk.h"
#include "frame/context.h"
#include "frame/log.h"

void VemiSdkHelper::NotifyCaller(int type, const char* data, const char* data2) {
    NX_LOGI("VemiSdkHelper::NotifyCaller", "enter");
    const NotifyFunction callback = nx::TheContext().NotifyCallback();
    if (callback == nullptr) {
        NX_LOGW("VemiSdkHelper::NotifyCaller", "notify callback is nul");
        return;
    }
    NX_LOGI("VemiSdkHelper::NotifyCaller", nx::LogText("type is ", type));
    callback(type, data, data2);
    NX_LOGI("VemiSdkHelper::NotifyCaller", "exit");
}

int nx::RegisterNotifyFunction(NotifyFunction callback) {
    if (callback == nullptr) {
        NX_LOGW("RegisterNotifyFunction", "invalid parameter");
        return SDK_ERR_INVALID_PARAM;
    }
    nx::TheContext().SetNotifyCallback(callback);
    NX_LOGI("RegisterNotifyFunction", "exit");
    return SDK_OK;
}
