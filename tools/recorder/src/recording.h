// The recording: one JSON object a line in NXRECORD_FILE, written whole and
// flushed as each event happens, so that a recording that ends early (a
// crash, a cap, a write error) is readable up to there.
#ifndef NXRECORD_RECORDING_H
#define NXRECORD_RECORDING_H

#include <cstdint>
#include <string>

namespace nxrecord {

// A text as the recorder got it; null stays null.
struct Text {
    const char* value;
};

// Every call is safe from any thread and never throws; when nothing is
// recorded (no NXRECORD_FILE, a cap reached, a write error) it does nothing.
std::uint64_t NextRequestId();
void RecordRequest(std::uint64_t id, Text header, Text body);
void RecordReturn(std::uint64_t id, int result);
void RecordAnswer(std::uint64_t id, int retCode, Text extra, Text header, Text body);
void RecordBroadcast(Text message);
void RecordCall(const char* name, int result);
void RecordClientId(int result, const char* buffer, int size);
// Only the lines that enter an export ("enter(SignIn:42)") are kept.
void RecordLog(const char* level, const std::string& tag, const std::string& text);

}  // namespace nxrecord

#endif  // NXRECORD_RECORDING_H
