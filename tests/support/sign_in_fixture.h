// The fixture of the sign-in broadcast tests, apart from sign_in_helpers.h,
// which the fuzz targets read without GoogleTest.
#ifndef NX_TESTS_SIGN_IN_FIXTURE_H
#define NX_TESTS_SIGN_IN_FIXTURE_H

#include "NxAccountSdk.h"
#include "support/sdk_fixture.h"
#include "support/sign_in_helpers.h"

class SignInSdkTest : public RecordingSdkTest {
protected:
    static void Deliver(const reference::Json& body) {
        ASSERT_TRUE(nxtestkit::DeliverBroadcast(Broadcast(body)));
    }

    // A sign-in that waits for the user's login.
    static void StartPendingSignIn(const sign_in_test::Kind& kind = sign_in_test::kSignIn,
                                   const char* extendedParams = "{\"x\":1}") {
        nxtestkit::QueueResponse(sign_in_test::StateAnswer(1));
        ASSERT_EQ(SDK_PENDING, kind.signIn("app-7", "scope-7", extendedParams));
        ASSERT_TRUE(sign_in_test::IsPending());
    }
};

#endif  // NX_TESTS_SIGN_IN_FIXTURE_H
