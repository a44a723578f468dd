// The kit set up by its environment variables, as an unmodified program
// meets it. The variables are read once per process, so ctest starts this
// program once per case, with the variables set and a --gtest_filter that
// names the case (testkit/tests/CMakeLists.txt).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "NxAccountSdk.h"
#include "nx_testkit.h"
#include "qvscore_base.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kNotice = "nxtestkit: this is the NxAccountSdk test kit, not the real account service";

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool AnyLineMatches(const std::vector<std::string>& lines, const std::string& pattern) {
    const std::regex expression(pattern);
    for (const std::string& line : lines) {
        if (std::regex_search(line, expression)) return true;
    }
    return false;
}

// The notifications of the library, for a test that waits for one.
struct Inbox {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::pair<int, std::optional<std::string>>> notified;

    static Inbox& Get() {
        static Inbox inbox;
        return inbox;
    }

    static void OnNotify(int type, const char* data, const char*) {
        Inbox& inbox = Get();
        {
            std::lock_guard<std::mutex> lock(inbox.mutex);
            inbox.notified.emplace_back(type,
                                        data != nullptr ? std::optional<std::string>(data) : std::nullopt);
        }
        inbox.arrived.notify_all();
    }

    std::optional<std::string> WaitFor(int type) {
        std::unique_lock<std::mutex> lock(mutex);
        std::optional<std::string> data;
        const bool came = arrived.wait_for(lock, 30s, [&] {
            for (const auto& [notifiedType, notifiedData] : notified) {
                if (notifiedType == type) {
                    data = notifiedData.value_or("(null)");
                    return true;
                }
            }
            return false;
        });
        return came ? data : std::nullopt;
    }
};

// NXTESTKIT_SCENARIO=sign-in-after-login.json, NXTESTKIT_LOG=a file.
TEST(EnvironmentScenario, AProgramWithNoKitCodeSignsInAgainstTheFilesService) {
    ASSERT_EQ(SDK_OK, RegisterNotifyFunction(&Inbox::OnNotify));
    ASSERT_EQ(SDK_OK, Init());
    EXPECT_EQ(SDK_ACCT_NOT_LOGIN, IsAccountLoggedIn()) << "the file's service: nobody signed in";
    ASSERT_EQ(SDK_PENDING, SignIn("10086", "openid", nullptr));
    EXPECT_EQ(Inbox::Get().WaitFor(NOTIFY_SIGNED_IN), "NXAC5D2E8F0A7B3C914C") << "the file's access code";
    EXPECT_EQ(SDK_OK, Uninit());

    // The service outlives the library's Uninit, as the real one does.
    EXPECT_EQ(SDK_OK, IsAccountLoggedIn());
    EXPECT_EQ(SDK_OK, Uninit());
}

TEST(EnvironmentScenario, TheLogShowsLogLinesAndTrafficAsTheyHappenWithTheAccessCodeMasked) {
    std::ifstream file(Variable("NXTESTKIT_LOG"));
    std::ostringstream text;
    text << file.rdbuf();
    const std::vector<std::string> lines = LinesOf(text.str());

    ASSERT_FALSE(lines.empty());
    const std::string stamp = R"(^nxtestkit [0-9]+\.[0-9]{3} )";
    EXPECT_TRUE(
        std::regex_search(lines[0], std::regex(stamp + R"(log info Account enter\(RegisterNotifyFunction:)")))
        << "the first line is the first of the library's, before Init: " << lines[0];
    EXPECT_TRUE(AnyLineMatches(lines, stamp + R"(log warning Account acct is not login\()"));
    EXPECT_TRUE(AnyLineMatches(
        lines,
        stamp + R"(request header \{.*"api_name":"Account\.SignIn".* body \{.*"api":"GetAccessCode")"));
    EXPECT_TRUE(AnyLineMatches(
        lines, stamp + R"(answer retCode 0 header \{"error_code":"0"\} body \{"errorCode":1,)"));
    EXPECT_TRUE(AnyLineMatches(lines, stamp + R"(broadcast \{"body":\{.*"messageId":786434,)"));
    EXPECT_TRUE(AnyLineMatches(lines, stamp + R"(answer retCode 0 .*"accessCode":"NXAC\*{16}")"));
    EXPECT_EQ(std::string::npos, text.str().find("NXAC5D2E")) << "the access code is masked everywhere";
}

// NXTESTKIT_SCENARIO and NXTESTKIT_LOG=a file: each value from outside that
// a line of the kit shows is bounded and escaped as the library's lines show
// theirs, and an access code is masked whatever its JSON type.
TEST(EnvironmentTrace, EachValueIsBoundedAndEscapedAndEveryCodeMasked) {
    class Ignore : public BaseSDKBroadcastCallBack {
        void CallBack(const char*) override {}
    } receiver;
    class Answered : public BaseSDKCallBack {
        void CallBack(int, const char*, const char*, const char*) override {}
    } answered;
    ASSERT_EQ(0, BaseSDKInitWithSerStatus()) << "the kit is set up by its variables";
    RegistBroadcastCallBack(&receiver);
    const std::string huge(1 << 20, 'h');
    const std::string withBreak = "line\nbreak\x7f";
    const std::string splitAtCut = std::string(255, 'u') + "\xc3\xa9";  // the cut would split "é"
    const std::string broadcast = R"({"header":{},"body":{"accessCode":87654321,"pad":")" + huge + "\"}}";
    ASSERT_TRUE(nxtestkit::DeliverBroadcast(broadcast));
    ASSERT_TRUE(nxtestkit::DeliverBroadcast(withBreak));
    ASSERT_TRUE(nxtestkit::DeliverBroadcast(splitAtCut));
    SendRequest(("{\"pad\":\"" + huge + "\"}").c_str(), R"({"messageId":524332,"accessCode":true})",
                &answered);
    RegistBroadcastCallBack(nullptr);

    std::ifstream file(Variable("NXTESTKIT_LOG"), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    const std::vector<std::string> lines = LinesOf(text.str());
    std::size_t longest = 0;
    for (const std::string& line : lines) longest = std::max(longest, line.size());
    ASSERT_LE(longest, 2 * 256 + 100u) << "at most two values of 256 bytes and the line's own words";

    const std::size_t masked = nxtestkit::MaskAccessCodes(broadcast).size();
    EXPECT_TRUE(AnyLineMatches(lines, R"(broadcast \{"body":\{"accessCode":"8765\*{4}","pad":"h+\.\.\. \()" +
                                          std::to_string(masked) + " bytes\\)$"))
        << "the masked text, cut, with its length";
    EXPECT_TRUE(AnyLineMatches(lines, R"(broadcast line\\x0abreak\\x7f$)"));
    EXPECT_TRUE(AnyLineMatches(lines, R"(broadcast u{255}\.\.\. \(257 bytes\)$)")) << "never half a sequence";
    EXPECT_TRUE(AnyLineMatches(lines, R"(request header \{"pad":"h+\.\.\. \()" +
                                          std::to_string(huge.size() + 10) +
                                          R"( bytes\) body .*"accessCode":"true")"));
    EXPECT_EQ(std::string::npos, text.str().find("87654321"));
}

// NXTESTKIT_LOG=stderr and no scenario: nothing answers, and the log says so.
TEST(EnvironmentLog, SaysWhyEveryCallFailsWhenNothingAnswers) {
    ::testing::internal::CaptureStderr();
    const int result = IsAccountLoggedIn();
    const std::vector<std::string> lines = LinesOf(::testing::internal::GetCapturedStderr());

    EXPECT_EQ(SDK_ERR_RESPONSE, result);
    const std::string stamp = R"(^nxtestkit [0-9]+\.[0-9]{3} )";
    EXPECT_TRUE(
        AnyLineMatches(lines, stamp + "answer none: nothing queued and no service, SendRequest returns"));
    EXPECT_TRUE(AnyLineMatches(lines, stamp + R"(log warning Account resp header is not json\()"));
    Uninit();
}

// NXTESTKIT_SCENARIO and NXTESTKIT_LOG=a file, and threads that all meet the
// kit at once: one of them sets it up while the others wait, and the log is
// opened (and emptied) once, so no thread's line is lost.
TEST(EnvironmentStartUp, ThreadsThatMeetTheKitAtOnceOpenTheLogOnce) {
    constexpr int kThreads = 16;
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([i, &ready] {
            ++ready;
            while (ready < kThreads) std::this_thread::yield();
            QVSLOGI("StartUp", "thread " + std::to_string(i));
        });
    }
    for (std::thread& thread : threads) thread.join();

    std::ifstream file(Variable("NXTESTKIT_LOG"), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    EXPECT_EQ(std::string::npos, text.str().find('\0')) << "the file was emptied again while being written";
    const std::vector<std::string> lines = LinesOf(text.str());
    for (int i = 0; i < kThreads; ++i) {
        const std::string line = "log info StartUp thread " + std::to_string(i) + "$";
        EXPECT_TRUE(AnyLineMatches(lines, line)) << "lost: " << line;
    }
}

class CountingCallBack : public BaseSDKCallBack {
public:
    void CallBack(int, const char*, const char*, const char*) override { ++calls; }
    int calls = 0;
};

// A variable that cannot be used: NX_EXPECTED_REFUSAL is the part of the
// refusal line after "refused: ", NX_EXPECTED_STATUS the status.
TEST(EnvironmentRefused, InitialisationFailsWithOneLineAndNothingIsSetUp) {
    const std::string expected = Variable("NX_EXPECTED_REFUSAL");
    const std::string status = Variable("NX_EXPECTED_STATUS");
    ASSERT_FALSE(expected.empty());

    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE("Init #" + std::to_string(attempt));
        ::testing::internal::CaptureStderr();
        const int result = Init();
        const std::vector<std::string> lines = LinesOf(::testing::internal::GetCapturedStderr());

        EXPECT_EQ(SDK_ERR_FAILED, result);
        std::vector<std::string> refusals;
        for (const std::string& line : lines) {
            if (line != kNotice) refusals.push_back(line);
        }
        // Every export tries Init again: the line is said once per process.
        if (attempt > 1) {
            EXPECT_EQ(std::vector<std::string>{}, refusals) << "said again";
            continue;
        }
        ASSERT_EQ(1u, refusals.size()) << "one line, once";
        const std::string& line = refusals[0];
        EXPECT_EQ(0u, line.rfind("nxtestkit: NXTESTKIT_", 0)) << line;
        EXPECT_NE(std::string::npos, line.find(" refused: " + expected)) << line;
        const std::string ending = "; the base library does not start (status " + status + ")";
        EXPECT_EQ(line.size() - ending.size(), line.rfind(ending)) << line;
    }

    bool logged = false;
    for (const nxtestkit::LogLine& line : nxtestkit::Logs()) {
        logged |= line.text.rfind("Initialize BaseSDK failed, BaseSDK's error is " + status + "(", 0) == 0;
    }
    EXPECT_TRUE(logged) << "the library logs the base library's status";
    EXPECT_FALSE(nxtestkit::HasReceiver());

    // No service answers, though a scenario may have been usable.
    CountingCallBack callback;
    SendRequest("{}", R"({"messageId":524332})", &callback);
    EXPECT_EQ(0, callback.calls);
}

}  // namespace
