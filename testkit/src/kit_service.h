// The simulated service that the kit runs by itself: the one that
// NXTESTKIT_SCENARIO sets up, or the one that the C control interface loads.
#ifndef NX_TESTKIT_KIT_SERVICE_H
#define NX_TESTKIT_KIT_SERVICE_H

#include <chrono>

#include "nx_simulated_service.h"

namespace nxtestkit::detail {

// Starts the service with this state; when it runs already, only its state
// is replaced (a sign-in page already open and broadcasts already caused
// stay as they are).
void StartKitService(const ServiceState& state);
// Stops it, if it runs: its broadcasts not yet sent are dropped. Not from
// inside a notify callback (it waits for a broadcast being delivered).
void StopKitService();
// Waits until every broadcast that it has caused so far has been delivered;
// true at once when it does not run.
bool WaitForKitService(std::chrono::milliseconds timeout);

}  // namespace nxtestkit::detail

#endif  // NX_TESTKIT_KIT_SERVICE_H
