// The one way the library calls the application's notify callback.
#ifndef NX_FRAME_NOTIFY_H
#define NX_FRAME_NOTIFY_H

#include "NxAccountSdk.h"

namespace nx::frame {

// Calls the application's registered callback with exactly these values, on
// the calling thread; only logs a warning when none is registered.
void NotifyApplication(int type, const char* data, const char* data2);

// The body of RegisterNotifyFunction: keeps the callback for every later
// notification, or refuses a null one.
int RegisterNotifyFunction(NotifyFunction callback);

}  // namespace nx::frame

#endif  // NX_FRAME_NOTIFY_H
