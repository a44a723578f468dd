#include "operations/account_state.h"

#include <regex>

#include "NxAccountSdk.h"
#include "support/sdk_fixture.h"
// This file provides the test binary's nothrow allocation function.
#define NX_DEFINE_NOTHROW_NEW_REPLACEMENT
#include "support/operation_helpers.h"

namespace {

using operation_test::ExportCall;
using operation_test::OnlyBody;

class AccountStateTest : public SdkTest {
protected:
    void SetUp() override {
        SdkTest::SetUp();
        InitLibrary();
    }
};

// Both queries end in this handler, so their warnings carry the same function name.
const char* const kHandle = "HasAccountChangedInterface::HandleResult";

// The id is inserted without escaping, which holds for letters, digits and the empty text. An id
// with a quote or backslash would need escaping here.
std::string BodyFor(const std::string& userId) {
    return R"({"fromModuleId":6684672,"messageId":524332,"replyMessageId":6684679,"toModuleId":524288,"userId":")" +
           userId + R"("})";
}

// Keeps the JSON type of the value, so a number can be sent where the handler expects a text.
nxtestkit::Response CheckResult(const reference::Json& value) {
    return nxtestkit::Response::Ok(reference::Json{{"checkResult", value}}.dump());
}

}  // namespace

TEST_F(AccountStateTest, HasAccountChangedSendsTheUserIdByteForByte) {
    // Lengths 1, 7 and 100001: the long id ends in a different character, so a cut-off copy would
    // not match.
    for (const std::string& userId :
         {std::string("a"), std::string("Zz09AbC"), std::string(100000, 'q') + "7"}) {
        nxtestkit::Reset();
        nxtestkit::QueueResponse(CheckResult("01"));
        EXPECT_EQ(SDK_OK, HasAccountChanged(userId.c_str())) << userId.size();
        EXPECT_EQ(BodyFor(userId), OnlyBody("HasAccountChanged")) << userId.size();
    }
}

TEST_F(AccountStateTest, IsAccountLoggedInSendsAnEmptyUserId) {
    nxtestkit::QueueResponse(CheckResult("01"));
    EXPECT_EQ(SDK_OK, IsAccountLoggedIn());
    // The request is recorded under HasAccountChanged although the other export was called. That
    // export refuses an empty id from its caller, whereas here the empty id is sent.
    EXPECT_EQ(BodyFor(""), OnlyBody("HasAccountChanged"));
}

TEST_F(AccountStateTest, CheckResultDecidesBothQueries) {
    struct Case {
        const char* name;
        nxtestkit::Response response;
        int changed;   // HasAccountChanged
        int loggedIn;  // IsAccountLoggedIn
        std::vector<Line> warnings;
    };
    const Line notLogin{'W', "acct is not login", kHandle};
    const Line logging{'W', "acct is loging", kHandle};
    const Line notFit{'W', "acct is not fit", kHandle};
    const Line sizeErr{'W', "size err", kHandle};
    const Line missing{'W', "resp json donot contain [checkResult]", kHandle};
    // The text is read by position. A first '1' means not logged in and settles the result;
    // otherwise the second tells whether the account fits and an optional third whether sign-in is
    // running. "011" gives 2009 and "x01" gives 2010. For "00" the queries differ: 11 for a
    // changed account, 0 for being logged in. Bytes after the third are ignored, and fewer than
    // two are a size error.
    const Case cases[] = {
        {"not logged in wins over all", CheckResult("111"), 2001, 2001, {notLogin}},
        {"not logged in, two flags", CheckResult("10"), 2001, 2001, {notLogin}},
        {"signing in, fits", CheckResult("011"), 2009, 2009, {logging}},
        {"signing in, does not fit", CheckResult("x01"), 2010, 2010, {logging}},
        {"fits", CheckResult("01"), 0, 0, {}},
        {"fits, third flag not 1", CheckResult("012"), 0, 0, {}},
        {"fits, later bytes ignored", CheckResult("0101111"), 0, 0, {}},
        {"does not fit", CheckResult("00"), 11, 0, {notFit}},
        {"does not fit, other bytes", CheckResult("20a"), 11, 0, {notFit}},
        {"one character", CheckResult("1"), 9, 9, {sizeErr}},
        {"empty", CheckResult(""), 9, 9, {sizeErr}},
        {"a number", CheckResult(1), 9, 9, {missing}},
        {"absent", nxtestkit::Response::Ok(R"({"check":"01"})"), 9, 9, {missing}},
        {"body an array", nxtestkit::Response::Ok(R"(["01"])"), 9, 9, {missing}},
        {"base error passes through",
         nxtestkit::Response::Error(907135006),
         17,
         17,
         {{'W', "base ret code is 907135006", "BaseInterface::DoInvoke"}}},
    };
    for (const Case& c : cases) {
        nxtestkit::Reset();
        nxtestkit::QueueResponse(c.response);
        // Each query sends its own request, so the same response is queued twice.
        nxtestkit::QueueResponse(c.response);
        EXPECT_EQ(c.changed, HasAccountChanged("user1")) << c.name;
        EXPECT_EQ(c.warnings, Warnings()) << c.name;
        ClearLogs();
        EXPECT_EQ(c.loggedIn, IsAccountLoggedIn()) << c.name;
        EXPECT_EQ(c.warnings, Warnings()) << c.name;
    }
}

TEST_F(AccountStateTest, RefusesUserIdsThatAreNotLettersAndDigits) {
    // The bad character comes last, so a check that stops early would accept the text. The string
    // must outlive the table below, which keeps a pointer into it.
    const std::string longBad = std::string(100000, 'a') + "-";
    // Null and empty ids get a different warning from ids with a wrong character. Bytes from 0x80
    // up are refused even when they form a valid UTF-8 letter.
    const std::pair<const char*, const char*> cases[] = {
        {nullptr, "invalid parameter"},       {"", "invalid parameter"},
        {"a-b", "param is not uid -- "},      {"a_b", "param is not uid -- "},
        {"ab ", "param is not uid -- "},      {" ab", "param is not uid -- "},
        {"\xc3\xa9", "param is not uid -- "}, {"abc\x80", "param is not uid -- "},
        {"\xff", "param is not uid -- "},     {longBad.c_str(), "param is not uid -- "},
    };
    for (const auto& [userId, warning] : cases) {
        ClearLogs();
        EXPECT_EQ(SDK_ERR_INVALID_PARAM, HasAccountChanged(userId)) << warning;
        // A refused id leaves no exit line and never reaches HasAccountChangedImpl.
        EXPECT_EQ(
            (std::vector<Line>{{'I', "enter", "HasAccountChanged"}, {'W', warning, "HasAccountChanged"}}),
            Logs());
    }
    EXPECT_TRUE(nxtestkit::SentRequests().empty());
}

TEST(UserIdCheck, AgreesWithThePatternOnEveryShortText) {
    const std::regex pattern(nx::operations::USER_ID_PATTERN, std::regex::ECMAScript);
    std::vector<std::string> texts = {""};
    for (int first = 1; first < 256; ++first) {
        texts.push_back(std::string(1, static_cast<char>(first)));
        for (int second = 1; second < 256; ++second) {
            texts.push_back({static_cast<char>(first), static_cast<char>(second)});
        }
    }
    for (const std::string& text : texts) {
        ASSERT_EQ(std::regex_match(text, pattern), nx::operations::IsUserId(text))
            << testing::PrintToString(text);
    }
    EXPECT_TRUE(nx::operations::IsUserId(std::string(1000000, 'Z')));
}

TEST_F(AccountStateTest, LogsEachStepOfOneCheckInOrder) {
    // "00" takes the path on which the handler adds a warning, so its place between the request
    // and the exits is checked too.
    nxtestkit::QueueResponse(CheckResult("00"));
    EXPECT_EQ(SDK_ACCT_NOT_FIT, HasAccountChanged("u"));
    EXPECT_EQ((std::vector<Line>{{'I', "enter", "HasAccountChanged"},
                                 {'I', "enter", "HasAccountChangedImpl"},
                                 {'I', "enter", "BaseInterface::CallBack"},
                                 {'I', "req end", "BaseInterface::DoInvoke"},
                                 {'W', "acct is not fit", kHandle},
                                 {'I', "exit", "HasAccountChangedImpl"},
                                 {'I', "exit", "HasAccountChanged"}}),
              Logs());
    ClearLogs();
    nxtestkit::QueueResponse(CheckResult("00"));
    // The same answer that meant "not fit" above counts as logged in for this query.
    EXPECT_EQ(SDK_OK, IsAccountLoggedIn());
    EXPECT_EQ((Line{'I', "enter", "IsAccountLoggedIn"}), Logs().front());
    EXPECT_EQ((Line{'I', "exit", "IsAccountLoggedIn"}), Logs().back());
}

TEST_F(AccountStateTest, RequestThatCannotBeCreatedSendsNothing) {
    const ExportCall calls[] = {{"HasAccountChanged", [] { return HasAccountChanged("u1"); }},
                                {"IsAccountLoggedIn", [] { return IsAccountLoggedIn(); }}};
    for (const ExportCall& call : calls) {
        ClearLogs();
        {
            operation_test::NothrowNewFails failing;
            EXPECT_EQ(SDK_ERR_INTERNAL, call.call()) << call.name;
        }
        // The inner function leaves without an exit line when its allocation fails, but the
        // exported one still logs its own.
        EXPECT_EQ((std::vector<Line>{{'I', "enter", call.name},
                                     {'I', "enter", "HasAccountChangedImpl"},
                                     {'W', "alloc memory failed", "HasAccountChangedImpl"},
                                     {'I', "exit", call.name}}),
                  Logs());
    }
    EXPECT_TRUE(nxtestkit::SentRequests().empty());
}

TEST_F(AccountStateTest, InitialisesOnDemandAndPassesItsFailureOn) {
    operation_test::ExpectInitialisesOnDemand({"HasAccountChanged", [] { return HasAccountChanged("u1"); }},
                                              SDK_ERR_BASE_INIT);
    operation_test::ExpectInitialisesOnDemand({"IsAccountLoggedIn", [] { return IsAccountLoggedIn(); }},
                                              SDK_ERR_BASE_INIT);
    // Initialisation comes before the argument check.
    Uninit();
    nxtestkit::Reset();
    nxtestkit::SetInitStatus(8);
    // The null id would give SDK_ERR_INVALID_PARAM if the library were running, so the
    // initialisation error shows which check comes first.
    EXPECT_EQ(SDK_ERR_BASE_INIT, HasAccountChanged(nullptr));
}
