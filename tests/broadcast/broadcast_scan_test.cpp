// The receiver reads a broadcast in one pass over its text, building only the
// header's action and the body. Every message here is also read the plain
// way (the whole text parsed, then header and body taken from the value):
// both readings must agree on the outcome, the message id, the body and the
// warnings.
#include "broadcast/broadcast_scan.h"

#include <string>
#include <vector>

#include "frame/context.h"
#include "support/sdk_fixture.h"

namespace {

const char* const kParse = "CallBack4Broadcast::ParseMsg";
const char* const kMine = "CallBack4Broadcast::IsMyMessage";
const std::string kOurs = "com.lumora.qvs.accountBroadcast";

struct Reading {
    bool accepted = false;
    std::int32_t messageId = 0;
    reference::Json body;
    std::vector<Line> warnings;
};

// A header or body member as a value: an object as it is, a string by its
// JSON content.
std::optional<reference::Json> PartValue(const reference::Json& member) {
    if (member.is_object()) return member;
    if (member.is_string()) return reference::ParseJson(member.get_ref<const std::string&>());
    return std::nullopt;
}

// The plain reading, warnings included, up to the message id.
Reading ReadPlainly(const std::string& text) {
    Reading reading;
    const auto reject = [&reading](const char* function, const char* message, bool notMine) {
        reading.warnings.push_back({'W', message, function});
        if (notMine) reading.warnings.push_back({'W', "is not my msg", kParse});
        return reading;
    };
    const std::optional<reference::Json> message = reference::ParseJson(text);
    if (!message) return reject(kParse, "Error: broadcastMsg is not json!", false);
    const reference::Json* headerMember = reference::FindMember(*message, "header");
    if (headerMember == nullptr) return reject(kMine, "Error: Can't find header in broadcastMsg.", true);
    const std::optional<reference::Json> header = PartValue(*headerMember);
    if (!header) return reject(kMine, "Error: Can't parse header in broadcastMsg.", true);
    const reference::Json* action = reference::FindMember(*header, "action");
    if (action == nullptr) return reject(kMine, "Error: Can't find action in broadcastMsg.", true);
    if (!action->is_string()) return reject(kMine, "Error: Can't parse action in broadcastMsg.", true);
    if (*action != kOurs) return reject(kMine, "This message is not mine.", true);
    const reference::Json* bodyMember = reference::FindMember(*message, "body");
    if (bodyMember == nullptr) return reject(kParse, "Error: Can't find body in broadcastMsg.", false);
    const std::optional<reference::Json> body = PartValue(*bodyMember);
    if (!body) return reject(kParse, "Error: Can't parse body in broadcastMsg.", false);
    reading.body = *body;
    const reference::Json* id = reference::FindMember(*body, "messageId");
    const std::optional<std::int32_t> number = id ? reference::ReadInt32(*id, true) : std::nullopt;
    if (!number) return reject(kParse, "Error: Can't find messageId in broadcastMsg.", false);
    reading.accepted = true;
    reading.messageId = *number;
    return reading;
}

std::string Nested(int depth, const std::string& inner) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += R"({"n":[)";
    text += inner;
    for (int i = 0; i < depth; ++i) text += "]}";
    return text;
}

// Headers and bodies of every kind the reader tells apart, and messages built
// of them in both member orders, with members named twice and with members
// around them that must be passed over.
std::vector<std::string> Messages() {
    const std::string ours = R"("action":")" + kOurs + R"(")";
    const std::vector<std::string> headers = {
        "{" + ours + "}",
        R"({"action":"com.lumora.qvs.AccountBroadcast"})",
        R"({"x":{"action":")" + kOurs + R"("},"y":[)" + "{" + ours + "}]}",
        R"({"action":7})",
        R"({"action":{"action":")" + kOurs + R"("}})",
        R"({"action":[")" + kOurs + R"("]})",
        R"({"action":null,)" + ours + "}",
        "{" + ours + R"(,"action":"other"})",
        R"({"\u0061ction":")" + kOurs + R"("})",
        reference::Json(R"({"action":")" + kOurs + R"("})").dump(),
        R"("[1]")",
        R"("{action")",
        "1",
        "[]",
        "null",
    };
    const std::vector<std::string> bodies = {
        R"({"messageId":6684691,"sdkProcessId":4242})",
        R"({"messageId":6684690.9,"message":{"b":[1,{"c":null}],"a":"\u00e9"},"toModuleId":0})",
        R"({"messageId":1,"messageId":6684673,"body":{"messageId":2},"header":{}})",
        R"({"messageId":true,"list":[[],[{}],[[1,2],{"k":"v"}]]})",
        R"({"a":1})",
        R"({"messageId":"1"})",
        R"("{ \"messageId\" : 6684692 , \"z\":[1] }")",
        R"("{x")",
        R"("[1]")",
        "[1]",
        "false",
        Nested(100, R"({"messageId":3})"),
    };
    std::vector<std::string> messages = {"",  " ",      "{}",    "[]",           "[1,2]",
                                         "7", R"("x")", "{} {}", R"({"header":)"};
    for (const std::string& header : headers) {
        for (const std::string& body : bodies) {
            messages.push_back(R"({"header":)" + header + R"(,"body":)" + body + "}");
            messages.push_back(R"({"skip":[1],"header":)" + header +
                               R"(,"after":{"action":"x"},"body":{"messageId":1},"body":)" + body + "}");
            messages.push_back(R"({"body":)" + body + R"(,"skip":{"header":1,"body":[2]},"header":)" +
                               header + "}");
        }
        messages.push_back(R"({"header":)" + header + "}");
        // A passed-over member first, then an earlier header of ours that this one replaces.
        messages.push_back(R"({"skip":[{"body":{"messageId":4}}],"header":{)" + ours + R"(},"header":)" +
                           header + R"(,"body":{"messageId":5}})");
        messages.push_back(R"({"header":1,"header":)" + header + R"(,"body":{"messageId":5},"body":"{}"})");
    }
    messages.push_back(R"({"\u0068eader":{)" + ours + R"(},"b\u006Fdy":{"messageId":9}})");
    messages.push_back(R"({"body":{"messageId":9},"header":{)" + ours + R"(},"header":{"action":"x"}})");
    messages.push_back(R"({"body":{"messageId":9},"header":"x","header":{)" + ours + "}}");
    return messages;
}

// The body as the one pass leaves it for the handlers.
reference::Json ScannedBody(const std::string& text) {
    broadcast::ScannedBroadcast parts;
    if (!broadcast::ScanBroadcast(text, kOurs, parts)) return reference::Json();
    if (parts.body == broadcast::PartKind::Object) {
        return reference::ParseJson(parts.bodyValue.Raw()).value_or(reference::Json());
    }
    if (parts.body != broadcast::PartKind::Text) return reference::Json();
    return reference::ParseJson(parts.bodyText).value_or(reference::Json());
}

class BroadcastScanTest : public SdkTest {
protected:
    void SetUp() override {
        SdkTest::SetUp();
        InitLibrary();
    }

    // The reading of the receiver itself: its warnings up to the routing,
    // and the message id it routes by.
    static Reading ReadThroughReceiver(const std::string& message) {
        ClearLogs();
        nx::TheContext().ReceiverSlot()->CallBack(message.c_str());
        Reading reading;
        for (const Line& line : Logs()) {
            const std::string routed = "MessageId: ";
            if (line.level == 'I' && line.message.compare(0, routed.size(), routed) == 0) {
                reading.accepted = true;
                reading.messageId = std::stoi(line.message.substr(routed.size()));
            }
            if (line.level != 'W' || line.message == "parse msg failed") continue;
            if (line.function == kParse || line.function == kMine) reading.warnings.push_back(line);
        }
        if (reading.accepted) reading.body = ScannedBody(message);
        return reading;
    }
};

}  // namespace

TEST_F(BroadcastScanTest, OnePassReadsEveryMessageAsThePlainReadingDoes) {
    const std::vector<std::string> messages = Messages();
    int accepted = 0;
    for (const std::string& message : messages) {
        const Reading expected = ReadPlainly(message);
        const Reading actual = ReadThroughReceiver(message);
        EXPECT_EQ(expected.accepted, actual.accepted) << message;
        EXPECT_EQ(expected.warnings, actual.warnings) << message;
        if (!expected.accepted || !actual.accepted) continue;
        ++accepted;
        EXPECT_EQ(expected.messageId, actual.messageId) << message;
        EXPECT_EQ(expected.body, actual.body) << message;
    }
    // The corpus reaches both ends: some messages are taken, most refused.
    EXPECT_GT(accepted, 20);
    EXPECT_GT(static_cast<int>(messages.size()) - accepted, 200);
}

TEST_F(BroadcastScanTest, NestingLimitCountsTheWholeMessage) {
    // The message object and the body object are two of the levels.
    const auto withArrays = [](int arrays) {
        return R"({"header":{"action":")" + kOurs + R"("},"body":{"messageId":1,"deep":)" +
               std::string(arrays, '[') + std::string(arrays, ']') + "}}";
    };
    const std::string fits = withArrays(nx::kMaxJsonNesting - 2);
    const std::string deeper = withArrays(nx::kMaxJsonNesting - 1);
    EXPECT_TRUE(ReadPlainly(fits).accepted);
    EXPECT_EQ((std::vector<Line>{{'W', "Error: broadcastMsg is not json!", kParse}}),
              ReadPlainly(deeper).warnings);
    for (const std::string& message : {fits, deeper}) {
        const Reading expected = ReadPlainly(message);
        const Reading actual = ReadThroughReceiver(message);
        EXPECT_EQ(expected.warnings, actual.warnings);
        EXPECT_EQ(expected.accepted, actual.accepted);
        EXPECT_EQ(expected.body, actual.body);
    }
}
