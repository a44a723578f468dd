/*
 * Brings the library, the test kit and the fake platform back to a known state before a test, and
 * turns what the library reports into values a test can compare. The recorder is a plain function
 * without an object, so its calls go to one list for the whole program, which SetUp empties. A
 * mutex guards that list, so a callback on another thread cannot collide with a test reading it.
 * Raw log lines are parsed once in Logs, and the narrower queries filter its result.
 */
#include "support/sdk_fixture.h"

#include <mutex>

#include "NxAccountSdk.h"
#include "support/fake_platform.h"
#include "support/library_reset.h"
#include "support/log_text.h"

namespace {

std::mutex g_recordMutex;
std::vector<Notification> g_notifications;

// Copies both texts, so they outlast the call; a null pointer stays nullopt and so differs from an
// empty text.
void RecordNotification(int type, const char* data, const char* data2) {
    Notification notification{type, std::nullopt, std::nullopt, std::this_thread::get_id()};
    if (data != nullptr) notification.data = data;
    if (data2 != nullptr) notification.data2 = data2;
    std::lock_guard<std::mutex> lock(g_recordMutex);
    g_notifications.push_back(std::move(notification));
}

char LevelLetter(nxtestkit::LogLevel level) {
    switch (level) {
        case nxtestkit::LogLevel::Info:
            return 'I';
        case nxtestkit::LogLevel::Warning:
            return 'W';
        case nxtestkit::LogLevel::Error:
            return 'E';
    }
    return '?';
}

}  // namespace

void PrintTo(const Line& line, std::ostream* out) {
    *out << line.level << " \"" << line.message << "\" (" << line.function << ")";
}

void SdkTest::SetUp() {
    library_reset::ResetLibrary();
    nxtestkit::Reset();
    fake_platform::Reset();
    std::lock_guard<std::mutex> lock(g_recordMutex);
    g_notifications.clear();
}

void SdkTest::TearDown() {
    Uninit();
    nxtestkit::Reset();
}

std::vector<Line> SdkTest::Logs() {
    std::vector<Line> lines;
    for (const nxtestkit::LogLine& raw : nxtestkit::Logs()) {
        EXPECT_EQ("Account", raw.tag);
        Line line{LevelLetter(raw.level), "", ""};
        if (log_text::Split(raw.text, line.message, line.function)) {
            lines.push_back(std::move(line));
        } else {
            // Not fatal: the line is reported and left out, and the lines after it are still
            // parsed.
            ADD_FAILURE() << "log line of unknown form: " << raw.text;
        }
    }
    return lines;
}

std::vector<Line> SdkTest::LogsOf(const std::string& function) {
    std::vector<Line> lines;
    for (Line& line : Logs()) {
        if (line.function == function) lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<Line> SdkTest::Warnings() {
    std::vector<Line> lines;
    for (Line& line : Logs()) {
        if (line.level == 'W') lines.push_back(std::move(line));
    }
    return lines;
}

void SdkTest::RegisterRecorder() { ASSERT_EQ(SDK_OK, RegisterNotifyFunction(RecordNotification)); }

std::vector<Notification> SdkTest::Notifications() {
    std::lock_guard<std::mutex> lock(g_recordMutex);
    return g_notifications;
}

std::string SdkTest::Broadcast(const reference::Json& body, const std::string& action) {
    reference::Json message = {{"header", {{"action", action}}}, {"body", body}};
    return message.dump();
}

// Init's own log lines are dropped on success; when Init fails, the assertion returns first and
// they stay readable.
void SdkTest::InitLibrary() {
    ASSERT_EQ(SDK_OK, Init());
    ClearLogs();
}
