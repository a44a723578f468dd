// The free broadcast handlers take the body as JSON text or as the value
// parsed from it; the receiver passes the value. Both forms act alike.
#include "NxAccountSdk.h"
#include "broadcast/handlers.h"
#include "operations/sign_in.h"
#include "support/sdk_fixture.h"

namespace {

// The notification type is what the body must raise through either form, so a row also fixes which
// event the handler stands for.
struct FormCase {
    const char* name;
    void (*text)(const std::string&);
    void (*value)(const nx::Json&);
    const char* body;
    int notification;
};

// Each row names its handler twice, and the type of the field picks the overload: the first
// becomes the function taking std::string, the second the one taking nx::Json. A handler without
// either exact form would not compile here.
const FormCase kCases[] = {
    {"DealLoginMsg", DealLoginMsg, DealLoginMsg,
     R"({"accountLoginType":1,"errorCode":0,"sdkProcessId":4242,"status":3,"winSessionId":1})",
     NOTIFY_LOGIN_STATUS_3},
    {"DealSetAuthCode", DealSetAuthCode, DealSetAuthCode,
     R"({"accessCode":"ac","accountLoginType":1,"errorCode":0,"exMsg":"{\"b\":1,\"a\":2}","sdkProcessId":4242})",
     NOTIFY_SIGNED_IN},
    {"DealUserCloseLogin", DealUserCloseLogin, DealUserCloseLogin,
     R"({"accountLoginType":1,"sdkProcessId":4242})", NOTIFY_SIGN_IN_CLOSED},
    {"DealSystemAccountLoginMsg", DealSystemAccountLoginMsg, DealSystemAccountLoginMsg,
     R"({"errorCode":0,"sdkProcessId":4242,"status":0,"winSessionId":1})", NOTIFY_LOGIN_STATUS_0},
    {"DealUserCloseRealName", DealUserCloseRealName, DealUserCloseRealName,
     R"({"authStatus":0,"sdkProcessId":4242})", NOTIFY_REAL_NAME_CLOSED},
    {"DealRealNameVerifying", DealRealNameVerifying, DealRealNameVerifying, R"({"sdkProcessId":4242})",
     NOTIFY_REAL_NAME_AUTH},
};

struct Outcome {
    std::vector<Line> logs;
    // Type and both data strings of each notification, as a tuple so that whole lists compare with
    // ==. The optionals keep an absent string apart from an empty one.
    std::vector<std::tuple<int, std::optional<std::string>, std::optional<std::string>>> notifications;
};

class HandlerFormsTest : public SdkTest {
protected:
    void SetUp() override {
        SdkTest::SetUp();
        InitLibrary();
        RegisterRecorder();
    }

    // What one call of the handler logs and notifies; a sign-in is pending
    // before it, so that closing the sign-in page has something to close.
    template <typename Call>
    static Outcome Run(Call call) {
        g_signInPending = true;
        ClearLogs();
        // Notifications are told apart by position. If the first run of a test raised one, the
        // second starts with before at 1 and copies only from index 1 on.
        const std::size_t before = Notifications().size();
        call();
        Outcome outcome{Logs(), {}};
        const std::vector<Notification> all = Notifications();
        for (std::size_t i = before; i < all.size(); ++i) {
            outcome.notifications.emplace_back(all[i].type, all[i].data, all[i].data2);
        }
        return outcome;
    }
};

}  // namespace

TEST_F(HandlerFormsTest, TextAndParsedBodyGiveTheSameLinesAndNotification) {
    for (const FormCase& c : kCases) {
        const Outcome fromText = Run([&c] { c.text(c.body); });
        const Outcome fromValue = Run([&c] { c.value(nx::Json::parse(c.body)); });
        // This has to stop the test on failure, since the next line reads element 0. The parsed
        // form needs no count of its own, as its whole list is compared with this one.
        ASSERT_EQ(1u, fromText.notifications.size()) << c.name;
        EXPECT_EQ(c.notification, std::get<0>(fromText.notifications[0])) << c.name;
        EXPECT_EQ(fromText.notifications, fromValue.notifications) << c.name;
        EXPECT_EQ(fromText.logs, fromValue.logs) << c.name;
    }
}

TEST_F(HandlerFormsTest, TextThatIsNotJsonActsAsANullBody) {
    for (const FormCase& c : kCases) {
        const Outcome fromText = Run([&c] { c.text("{not json"); });
        // A default-constructed value stands for the null body. Only agreement is checked, so no
        // particular notification or log line is fixed for unreadable text.
        const Outcome fromNull = Run([&c] { c.value(nx::Json()); });
        EXPECT_EQ(fromText.notifications, fromNull.notifications) << c.name;
        EXPECT_EQ(fromText.logs, fromNull.logs) << c.name;
    }
}
