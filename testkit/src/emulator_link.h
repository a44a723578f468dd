// The kit as a client of nxaccount-emulator (NXTESTKIT_EMULATOR=127.0.0.1:PORT):
// this process connects once, with its process id and session, every request
// that nothing else answers goes to the emulator, and the broadcasts that the
// emulator has for this process are delivered to the library's receiver on a
// thread of the link. The link lasts as long as the process.
#ifndef NX_TESTKIT_EMULATOR_LINK_H
#define NX_TESTKIT_EMULATOR_LINK_H

#include <optional>
#include <string>

#include "nx_testkit.h"

namespace nxtestkit::detail {

// The port of "127.0.0.1:PORT"; nothing for any other text (the emulator
// listens on loopback only).
std::optional<unsigned short> EmulatorPort(const std::string& address);
// Whether an emulator answers on that port.
bool EmulatorAnswers(unsigned short port);
// Connects this process and starts taking its broadcasts.
void StartEmulatorLink(unsigned short port);

// The emulator's answer to a request; nothing when no emulator is linked or
// it does not answer.
std::optional<Response> AnswerFromEmulator(const Request& request);
// A library log line that says what the application was told (the notify
// call's "type is N") goes to the emulator's timeline; others are ignored.
void ReportToEmulator(const std::string& logText) noexcept;

}  // namespace nxtestkit::detail

#endif  // NX_TESTKIT_EMULATOR_LINK_H
