// Common ground of the unit tests: a library back in its loaded state, a
// fresh test kit, a recording notify callback and readable log lines.
#ifndef NX_TESTS_SDK_FIXTURE_H
#define NX_TESTS_SDK_FIXTURE_H

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "nx_testkit.h"
#include "support/reference_json.h"

// One log line taken apart: "message(Function:line)" at a level.
struct Line {
    char level;  // 'I', 'W' or 'E'
    std::string message;
    std::string function;

    bool operator==(const Line& other) const {
        return level == other.level && message == other.message && function == other.function;
    }
};
void PrintTo(const Line& line, std::ostream* out);

// One call of the notify callback.
struct Notification {
    int type;
    std::optional<std::string> data;
    std::optional<std::string> data2;
    std::thread::id thread;
};

class SdkTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Every log line the library wrote since the last ClearLogs, parsed. A
    // line not of the form "message(Function:line)" with the tag "Account"
    // fails the test.
    static std::vector<Line> Logs();
    // The lines of one function.
    static std::vector<Line> LogsOf(const std::string& function);
    static std::vector<Line> Warnings();
    static void ClearLogs() { nxtestkit::ClearLogs(); }

    static void RegisterRecorder();
    static std::vector<Notification> Notifications();

    // A broadcast meant for this library with the given body and header
    // action; the body object or string is put in as it is.
    static std::string Broadcast(const reference::Json& body,
                                 const std::string& action = "com.lumora.qvs.accountBroadcast");

    // Init() with the kit's defaults; asserts success.
    static void InitLibrary();
};

// An initialised library with the recording notify callback registered and
// the log emptied: where most tests of operations and broadcasts start.
class RecordingSdkTest : public SdkTest {
protected:
    void SetUp() override {
        SdkTest::SetUp();
        InitLibrary();
        RegisterRecorder();
        ClearLogs();
    }
};

#endif  // NX_TESTS_SDK_FIXTURE_H
