/*
 * Checks the two verification exports, VerifyPassword and OpenChildGrowUp, against the scripted
 * test kit. Both send one request and return the vemiErrType found in the answer's result object,
 * so most tests queue an answer, call the export and compare its return value and log lines. The
 * fixture initialises the library for each test; the last test shuts it down again to see how a
 * failed initialisation is reported.
 */
#include <climits>

#include "NxAccountSdk.h"
#include "support/operation_helpers.h"
#include "support/sdk_fixture.h"

namespace {

using operation_test::ExportCall;
using operation_test::OnlyBody;

class VerificationTest : public SdkTest {
protected:
    void SetUp() override {
        SdkTest::SetUp();
        InitLibrary();
    }
};

nxtestkit::Response Answer(const char* body) { return nxtestkit::Response::Ok(body); }

}  // namespace

// Both accepted types, 0 and 1, go into chkPwdType unchanged. The reset in the loop leaves one
// request for OnlyBody to find in each round.
TEST_F(VerificationTest, VerifyPasswordSendsItsCheckType) {
    for (const int type : {0, 1}) {
        nxtestkit::Reset();
        nxtestkit::QueueResponse(Answer(R"({"result":{"vemiErrType":0}})"));
        EXPECT_EQ(SDK_OK, VerifyPassword(type));
        EXPECT_EQ(
            R"({"appId":"100200300","chkPwdType":)" + std::to_string(type) +
                R"(,"fromModuleId":6684672,"messageId":524373,"replyMessageId":6684690,"sdkProcessId":4242,)"
                R"("toModuleId":524288})",
            OnlyBody("VerifyPassword"));
    }
}

// The appId is the client id set in the kit, and the whole-body comparison would also reveal a
// chkPwdType sent by mistake.
TEST_F(VerificationTest, OpenChildGrowUpSendsNoCheckType) {
    nxtestkit::SetClientId("child-app");
    nxtestkit::QueueResponse(Answer(R"({"result":{"vemiErrType":0}})"));
    EXPECT_EQ(SDK_OK, OpenChildGrowUp());
    EXPECT_EQ(R"({"appId":"child-app","fromModuleId":6684672,"messageId":524383,"replyMessageId":6684692,)"
              R"("sdkProcessId":4242,"toModuleId":524288})",
              OnlyBody("OpenChildGrowUp"));
}

// The neighbours of the valid range and both ends of int are refused before a request is made. The
// log stops at the warning: a refused type leaves no exit line.
TEST_F(VerificationTest, VerifyPasswordRefusesOtherCheckTypes) {
    for (const int type : {2, -1, INT_MIN, INT_MAX}) {
        ClearLogs();
        EXPECT_EQ(SDK_ERR_INVALID_PARAM, VerifyPassword(type)) << type;
        EXPECT_EQ(
            (std::vector<Line>{{'I', "enter", "VerifyPassword"},
                               {'W', "chk pwd type wrong -- " + std::to_string(type), "VerifyPassword"}}),
            Logs());
    }
    EXPECT_TRUE(nxtestkit::SentRequests().empty());
}

TEST_F(VerificationTest, ErrorTypeOfTheAnswerIsTheResult) {
    struct Case {
        const char* body;
        int result;
        const char* warning;  // without the function; null for none
    };
    // The error type is returned as it is, negative values included, so a 9 may come from the
    // service or from a malformed answer. Any value but 0 also logs the whole result object, with
    // sorted keys and escapes decoded. The type must be an integer: 0.0 and false are refused,
    // although the sign-in's errorCode accepts such values.
    const Case cases[] = {
        {R"({"result":{"vemiErrType":0}})", 0, nullptr},
        {R"({"result":{"vemiErrType":0,"extra":"x"},"other":1})", 0, nullptr},
        {R"({"result":{"vemiErrType":31,"detail":{"z":1,"a":"\u00e9"}}})", 31,
         "result is {\"detail\":{\"a\":\"\xc3\xa9\",\"z\":1},\"vemiErrType\":31}"},
        {R"({"result":{"vemiErrType":-7}})", -7, R"(result is {"vemiErrType":-7})"},
        {R"({"result":{"vemiErrType":2001}})", 2001, R"(result is {"vemiErrType":2001})"},
        {R"({"result":"ok"})", 9, "resp json donot contain [result]"},
        {R"({"result":[{"vemiErrType":0}]})", 9, "resp json donot contain [result]"},
        {R"({"vemiErrType":0})", 9, "resp json donot contain [result]"},
        {R"([{"result":{"vemiErrType":0}}])", 9, "resp json donot contain [result]"},
        {R"({"result":{}})", 9, "resp json donot contain [vemiErrType]"},
        {R"({"result":{"vemiErrType":"0"}})", 9, "resp json donot contain [vemiErrType]"},
        {R"({"result":{"vemiErrType":0.0}})", 9, "resp json donot contain [vemiErrType]"},
        {R"({"result":{"vemiErrType":false}})", 9, "resp json donot contain [vemiErrType]"},
        {R"({"result":{"vemiErrType":null}})", 9, "resp json donot contain [vemiErrType]"},
    };
    const std::pair<ExportCall, const char*> exports[] = {
        {{"VerifyPassword", [] { return VerifyPassword(1); }}, "VerifyPasswordInterface::HandleResult"},
        {{"OpenChildGrowUp", [] { return OpenChildGrowUp(); }}, "OpenChildGrowUpInterface::HandleResult"},
    };
    for (const auto& [call, handle] : exports) {
        for (const Case& c : cases) {
            ClearLogs();
            nxtestkit::QueueResponse(Answer(c.body));
            EXPECT_EQ(c.result, call.call()) << call.name << " " << c.body;
            std::vector<Line> expected;
            if (c.warning != nullptr) expected.push_back({'W', c.warning, handle});
            EXPECT_EQ(expected, Warnings()) << call.name << " " << c.body;
            // Even a malformed answer lets the export run to its end, unlike a refused type or a
            // failed allocation.
            EXPECT_EQ((Line{'I', "exit", call.name}), Logs().back()) << call.name << " " << c.body;
        }
    }
}

// A failed transport and an answer that is not JSON end before any error type can be read. The
// first keeps its own mapped result, the second becomes the general failure.
TEST_F(VerificationTest, FailedRequestPassesItsResultOn) {
    nxtestkit::QueueResponse(nxtestkit::Response::Error(907135012));
    EXPECT_EQ(SDK_ERR_BASE_17, VerifyPassword(0));
    nxtestkit::QueueResponse(nxtestkit::Response::Ok("not json"));
    EXPECT_EQ(SDK_ERR_FAILED, OpenChildGrowUp());
}

TEST_F(VerificationTest, RequestThatCannotBeCreatedSendsNothing) {
    const ExportCall calls[] = {{"VerifyPassword", [] { return VerifyPassword(0); }},
                                {"OpenChildGrowUp", [] { return OpenChildGrowUp(); }}};
    for (const ExportCall& call : calls) {
        ClearLogs();
        {
            operation_test::NothrowNewFails failing;
            EXPECT_EQ(SDK_ERR_INTERNAL, call.call()) << call.name;
        }
        // The comparison covers the full log, so it also shows that no exit line follows the
        // failed allocation.
        EXPECT_EQ((std::vector<Line>{{'I', "enter", call.name}, {'W', "alloc memory failed", call.name}}),
                  Logs());
    }
    EXPECT_TRUE(nxtestkit::SentRequests().empty());
}

TEST_F(VerificationTest, FailedInitialisationGivesNine) {
    // Both exports turn a failed initialisation into the general failure, whereas the sign-in
    // exports return SDK_ERR_BASE_INIT unchanged.
    operation_test::ExpectInitialisesOnDemand({"VerifyPassword", [] { return VerifyPassword(0); }},
                                              SDK_ERR_FAILED);
    operation_test::ExpectInitialisesOnDemand({"OpenChildGrowUp", [] { return OpenChildGrowUp(); }},
                                              SDK_ERR_FAILED);
    // Initialisation comes before the check of the type.
    Uninit();
    nxtestkit::Reset();
    nxtestkit::SetInitStatus(8);
    // Type 2 would give SDK_ERR_INVALID_PARAM if it were checked first. Getting the general
    // failure, together with one counted attempt, proves the order.
    EXPECT_EQ(SDK_ERR_FAILED, VerifyPassword(2));
    EXPECT_EQ(1, nxtestkit::InitCount());
}
