// The kit set up by environment variables, so that an unmodified program in
// any language runs against it:
//   NXTESTKIT_SCENARIO=FILE.json  the simulated service answers, set up from
//                                 the file's "service" object
//   NXTESTKIT_EMULATOR=127.0.0.1:PORT  nxaccount-emulator answers, and
//                                 delivers the broadcasts it has for
//                                 this process
//   NXTESTKIT_LOG=stderr|PATH     every library log line and all traffic
//                                 are written as they happen
// Each mode that answers the library's requests is one row of the table in
// environment.cpp.
#ifndef NX_TESTKIT_ENVIRONMENT_H
#define NX_TESTKIT_ENVIRONMENT_H

namespace nxtestkit::detail {

// BaseSDKInitWithSerStatus's status when a variable cannot be used: one of
// NxTestKitInitStatus (nx_testkit_c.h).

// Reads the variables once per process, at the kit's first contact with the
// library (its first log line or initialisation; never while the library is
// being loaded), and sets up what they ask for: all of it, or nothing when
// one of them cannot be used.
void PrepareEnvironment() noexcept;

// For BaseSDKInitWithSerStatus: 0 when the environment was usable (or asks
// for nothing); otherwise its status, after one line on standard error that
// names the variable, its value and the problem.
int EnvironmentStatus() noexcept;

}  // namespace nxtestkit::detail

#endif  // NX_TESTKIT_ENVIRONMENT_H
