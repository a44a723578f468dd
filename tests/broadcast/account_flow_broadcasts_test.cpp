#include <cstddef>
#include <thread>

#include "NxAccountSdk.h"
#include "frame/context.h"
#include "support/fake_platform.h"
#include "support/sdk_fixture.h"

namespace {

constexpr int kCloseRealName = 6684685;
// Goes to the same handler as kCloseRealName, so the real-name table is run for both.
constexpr int kCloseRealNameToo = 6684686;
constexpr int kRealNameVerifying = 6684687;
constexpr int kPwdVerifyResult = 6684690;
constexpr int kAccountCenterClosed = 6684691;
constexpr int kGrowUpResult = 6684692;

// The name under which the shared notifier logs; its lines follow a handler's own when a
// notification is attempted.
const char* const kNotifier = "VemiSdkHelper::NotifyCaller";

// Narrows the recording fixture to one case at a time. Its Notifications hides the base class's
// function of that name, so tests here see the current case unless they ask SdkTest for all.
class AccountFlowBroadcastsTest : public RecordingSdkTest {
protected:
    // Delivers a broadcast with this body (messageId added) on the kit's thread.
    static void Deliver(int messageId, reference::Json body) {
        // The body is a copy, so adding the id leaves the caller's table untouched. A failed
        // ASSERT below ends only this function; the test itself goes on.
        body["messageId"] = messageId;
        ASSERT_TRUE(nxtestkit::DeliverBroadcast(Broadcast(body)));
    }

    // The lines of the handler and of the notifier, in order.
    static std::vector<Line> HandlerLogs(const std::string& handler) {
        // Keeps both functions' lines in one list, so the order between handler and notifier is
        // checked too.
        std::vector<Line> lines;
        for (Line& line : Logs()) {
            if (line.function == handler || line.function == kNotifier) lines.push_back(std::move(line));
        }
        return lines;
    }

    // One case of a table: logs and notifications from here on.
    void StartCase() {
        // Logs are cleared but notifications are only counted: after two cases with one
        // notification each, earlier_ is 2 and the third case starts at index 2.
        ClearLogs();
        earlier_ = SdkTest::Notifications().size();
    }

    std::vector<Notification> Notifications() const {
        // Held in a variable so that both iterators below belong to the same vector. Without a
        // StartCase, earlier_ is 0 and everything is returned.
        const std::vector<Notification> all = SdkTest::Notifications();
        return std::vector<Notification>(all.begin() + static_cast<std::ptrdiff_t>(earlier_), all.end());
    }

    std::vector<int> NotifiedTypes() const {
        std::vector<int> types;
        for (const Notification& n : Notifications()) types.push_back(n.type);
        return types;
    }

private:
    std::size_t earlier_ = 0;
};

// The three lines of a notification that reaches a callback; without a callback the notifier logs
// a warning instead.
std::vector<Line> NotifierLines(int type) {
    return {{'I', "enter", kNotifier},
            {'I', "type is " + std::to_string(type), kNotifier},
            {'I', "exit", kNotifier}};
}

// Takes the first list by value, extends that copy and returns it, so the arguments stay usable.
std::vector<Line> Join(std::vector<Line> first, const std::vector<Line>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

struct ResultHandler {
    int messageId;
    int type;
    const char* function;
};

// These two handlers differ only in message id, notification type and log name, so the tests below
// run the same cases on both.
const ResultHandler kResultHandlers[] = {
    {kPwdVerifyResult, NOTIFY_PWD_VERIFY_RESULT, "CallBack4Broadcast::DealPwdVerifyResult"},
    {kGrowUpResult, NOTIFY_GROW_UP_RESULT, "CallBack4Broadcast::DealOpenGrowUpResult"},
};

}  // namespace

// The message is handed on as serialised JSON and not as its bare value: the string ok arrives
// with its quotes, four characters long.
TEST_F(AccountFlowBroadcastsTest, ResultBroadcastPassesTheMessageAsJsonText) {
    struct Case {
        const char* name;
        reference::Json body;
        std::string data2;
    };
    // The object is given with b before a and comes out sorted by key, with the UTF-8 bytes of its
    // text unescaped. An absent message gives an empty text, distinct from the text null of a null
    // message.
    const Case cases[] = {
        {"object", {{"message", {{"b", 2}, {"a", "\xc3\xa9"}}}}, "{\"a\":\"\xc3\xa9\",\"b\":2}"},
        {"string keeps its quotes", {{"message", "ok"}}, "\"ok\""},
        {"string keeps its escapes", {{"message", "a\"b\n"}}, R"("a\"b\n")"},
        {"number", {{"message", 31}}, "31"},
        {"null", {{"message", nullptr}}, "null"},
        {"absent: empty text", reference::Json::object(), ""},
    };
    for (const ResultHandler& handler : kResultHandlers) {
        for (const Case& c : cases) {
            StartCase();
            reference::Json body = c.body;
            // Without this process's id the handler would stop at its check and never get to the
            // message.
            body["sdkProcessId"] = fake_platform::kProcessId;
            Deliver(handler.messageId, body);
            const std::vector<Notification> notified = Notifications();
            ASSERT_EQ(1u, notified.size()) << handler.function << ": " << c.name;
            EXPECT_EQ(handler.type, notified[0].type);
            // The first text is null and not empty; only the second carries the message.
            EXPECT_EQ(std::nullopt, notified[0].data) << c.name;
            EXPECT_EQ(c.data2, notified[0].data2) << c.name;
            EXPECT_NE(std::this_thread::get_id(), notified[0].thread) << "raised on the broadcast thread";
            // The handler's own part is its "enter" line alone, so success shows in the notifier's
            // lines.
            EXPECT_EQ(Join({{'I', "enter", handler.function}}, NotifierLines(handler.type)),
                      HandlerLogs(handler.function))
                << c.name << ": no exit line";
        }
    }
}

// The id is converted to a 32-bit integer before it is compared, so the table tells values that
// convert to 4242 from those that do not, and both from values that are no number.
TEST_F(AccountFlowBroadcastsTest, ResultBroadcastActsOnlyForThisProcess) {
    struct Case {
        const char* name;
        reference::Json body;
        std::string warning;  // empty: notified
    };
    // 4242.9 loses its fraction, and 4294967296 + 4242 is 2 to the power of 32 plus 4242, whose
    // low 32 bits are 4242. A boolean counts as a number, so true is compared as 1. Strings, null
    // and arrays are not converted, even when they hold 4242.
    const Case cases[] = {
        {"this process", {{"sdkProcessId", 4242}}, ""},
        {"as unsigned", {{"sdkProcessId", 4242u}}, ""},
        {"fraction cut off", {{"sdkProcessId", 4242.9}}, ""},
        {"cut to 32 bits", {{"sdkProcessId", 4294967296LL + 4242}}, ""},
        {"another process", {{"sdkProcessId", 4243}}, "sdkProcessId is 4243, curProcessId is 4242"},
        {"negative", {{"sdkProcessId", -5}}, "sdkProcessId is -5, curProcessId is 4242"},
        {"boolean", {{"sdkProcessId", true}}, "sdkProcessId is 1, curProcessId is 4242"},
        {"absent", {{"pid", 4242}}, "Can't find sdkProcessId in broadcastMsg"},
        {"string", {{"sdkProcessId", "4242"}}, "Can't parse sdkProcessId in broadcastMsg"},
        {"null", {{"sdkProcessId", nullptr}}, "Can't parse sdkProcessId in broadcastMsg"},
        {"array", {{"sdkProcessId", {4242}}}, "Can't parse sdkProcessId in broadcastMsg"},
    };
    for (const ResultHandler& handler : kResultHandlers) {
        for (const Case& c : cases) {
            StartCase();
            Deliver(handler.messageId, c.body);
            const bool notifies = c.warning.empty();
            EXPECT_EQ(notifies ? std::vector<int>{handler.type} : std::vector<int>{}, NotifiedTypes())
                << handler.function << ": " << c.name;
            // Only refused cases compare the log here; that of an accepted one is checked in the
            // message test.
            if (!notifies) {
                EXPECT_EQ(
                    (std::vector<Line>{{'I', "enter", handler.function}, {'W', c.warning, handler.function}}),
                    HandlerLogs(handler.function))
                    << c.name;
            }
        }
    }
}

TEST_F(AccountFlowBroadcastsTest, WarningReadsTheProcessIdAgainButComparesWithTheReceiversCopy) {
    // Changed after the start, so the receiver still holds 4242 while a fresh reading gives 777.
    // This separates the id that is compared from the one that is printed.
    fake_platform::SetProcessId(777);
    Deliver(kPwdVerifyResult, {{"sdkProcessId", 4242}, {"message", 1}});
    // 4242 is still accepted, so the comparison uses the copy taken at the start.
    EXPECT_EQ(std::vector<int>{NOTIFY_PWD_VERIFY_RESULT}, NotifiedTypes());
    Deliver(kPwdVerifyResult, {{"sdkProcessId", 777}});
    Deliver(kAccountCenterClosed, {{"sdkProcessId", 777}});
    // The real-name handlers name the id recorded at initialisation.
    Deliver(kRealNameVerifying, {{"sdkProcessId", 777}});
    // The first two warnings name 777 on both sides although the ids did not match, because their
    // text reads the id anew.
    EXPECT_EQ(
        (std::vector<Line>{
            {'W', "sdkProcessId is 777, curProcessId is 777", "CallBack4Broadcast::DealPwdVerifyResult"},
            {'W', "sdkProcessId is 777, curProcessId is 777", "CallBack4Broadcast::OnCloseAccountCenter"},
            {'W', "sdk pid 777, cur pid 4242", "DealRealNameVerifying"}}),
        Warnings());
    // Still the one notification from the first broadcast: none of those naming 777 got through.
    EXPECT_EQ(std::vector<int>{NOTIFY_PWD_VERIFY_RESULT}, NotifiedTypes());
}

TEST_F(AccountFlowBroadcastsTest, AccountCenterClosedNotifiesForThisProcessOrNone) {
    const char* const handler = "CallBack4Broadcast::OnCloseAccountCenter";
    struct Case {
        const char* name;
        reference::Json body;
        const char* warning;  // null: none
        bool notifies;
    };
    // A missing id and an id of 0 log the same warning but end differently: without an id the
    // notification is still raised, with 0 it is refused as a foreign process.
    const Case cases[] = {
        {"this process", {{"sdkProcessId", 4242}}, nullptr, true},
        {"this process as a float", {{"sdkProcessId", 4242.5}}, nullptr, true},
        {"no process id", reference::Json::object(), "sdkProcessId is 0, curProcessId is 4242", true},
        {"another process", {{"sdkProcessId", 4243}}, "sdkProcessId is 4243, curProcessId is 4242", false},
        {"process 0 named", {{"sdkProcessId", 0}}, "sdkProcessId is 0, curProcessId is 4242", false},
        {"string", {{"sdkProcessId", "4242"}}, "Can't parse sdkProcessId in broadcastMsg", false},
        {"object", {{"sdkProcessId", {{"id", 4242}}}}, "Can't parse sdkProcessId in broadcastMsg", false},
    };
    for (const Case& c : cases) {
        StartCase();
        Deliver(kAccountCenterClosed, c.body);
        std::vector<Line> expected = {{'I', "enter", handler}};
        // Warning and notification are independent, as the case without a process id expects both,
        // the warning first.
        if (c.warning != nullptr) expected.push_back({'W', c.warning, handler});
        if (c.notifies) expected = Join(expected, NotifierLines(NOTIFY_ACCOUNT_CENTER_CLOSED));
        EXPECT_EQ(expected, HandlerLogs(handler)) << c.name;
        EXPECT_EQ(c.notifies ? std::vector<int>{NOTIFY_ACCOUNT_CENTER_CLOSED} : std::vector<int>{},
                  NotifiedTypes())
            << c.name;
        // This notification carries no texts at all: both are null, not merely empty.
        for (const Notification& n : Notifications()) EXPECT_FALSE(n.data || n.data2) << c.name;
    }
}

// Status 1 and 0 each have a notification of their own. Any other number, such as 2, raises none
// but still counts as handled, with an exit line.
TEST_F(AccountFlowBroadcastsTest, RealNameClosedMapsAuthStatusToItsNotification) {
    const char* const handler = "DealUserCloseRealName";
    struct Case {
        const char* name;
        reference::Json body;
        std::vector<int> notified;
        std::vector<Line> lines;  // after "enter", apart from the notifier's
    };
    const Line exitLine{'I', "exit", handler};
    // Values are converted before the choice, so true acts as 1 and 0.7 as 0. A missing field ends
    // the handler silently after "enter", and this comes before the process check: a foreign id
    // without a status gives no warning. A field of the wrong type is warned about by name.
    const Case cases[] = {
        {"verified", {{"sdkProcessId", 4242}, {"authStatus", 1}}, {NOTIFY_REAL_NAME_AUTH}, {exitLine}},
        {"closed", {{"sdkProcessId", 4242}, {"authStatus", 0}}, {NOTIFY_REAL_NAME_CLOSED}, {exitLine}},
        {"other status", {{"sdkProcessId", 4242}, {"authStatus", 2}}, {}, {exitLine}},
        {"status true", {{"sdkProcessId", 4242}, {"authStatus", true}}, {NOTIFY_REAL_NAME_AUTH}, {exitLine}},
        {"status 0.7", {{"sdkProcessId", 4242}, {"authStatus", 0.7}}, {NOTIFY_REAL_NAME_CLOSED}, {exitLine}},
        {"pid as a float",
         {{"sdkProcessId", 4242.1}, {"authStatus", 1}},
         {NOTIFY_REAL_NAME_AUTH},
         {exitLine}},
        {"another process",
         {{"sdkProcessId", 4243}, {"authStatus", 1}},
         {},
         {{'W', "sdk pid 4243, cur pid 4242", handler}}},
        {"negative process",
         {{"sdkProcessId", -1}, {"authStatus", 1}},
         {},
         {{'W', "sdk pid -1, cur pid 4242", handler}}},
        {"no process id", {{"authStatus", 1}}, {}, {}},
        {"no status", {{"sdkProcessId", 4242}}, {}, {}},
        {"no status, foreign process", {{"sdkProcessId", 4243}}, {}, {}},
        {"status a string",
         {{"sdkProcessId", 4242}, {"authStatus", "1"}},
         {},
         {{'W', "Can't parse authStatus in broadcastMsg", handler}}},
        {"pid null",
         {{"sdkProcessId", nullptr}, {"authStatus", 1}},
         {},
         {{'W', "Can't parse sdkProcessId in broadcastMsg", handler}}},
    };
    for (const int messageId : {kCloseRealName, kCloseRealNameToo}) {
        for (const Case& c : cases) {
            StartCase();
            Deliver(messageId, c.body);
            EXPECT_EQ(c.notified, NotifiedTypes()) << messageId << ": " << c.name;
            // LogsOf leaves out the notifier's lines, so the table lists the handler's own.
            EXPECT_EQ(Join({{'I', "enter", handler}}, c.lines), LogsOf(handler))
                << messageId << ": " << c.name;
        }
    }
}

// Raises the same notification as a verified real name. authStatus is not looked at: 0 does not
// turn it into a closing, and a string causes no parse warning.
TEST_F(AccountFlowBroadcastsTest, RealNameVerifyingNotifiesWhateverTheStatus) {
    const char* const handler = "DealRealNameVerifying";
    struct Case {
        const char* name;
        reference::Json body;
        bool notifies;
        std::vector<Line> lines;  // after "enter"
    };
    // A missing process id is silent and a foreign one is warned about, as in the real-name
    // closing handler.
    const Case cases[] = {
        {"this process", {{"sdkProcessId", 4242}}, true, {{'I', "exit", handler}}},
        {"status 0 ignored", {{"sdkProcessId", 4242}, {"authStatus", 0}}, true, {{'I', "exit", handler}}},
        {"status a string ignored",
         {{"sdkProcessId", 4242}, {"authStatus", "x"}},
         true,
         {{'I', "exit", handler}}},
        {"another process", {{"sdkProcessId", 1}}, false, {{'W', "sdk pid 1, cur pid 4242", handler}}},
        {"no process id", {{"authStatus", 1}}, false, {}},
        {"pid an array",
         {{"sdkProcessId", {1}}},
         false,
         {{'W', "Can't parse sdkProcessId in broadcastMsg", handler}}},
    };
    for (const Case& c : cases) {
        StartCase();
        Deliver(kRealNameVerifying, c.body);
        EXPECT_EQ(c.notifies ? std::vector<int>{NOTIFY_REAL_NAME_AUTH} : std::vector<int>{}, NotifiedTypes())
            << c.name;
        EXPECT_EQ(Join({{'I', "enter", handler}}, c.lines), LogsOf(handler)) << c.name;
    }
}

TEST_F(AccountFlowBroadcastsTest, WithoutCallbackRealNameStopsAndOthersWarnThroughTheNotifier) {
    nx::frame::TheContext().SetNotifyCallback(nullptr);
    const reference::Json good = {{"sdkProcessId", 4242}, {"authStatus", 1}, {"message", "m"}};
    struct Case {
        int messageId;
        const char* handler;
        bool reachesNotifier;
    };
    const Case cases[] = {
        {kCloseRealName, "DealUserCloseRealName", false},
        {kRealNameVerifying, "DealRealNameVerifying", false},
        {kPwdVerifyResult, "CallBack4Broadcast::DealPwdVerifyResult", true},
        {kAccountCenterClosed, "CallBack4Broadcast::OnCloseAccountCenter", true},
        {kGrowUpResult, "CallBack4Broadcast::DealOpenGrowUpResult", true},
    };
    for (const Case& c : cases) {
        ClearLogs();
        Deliver(c.messageId, good);
        std::vector<Line> expected = {{'I', "enter", c.handler}};
        if (c.reachesNotifier) {
            expected.push_back({'I', "enter", kNotifier});
            expected.push_back({'W', "notify callback is nul", kNotifier});
        }
        EXPECT_EQ(expected, HandlerLogs(c.handler)) << c.handler;
    }
    EXPECT_TRUE(Notifications().empty());
}

// Here Broadcast is given the body as a text instead of a JSON value. The nested message must
// still come out as compact JSON, and authStatus 0 must still mean closed.
TEST_F(AccountFlowBroadcastsTest, BodyGivenAsTextIsHandledAlike) {
    const std::string text = R"({"messageId":6684690,"sdkProcessId":4242,"message":{"k":[1,2]}})";
    ASSERT_TRUE(nxtestkit::DeliverBroadcast(Broadcast(text)));
    ASSERT_TRUE(nxtestkit::DeliverBroadcast(
        Broadcast(R"({"messageId":6684685,"sdkProcessId":4242,"authStatus":0})")));
    const std::vector<Notification> notified = Notifications();
    // Stops the test before the two elements are indexed below.
    ASSERT_EQ(2u, notified.size());
    EXPECT_EQ(R"({"k":[1,2]})", notified[0].data2);
    EXPECT_EQ(NOTIFY_REAL_NAME_CLOSED, notified[1].type);
}

// Repeats are not filtered: the same two broadcasts sent twice raise four notifications.
TEST_F(AccountFlowBroadcastsTest, SecondBroadcastNotifiesAgain) {
    for (int i = 0; i < 2; ++i) {
        Deliver(kAccountCenterClosed, {{"sdkProcessId", 4242}});
        Deliver(kRealNameVerifying, {{"sdkProcessId", 4242}});
    }
    // Written as numbers, which also pins the values callers see: 11 for the closed account center
    // and 6 for real-name authentication, in the order of delivery.
    EXPECT_EQ((std::vector<int>{11, 6, 11, 6}), NotifiedTypes());
}
