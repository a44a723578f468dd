// The one way the library calls the application's notify callback.
#ifndef NX_FRAME_NOTIFY_H
#define NX_FRAME_NOTIFY_H

class VemiSdkHelper {
public:
    // Calls the registered callback with exactly these values, on the calling
    // thread; only logs a warning when none is registered.
    static void NotifyCaller(int type, const char* data, const char* data2);
};

#endif  // NX_FRAME_NOTIFY_H
