/*
 * Delivers whole broadcasts to an initialised library and judges the result by the log lines and,
 * in the last test, by the notifications that come out. A message passes through parsing, the
 * check of its header's action, the body and its message id, and then the choice of a handler. The
 * function name in a log line tells which of these stages wrote it, so the tests compare level,
 * text and function together. Logs build up across deliveries, which is why each loop clears them
 * before it sends the next message.
 */
#include "NxAccountSdk.h"
#include "support/sdk_fixture.h"

namespace {

const char* const kParse = "CallBack4Broadcast::ParseMsg";
const char* const kMine = "CallBack4Broadcast::IsMyMessage";
const char* const kCallBack = "CallBack4Broadcast::CallBack";

class RoutingTest : public SdkTest {
protected:
    void SetUp() override {
        SdkTest::SetUp();
        InitLibrary();
    }

    // Takes a pointer so that a null broadcast can be sent too, which a std::string could not
    // carry. A failed assertion here returns from this helper only, and the calling test goes on.
    static void Deliver(const char* text) { ASSERT_TRUE(nxtestkit::DeliverBroadcast(text)); }
    static void Deliver(const std::string& text) { Deliver(text.c_str()); }
};

struct RejectCase {
    const char* name;
    const char* text;
    // In the order they are logged, across all functions.
    std::vector<Line> warnings;
};

Line Parse(const char* message) { return {'W', message, kParse}; }
Line Mine(const char* message) { return {'W', message, kMine}; }
// Follows the warning of the action check when that check refuses a message. A header fault
// therefore gives three warnings, its own, this one and kFailed, while a fault in the text or the
// body gives two.
const Line kNotMine{'W', "is not my msg", kParse};
const Line kFailed{'W', "parse msg failed", kCallBack};

}  // namespace

TEST_F(RoutingTest, RejectsEachMalformedBroadcastWithItsWarnings) {
    // The rows follow the order of the checks, and each gets past the ones before it. A header or
    // body given as a string is parsed as JSON first, which moves the point of failure: the body
    // [1] cannot be parsed as a body, but the string "[1]" is readable and fails later, for want
    // of a messageId. The string "{x" is not JSON and fails at once.
    const RejectCase cases[] = {
        {"null pointer", nullptr, {Parse("Error: broadcastMsg is not json!"), kFailed}},
        {"empty", "", {Parse("Error: broadcastMsg is not json!"), kFailed}},
        {"not json", "{\"header\":", {Parse("Error: broadcastMsg is not json!"), kFailed}},
        {"two values", "{} {}", {Parse("Error: broadcastMsg is not json!"), kFailed}},
        {"array", "[1,2]", {Mine("Error: Can't find header in broadcastMsg."), kNotMine, kFailed}},
        {"no header",
         R"({"body":{}})",
         {Mine("Error: Can't find header in broadcastMsg."), kNotMine, kFailed}},
        {"header number",
         R"({"header":1,"body":{}})",
         {Mine("Error: Can't parse header in broadcastMsg."), kNotMine, kFailed}},
        {"header string not json",
         R"({"header":"{action","body":{}})",
         {Mine("Error: Can't parse header in broadcastMsg."), kNotMine, kFailed}},
        {"header without action",
         R"({"header":{"act":"x"},"body":{}})",
         {Mine("Error: Can't find action in broadcastMsg."), kNotMine, kFailed}},
        {"header string array",
         R"({"header":"[1]","body":{}})",
         {Mine("Error: Can't find action in broadcastMsg."), kNotMine, kFailed}},
        {"action number",
         R"({"header":{"action":7},"body":{}})",
         {Mine("Error: Can't parse action in broadcastMsg."), kNotMine, kFailed}},
        {"action other case",
         R"({"header":{"action":"com.lumora.qvs.AccountBroadcast"},"body":{}})",
         {Mine("This message is not mine."), kNotMine, kFailed}},
        {"action longer",
         R"({"header":{"action":"com.lumora.qvs.accountBroadcast "},"body":{}})",
         {Mine("This message is not mine."), kNotMine, kFailed}},
        {"no body",
         R"({"header":{"action":"com.lumora.qvs.accountBroadcast"}})",
         {Parse("Error: Can't find body in broadcastMsg."), kFailed}},
        {"body array",
         R"({"header":{"action":"com.lumora.qvs.accountBroadcast"},"body":[1]})",
         {Parse("Error: Can't parse body in broadcastMsg."), kFailed}},
        {"body string not json",
         R"({"header":{"action":"com.lumora.qvs.accountBroadcast"},"body":"{x"})",
         {Parse("Error: Can't parse body in broadcastMsg."), kFailed}},
        {"no message id",
         R"({"header":{"action":"com.lumora.qvs.accountBroadcast"},"body":{"a":1}})",
         {Parse("Error: Can't find messageId in broadcastMsg."), kFailed}},
        {"body string array",
         R"({"header":{"action":"com.lumora.qvs.accountBroadcast"},"body":"[1]"})",
         {Parse("Error: Can't find messageId in broadcastMsg."), kFailed}},
        {"message id string",
         R"({"header":{"action":"com.lumora.qvs.accountBroadcast"},"body":{"messageId":"1"}})",
         {Parse("Error: Can't find messageId in broadcastMsg."), kFailed}},
        {"message id null",
         R"({"header":{"action":"com.lumora.qvs.accountBroadcast"},"body":{"messageId":null}})",
         {Parse("Error: Can't find messageId in broadcastMsg."), kFailed}},
    };
    for (const RejectCase& c : cases) {
        ClearLogs();
        Deliver(c.text);
        EXPECT_EQ(c.warnings, Warnings()) << c.name;
        const std::vector<Line> callBackLines = LogsOf(kCallBack);
        // Guards front() and back() below, which are undefined on an empty vector.
        ASSERT_FALSE(callBackLines.empty()) << c.name;
        EXPECT_EQ((Line{'I', "+ OnMsgCallback", kCallBack}), callBackLines.front()) << c.name;
        EXPECT_EQ(kFailed, callBackLines.back()) << c.name << ": no \"- OnMsgCallback\" after a failed parse";
    }
}

// An unknown id is not a parse failure: the callback still writes its closing line, which a
// rejected message never reaches. The whole log is compared, so parsing a good message must add no
// line of its own.
TEST_F(RoutingTest, UnknownMessageIdIsLoggedAndIgnored) {
    Deliver(Broadcast({{"messageId", 1}}));
    EXPECT_EQ((std::vector<Line>{{'I', "+ OnMsgCallback", kCallBack},
                                 {'I', "MessageId: 1", kCallBack},
                                 {'W', "ignored msg id is 1", kCallBack},
                                 {'I', "- OnMsgCallback", kCallBack}}),
              Logs());
}

TEST_F(RoutingTest, EveryRoutedIdReachesAHandler) {
    for (const int id :
         {786434, 6684673, 6684675, 6684683, 6684685, 6684686, 6684687, 6684690, 6684691, 6684692}) {
        ClearLogs();
        Deliver(Broadcast({{"messageId", id}}));
        const std::vector<Line> lines = LogsOf(kCallBack);
        // The opening line, the message id and the closing line; the id is then read at index 1.
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ("MessageId: " + std::to_string(id), lines[1].message);
        EXPECT_EQ("- OnMsgCallback", lines.back().message) << id;
        // An id without a route would show here as the "ignored msg id" warning. Only the
        // callback's own lines are searched, so a handler may still warn about a body that holds
        // nothing but the id.
        for (const Line& line : lines) EXPECT_NE('W', line.level) << id << ": " << line.message;
    }
}

TEST_F(RoutingTest, MessageIdAcceptsEveryNumberFormAndBooleans) {
    // Fractions are cut toward zero, so -1.5 gives -1 and not -2. 4294967297 is 2^32 + 1 and keeps
    // its low 32 bits, which gives 1. 1e300 lies beyond the 64-bit integers and is held to -1.
    const std::pair<const char*, const char*> rows[] = {
        {"6684673.9", "MessageId: 6684673"}, {"-1.5", "MessageId: -1"},      {"true", "MessageId: 1"},
        {"false", "MessageId: 0"},           {"4294967297", "MessageId: 1"}, {"1e300", "MessageId: -1"},
    };
    for (const auto& [id, line] : rows) {
        ClearLogs();
        Deliver(
            std::string(R"({"header":{"action":"com.lumora.qvs.accountBroadcast"},"body":{"messageId":)") +
            id + "}}");
        // Only the second line is compared, because what follows depends on the id: 6684673 is
        // routed, while 1 is ignored with a warning.
        const std::vector<Line> lines = LogsOf(kCallBack);
        ASSERT_GE(lines.size(), 2u) << id;
        EXPECT_EQ(line, lines[1].message) << id;
    }
}

TEST_F(RoutingTest, ToModuleIdOnlyWarnsWhenNeitherOursNorZero) {
    // The comparison is by numeric value, so 6684672.0 passes, but the same digits in a string do
    // not. The text of a row serves both as the JSON sent and as the end of the expected warning,
    // which is why the string keeps its quotes there.
    const std::pair<const char*, bool> rows[] = {
        {"6684672", false}, {"6684672.0", false},  {"0", false},   {"0.0", false},
        {"524288", true},   {"\"6684672\"", true}, {"null", true},
    };
    for (const auto& [toModule, warns] : rows) {
        ClearLogs();
        Deliver(
            std::string(R"({"header":{"action":"com.lumora.qvs.accountBroadcast"},"body":{"messageId":1,)") +
            R"("toModuleId":)" + toModule + "}}");
        std::vector<Line> expected;
        if (warns)
            expected.push_back({'W', std::string("msg is not for me, toModuleId is ") + toModule, kParse});
        // Expected in every row, since id 1 has no route. Coming after the module warning, it
        // shows that a foreign module id does not stop the message.
        expected.push_back({'W', "ignored msg id is 1", kCallBack});
        EXPECT_EQ(expected, Warnings()) << toModule;
    }
}

TEST_F(RoutingTest, ObjectAndStringFormsReachTheHandlerAlike) {
    // SetUp registers no recorder, and this test reads its results from the notifications.
    RegisterRecorder();
    const reference::Json body = {
        {"messageId", 6684690}, {"sdkProcessId", 4242}, {"message", {{"zeta", 1}, {"alpha", "\xc3\xa9"}}}};
    Deliver(Broadcast(body));
    // The same body with other spacing, and with the accented letter as an escape instead of its
    // UTF-8 bytes.
    const std::string spaced =
        "{ \"messageId\" : 6684690 , \"sdkProcessId\":4242, \"message\":{\"zeta\":1, \"alpha\":\"\\u00e9\"} "
        "}";
    Deliver(reference::Json{{"header", R"({"action":"com.lumora.qvs.accountBroadcast"})"}, {"body", spaced}}.dump());
    const std::vector<Notification> calls = Notifications();
    // One call for each form; a form that was dropped or handled twice would change the count.
    ASSERT_EQ(2u, calls.size());
    for (const Notification& call : calls) {
        EXPECT_EQ(NOTIFY_PWD_VERIFY_RESULT, call.type);
        // The message arrives as compact JSON with its keys sorted, alpha before zeta although
        // both inputs name zeta first, and with the escape turned into the bytes C3 A9.
        EXPECT_EQ("{\"alpha\":\"\xc3\xa9\",\"zeta\":1}", call.data2.value_or("<null>"));
    }
}
