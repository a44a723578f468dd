// What NxAccountSdk imports from the base service library (qvscore_base).
// The library never sees past these declarations: requests go out through
// SendRequest, answers come back through BaseSDKCallBack, broadcasts through
// BaseSDKBroadcastCallBack.
#ifndef QVSCORE_BASE_H
#define QVSCORE_BASE_H

#include <string>

#if defined(_WIN32)
#if defined(QVSCORE_BASE_BUILDING)
#define QVS_BASE_API __declspec(dllexport)
#else
#define QVS_BASE_API __declspec(dllimport)
#endif
#else
#define QVS_BASE_API __attribute__((visibility("default")))
#endif

// Response callback of one request; called once, inside SendRequest, on the
// thread that sent it. retCode 0: header and body are the response; any other
// value is a base-library error code. Any text may be null.
class QVS_BASE_API BaseSDKCallBack {
public:
    BaseSDKCallBack();
    virtual void CallBack(int retCode, const char* extra, const char* header,
                          const char* body) = 0;
};

// Receiver of broadcasts; called on a thread of the base library, between
// RegistBroadcastCallBack and BaseSDKUnInit.
class QVS_BASE_API BaseSDKBroadcastCallBack {
public:
    BaseSDKBroadcastCallBack();
    virtual void CallBack(const char* message) = 0;
};

QVS_BASE_API int SendRequest(const char* header, const char* body, BaseSDKCallBack* callback);
QVS_BASE_API int GetClientId(char* buffer, int size);
QVS_BASE_API int BaseSDKInitWithSerStatus();
QVS_BASE_API int BaseSDKUnInit();
QVS_BASE_API int RegistBroadcastCallBack(BaseSDKBroadcastCallBack* callback);

QVS_BASE_API void initQvsLog(int first, int second);
QVS_BASE_API void QVSLOGI(std::string tag, std::string message);
QVS_BASE_API void QVSLOGW(std::string tag, std::string message);
QVS_BASE_API void QVSLOGE(std::string tag, std::string message);

#endif  // QVSCORE_BASE_H
