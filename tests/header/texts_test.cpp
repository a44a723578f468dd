// Every result code and notification type that the public header names has
// a text of its own, one sentence long; values without a name share the
// text for unknown values. The header's lists are the documented values: a
// row outside the sweep, or one whose name or text the functions miss, fails
// here.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>

#include "NxAccountSdk.h"

namespace {

struct Sweep {
    const char* (*name)(int);
    const char* (*text)(int);
    int from;
    int to;
    int documented;  // how many values the header names
};

#define NX_COUNT_ROW(name, value, text) +1
constexpr int kResultCodes = 0 NXACCOUNT_RESULT_CODES(NX_COUNT_ROW);
constexpr int kNotifyTypes = 0 NXACCOUNT_NOTIFY_TYPES(NX_COUNT_ROW);
#undef NX_COUNT_ROW
static_assert(kResultCodes >= 20 && kNotifyTypes >= 15, "values are only ever added, never taken away");

void ExpectATextForEveryNamedValue(const Sweep& sweep) {
    const std::string unknown = sweep.text(INT_MIN);
    std::map<std::string, int> owners;  // text -> the value it belongs to
    int named = 0;
    for (int value = sweep.from; value <= sweep.to; ++value) {
        const std::string text = sweep.text(value);
        if (std::string(sweep.name(value)) == "unknown") {
            EXPECT_EQ(text, unknown) << "value " << value << " has no name but a text of its own";
            continue;
        }
        ++named;
        SCOPED_TRACE(sweep.name(value));
        EXPECT_NE(text, unknown);
        EXPECT_TRUE(owners.emplace(text, value).second) << "the same text as " << owners[text];
        EXPECT_EQ('.', text.back());
        EXPECT_EQ(text.find('.'), text.size() - 1) << "one sentence: " << text;
        EXPECT_NE(std::string::npos, text.find(':')) << "what happened, then what to do: " << text;
    }
    EXPECT_EQ(sweep.documented, named);
    EXPECT_EQ(unknown, sweep.text(INT_MAX));
}

TEST(HeaderTexts, EveryResultCodeHasItsOwnSentence) {
    ExpectATextForEveryNamedValue({NxAccountResultName, NxAccountResultText, -100, 3000, kResultCodes});
}

TEST(HeaderTexts, EveryNotificationTypeHasItsOwnSentence) {
    ExpectATextForEveryNamedValue({NxAccountNotifyName, NxAccountNotificationText, -100, 100, kNotifyTypes});
}

TEST(HeaderTexts, TextsSayWhatTheApplicationDoes) {
    EXPECT_NE(std::string::npos,
              std::string(NxAccountResultText(SDK_PENDING)).find("wait for the notify callback"));
    EXPECT_NE(std::string::npos, std::string(NxAccountResultText(SDK_ERR_BASE_16)).find("907135017"));
    EXPECT_NE(std::string::npos,
              std::string(NxAccountResultText(SDK_ACCT_NOT_LOGIN)).find("tell the user to log in"));
    EXPECT_NE(std::string::npos,
              std::string(NxAccountNotificationText(NOTIFY_SIGNED_IN)).find("send it to your own backend"));
    EXPECT_NE(std::string::npos, std::string(NxAccountResultText(31)).find("own error type"))
        << "VerifyPassword passes the service's error types on";
    // Init returns 0 too, and 9 has causes that retrying does not mend.
    EXPECT_NE(std::string::npos, std::string(NxAccountResultText(SDK_OK)).find("after Init the library is ready"));
    const std::string failed = NxAccountResultText(SDK_ERR_FAILED);
    EXPECT_NE(std::string::npos, failed.find("base library was not found"));
    EXPECT_NE(std::string::npos, failed.find("NXTESTKIT_LOG=stderr"));
    EXPECT_EQ(std::string::npos, failed.find("retry"));
}

}  // namespace
