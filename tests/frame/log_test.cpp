#include "frame/log.h"

#include <gtest/gtest.h>

#include "nx_testkit.h"

TEST(LogTest, LineIsMessageThenFunctionAndLineInParentheses) {
    nxtestkit::Reset();
    // Taken one line ahead of the first log call; the calls must stay on consecutive lines for the
    // expected numbers to fit.
    const int line = __LINE__ + 1;
    NX_LOGW("BaseInterface::DoInvoke", "base ret code is 5");
    NX_LOGI("Init", "enter");
    NX_LOGE("InitSdk", "cur pid is 0");

    const std::vector<nxtestkit::LogLine> logs = nxtestkit::Logs();
    ASSERT_EQ(3u, logs.size());
    EXPECT_EQ(nxtestkit::LogLevel::Warning, logs[0].level);
    EXPECT_EQ("Account", logs[0].tag);
    EXPECT_EQ("base ret code is 5(BaseInterface::DoInvoke:" + std::to_string(line) + ")", logs[0].text);
    EXPECT_EQ(nxtestkit::LogLevel::Info, logs[1].level);
    EXPECT_EQ("enter(Init:" + std::to_string(line + 1) + ")", logs[1].text);
    EXPECT_EQ(nxtestkit::LogLevel::Error, logs[2].level);
}

TEST(LogTest, MessageBytesPassUnchanged) {
    nxtestkit::Reset();
    // The length is given because the text holds a NUL byte, at which a plain literal would end.
    const std::string message("a\0b\xff(x:1)", 9);
    NX_LOGI("F", message);
    const std::vector<nxtestkit::LogLine> logs = nxtestkit::Logs();
    ASSERT_EQ(1u, logs.size());
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(0u, logs[0].text.rfind(message, 0));
}

TEST(LogTest, LogTextJoinsTextsAndDecimalNumbers) {
    using nx::frame::LogText;
    nxtestkit::Reset();
    const std::string text = "ok";
    const int line = __LINE__ + 1;
    NX_LOGW("F", LogText("a ", -2147483647 - 1, ", b ", 4294967295u, ", c ", text));
    NX_LOGI("G", LogText(std::string_view("x\0y", 3), static_cast<std::uint64_t>(18446744073709551615u)));
    NX_LOGI("H", LogText());

    const std::vector<nxtestkit::LogLine> logs = nxtestkit::Logs();
    ASSERT_EQ(3u, logs.size());
    EXPECT_EQ(nxtestkit::LogLevel::Warning, logs[0].level);
    EXPECT_EQ("a -2147483648, b 4294967295, c ok(F:" + std::to_string(line) + ")", logs[0].text);
    EXPECT_EQ(std::string("x\0y18446744073709551615(G:", 26) + std::to_string(line + 1) + ")", logs[1].text);
    EXPECT_EQ("(H:" + std::to_string(line + 2) + ")", logs[2].text);
}
