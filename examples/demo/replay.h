// nxaccount-demo --replay FILE: plays a recording of the base library's
// traffic (tools/recorder) back to the library through the kit, and checks
// that the library sends every recorded request again, byte for byte.
#ifndef NXACCOUNT_DEMO_REPLAY_H
#define NXACCOUNT_DEMO_REPLAY_H

#include <string>

namespace demo {

// 0: every request as recorded; 1: the first divergence is shown; 2: the
// file is no recording.
int Replay(const std::string& path);

}  // namespace demo

#endif  // NXACCOUNT_DEMO_REPLAY_H
