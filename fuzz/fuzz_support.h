// What the fuzz targets share: the library started against the test kit, a
// recording notify callback, a reader that takes an input apart, and the
// checks that every input must pass beyond "no crash". A failed check aborts
// with a message, which libFuzzer reports as a crash with its input.
#ifndef NX_FUZZ_SUPPORT_H
#define NX_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "nx_testkit.h"
#include "support/reference_json.h"

namespace fuzz {

// Stops the process with the message: the input broke a promise of the library.
[[noreturn]] void Fail(const std::string& what);

// Takes an input apart front to back; past its end every read yields zeros
// and empty texts.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t Byte();
    std::int32_t Int32();
    // The bytes up to the next zero byte (or the end), which is skipped.
    std::string Text();
    std::string Rest();

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

struct Notification {
    int type;
    std::optional<std::string> data;
    std::optional<std::string> data2;
};

// Before each input: the kit back to its defaults (no requests, logs or
// answers), nothing notified, the sign-in state as at load, the library
// initialised, and the recording callback registered unless withCallback is
// false.
void BeginInput(bool withCallback = true);

std::vector<Notification> Notifications();

// An access code that no input can hold: it changes with every call and is
// never written anywhere but where the target puts it.
std::string FreshAccessCode();

// The result of an export is a documented code, or the service's own error
// type where the export passes it on (serviceErrType).
void CheckResult(const char* what, int result, std::optional<std::int32_t> serviceErrType = std::nullopt);

// Every notification has a documented type and payload; where accessCodes is
// not empty, an access code handed over is one of them.
void CheckNotifications(const std::vector<std::string>& accessCodes);

// Every log line has the form "message(Function:line)", is at most a few
// hundred bytes long, holds no control byte and none of the access codes; a
// resumed sign-in logs a documented result.
void CheckLogs(const std::vector<std::string>& accessCodes);

// Every request sent has a header and a body that are JSON objects.
void CheckRequests();

// A log line taken apart: "message(function:line)". Lines of another form,
// which CheckLogs refuses, are left out.
struct LoggedLine {
    nxtestkit::LogLevel level;
    std::string message;
    std::string function;
};
std::vector<LoggedLine> LoggedLines();

// The access code of an answer or broadcast body: the body text with its
// "accessCode" member, if it has one of type string, set to code. Empty when
// the text is no JSON object or has no such member.
std::optional<std::string> WithAccessCode(const std::string& bodyText, const std::string& code);

// The error type a verification answer carries, which VerifyPassword and
// OpenChildGrowUp return untranslated.
std::optional<std::int32_t> ServiceErrType(const std::string& bodyText);

}  // namespace fuzz

#endif  // NX_FUZZ_SUPPORT_H
