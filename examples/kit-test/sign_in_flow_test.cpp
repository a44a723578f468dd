// Tests of the application's sign-in code (sign_in_flow.h) against the
// simulated account service: no real account service, no user, no window.
#include "sign_in_flow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "NxAccountSdk.h"
#include "nx_simulated_service.h"
#include "nx_testkit.h"

using namespace std::chrono_literals;

namespace {

class SignInFlowTest : public ::testing::Test {
protected:
    // A fresh kit for every test; the simulated service is created after it.
    void SetUp() override { nxtestkit::Reset(); }
    // The library stops after the service is gone (it lives in the test body).
    void TearDown() override { Uninit(); }

    static int SignInRequests() {
        int count = 0;
        for (const nxtestkit::Request& request : nxtestkit::SentRequests()) {
            count += request.header.find("\"api_name\":\"Account.SignIn\"") != std::string::npos;
        }
        return count;
    }
};

}  // namespace

TEST_F(SignInFlowTest, GetsTheAccessCodeAtOnceWhenAnAccountIsSignedIn) {
    nxtestkit::ServiceState state;  // an account is signed in
    nxtestkit::SimulatedService service(state);

    const app::SignInResult result = app::SignInAndWait("10086", 5s);

    EXPECT_EQ(app::SignInOutcome::AccessCode, result.outcome);
    EXPECT_EQ(SDK_OK, result.code);
    EXPECT_EQ(state.accessCode, result.accessCode);
    EXPECT_EQ(1, SignInRequests());
}

TEST_F(SignInFlowTest, GetsTheAccessCodeAfterTheUserLogsIn) {
    nxtestkit::ServiceState state;
    state.signedIn = false;  // the sign-in page opens, and the user logs in there
    state.followUpDelayMs = 200;
    nxtestkit::SimulatedService service(state);

    const app::SignInResult result = app::SignInAndWait("10086", 5s);

    EXPECT_EQ(app::SignInOutcome::AccessCode, result.outcome);
    EXPECT_EQ(SDK_PENDING, result.code);
    EXPECT_EQ(state.accessCode, result.accessCode);
    EXPECT_EQ(2, SignInRequests()) << "the library asks again after the login";
    EXPECT_TRUE(service.WaitForFollowUps());
}

TEST_F(SignInFlowTest, ReportsACancelWhenTheUserClosesTheSignInPage) {
    nxtestkit::ServiceState state;
    state.signedIn = false;
    state.signInPage = nxtestkit::SignInPageAction::Close;
    state.followUpDelayMs = 200;
    nxtestkit::SimulatedService service(state);

    const app::SignInResult result = app::SignInAndWait("10086", 5s);

    EXPECT_EQ(app::SignInOutcome::Cancelled, result.outcome);
    EXPECT_EQ(SDK_PENDING, result.code);
    EXPECT_TRUE(result.accessCode.empty());
}

TEST_F(SignInFlowTest, GivesUpWhenTheUserDoesNothing) {
    nxtestkit::ServiceState state;
    state.signedIn = false;
    state.signInPage = nxtestkit::SignInPageAction::Ignore;
    nxtestkit::SimulatedService service(state);

    const app::SignInResult result = app::SignInAndWait("10086", 200ms);

    EXPECT_EQ(app::SignInOutcome::TimedOut, result.outcome);
    EXPECT_EQ(SDK_PENDING, result.code);
}

TEST_F(SignInFlowTest, FailsWhenTheBaseLibraryRefusesToStart) {
    nxtestkit::SetInitStatus(8);
    nxtestkit::SimulatedService service;

    const app::SignInResult result = app::SignInAndWait("10086", 5s);

    EXPECT_EQ(app::SignInOutcome::Failed, result.outcome);
    EXPECT_EQ(SDK_ERR_BASE_INIT, result.code);
    EXPECT_EQ(0, SignInRequests());
}
