// The receiver reads a broadcast in one pass over its text, building only the
// header's action and the body. Every message here is also read the plain
// way (the whole text parsed, then header and body taken from the value):
// both readings must agree on the outcome, the message id, the body and the
// warnings.
#include "broadcast/broadcast_scan.h"

#include <string>
#include <vector>

#include "frame/context.h"
#include "support/json_differential.h"
#include "support/sdk_fixture.h"

namespace {

using differential::kIsMyMessage;
using differential::kParseMsg;
const std::string kOurs = differential::kOurAction;

struct Reading {
    bool accepted = false;
    std::int32_t messageId = 0;
    reference::Json body;
    std::vector<Line> warnings;
};

// The plain reading (support/json_differential.h), its warnings as log lines.
Reading ReadPlainly(const std::string& text) {
    const differential::BroadcastReading plain = differential::ReadBroadcastPlainly(text);
    Reading reading{plain.accepted, plain.messageId, plain.body.value_or(reference::Json()), {}};
    for (const auto& [function, message] : plain.warnings)
        reading.warnings.push_back({'W', message, function});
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
    nx::broadcast::ScannedBroadcast parts;
    if (!nx::broadcast::ScanBroadcast(text, kOurs, parts)) return reference::Json();
    if (parts.body == nx::broadcast::PartKind::Object) {
        return reference::ParseJson(parts.bodyValue.Raw()).value_or(reference::Json());
    }
    if (parts.body != nx::broadcast::PartKind::Text) return reference::Json();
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
        nx::frame::TheContext().ReceiverSlot()->CallBack(message.c_str());
        Reading reading;
        for (const Line& line : Logs()) {
            const std::string routed = "MessageId: ";
            if (line.level == 'I' && line.message.compare(0, routed.size(), routed) == 0) {
                reading.accepted = true;
                reading.messageId = std::stoi(line.message.substr(routed.size()));
            }
            if (line.level != 'W') continue;
            if (line.function == kParseMsg || line.function == kIsMyMessage) reading.warnings.push_back(line);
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
    const std::string fits = withArrays(nx::json::kMaxJsonNesting - 2);
    const std::string deeper = withArrays(nx::json::kMaxJsonNesting - 1);
    EXPECT_TRUE(ReadPlainly(fits).accepted);
    EXPECT_EQ((std::vector<Line>{{'W', "Error: broadcastMsg is not json!", kParseMsg}}),
              ReadPlainly(deeper).warnings);
    for (const std::string& message : {fits, deeper}) {
        const Reading expected = ReadPlainly(message);
        const Reading actual = ReadThroughReceiver(message);
        EXPECT_EQ(expected.warnings, actual.warnings);
        EXPECT_EQ(expected.accepted, actual.accepted);
        EXPECT_EQ(expected.body, actual.body);
    }
}
