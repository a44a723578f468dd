// Start and stop of the library: the initialisation that every export relies
// on, and the bodies of the exports Init, GetServiceStatus and Uninit.
//
// Uninit called from a notification on a broadcast thread while another
// thread starts the library (a broadcast the start let in) cancels that
// start: the starting thread stops the library again as soon as the base
// library has been initialised, and its Init, or the export that started the
// library on demand, returns SDK_ERR_FAILED. Uninit on an application thread
// waits for a start or stop in progress on another thread and then stops
// the library itself.
#ifndef NX_API_LIFECYCLE_H
#define NX_API_LIFECYCLE_H

namespace nx::api {

// Starts the library unless it runs: 0, 3, 9 or 12.
int InitSdk();
// Creates the receiver, initialises the base library and registers the
// receiver with it: 0, 3, 9 or 12.
int InitBaseSdk();
// Stops the library unless it is stopped: 0. The body of Uninit.
int StopSdk();

}  // namespace nx::api

#endif  // NX_API_LIFECYCLE_H
