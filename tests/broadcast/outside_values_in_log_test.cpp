// Every log line that carries a value from a broadcast, an answer or an
// argument, with values that would once have made it long or forged lines.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "NxAccountSdk.h"
#include "support/fake_platform.h"
#include "support/sdk_fixture.h"

namespace {

constexpr int kAccountCenterClosed = 6684691;
constexpr std::size_t kMaxLine = 512;
constexpr std::size_t kShown = 256;

// A text, and the same as a JSON string.
struct Value {
    std::string text;
    std::string json;
};

Value Text(std::string text) {
    std::string json = nx::Json(text).dump();
    return {std::move(text), std::move(json)};
}

// The 50 MiB value, built once; letters need no escape in JSON.
const Value& HugeValue() {
    static const Value value = [] {
        std::string text(50u << 20, 'a');
        std::string json = '"' + text + '"';
        return Value{std::move(text), std::move(json)};
    }();
    return value;
}

const std::string kForging = "CN\nI Account: forged(F:1)\r\x7f";

struct LineKind {
    const char* name;
    const char* function;
    std::string before;  // the message before the value
    std::string open;    // around the text in the value's compact JSON form, if it has one
    std::string close;
    std::string forgingShown;  // how kForging shows in the line
    // Sends the value the way of this line and checks all but the log.
    std::function<void(const Value& value)> send;
};

nxtestkit::Response Answer(const std::string& body) { return nxtestkit::Response::Ok(body); }

std::size_t RequestCount() { return nxtestkit::SentRequests().size(); }

class OutsideValuesInLogTest : public RecordingSdkTest {
protected:
    std::vector<LineKind> Kinds() {
        return {
            {"toModuleId of a broadcast", "CallBack4Broadcast::ParseMsg", "msg is not for me, toModuleId is ",
             "\"", "\"", R"("CN\nI Account: forged(F:1)\r\x7f")",
             [this](const Value& value) {
                 const std::size_t earlier = Notifications().size();
                 const std::string message = R"({"header":{"action":"com.lumora.qvs.accountBroadcast"},)"
                                             R"("body":{"messageId":)" +
                                             std::to_string(kAccountCenterClosed) + R"(,"sdkProcessId":)" +
                                             std::to_string(fake_platform::kProcessId) + R"(,"toModuleId":)" +
                                             value.json + "}}";
                 ASSERT_TRUE(nxtestkit::DeliverBroadcast(message));
                 // Still routed.
                 const std::vector<Notification> all = Notifications();
                 ASSERT_EQ(earlier + 1, all.size());
                 EXPECT_EQ(NOTIFY_ACCOUNT_CENTER_CLOSED, all.back().type);
             }},
            {"isSupport of an answer", "IsSupportAccountInterface::HandleResult", "isSupport is ", "", "",
             R"(CN\x0aI Account: forged(F:1)\x0d\x7f)",
             [](const Value& value) {
                 const std::size_t earlier = RequestCount();
                 nxtestkit::QueueResponse(Answer(R"({"isSupport":)" + value.json + "}"));
                 EXPECT_EQ(SDK_NOT_SUPPORTED, IsSupportAccount("de"));
                 EXPECT_EQ(earlier + 1, RequestCount());
             }},
            {"IsSupportAccount's argument", "IsSupportAccount", "param isnot cnty code -- ", "", "",
             R"(CN\x0aI Account: forged(F:1)\x0d\x7f)",
             [](const Value& value) {
                 const std::size_t earlier = RequestCount();
                 EXPECT_EQ(SDK_ERR_INVALID_PARAM, IsSupportAccount(value.text.c_str()));
                 EXPECT_EQ(earlier, RequestCount());
             }},
            {"result of a verification answer", "VerifyPasswordInterface::HandleResult", "result is ",
             R"({"detail":")", R"(","vemiErrType":31})",
             R"({"detail":"CN\nI Account: forged(F:1)\r\x7f","vemiErrType":31})",
             [](const Value& value) {
                 const std::size_t earlier = RequestCount();
                 nxtestkit::QueueResponse(
                     Answer(R"({"result":{"vemiErrType":31,"detail":)" + value.json + "}}"));
                 EXPECT_EQ(31, VerifyPassword(0));
                 EXPECT_EQ(earlier + 1, RequestCount());
             }},
        };
    }

    // The message for a text without control bytes.
    static std::string Expected(const LineKind& kind, const std::string& text) {
        const std::size_t size = kind.open.size() + text.size() + kind.close.size();
        if (size <= kShown) return kind.before + kind.open + text + kind.close;
        const std::string start = (kind.open + text.substr(0, kShown) + kind.close).substr(0, kShown);
        return kind.before + start + "... (" + std::to_string(size) + " bytes)";
    }

    // Sends the value and checks the line it gives and every other line.
    void Check(const LineKind& kind, const Value& value, const std::string& expected) {
        ClearLogs();
        kind.send(value);
        for (const nxtestkit::LogLine& raw : nxtestkit::Logs()) {
            EXPECT_LE(raw.text.size(), kMaxLine);
            for (const char byte : raw.text) {
                const unsigned char code = static_cast<unsigned char>(byte);
                ASSERT_FALSE(code < 0x20 || code == 0x7F) << raw.text.substr(0, kMaxLine);
            }
        }
        std::vector<Line> lines;
        for (const Line& line : LogsOf(kind.function)) {
            if (line.message.compare(0, kind.before.size(), kind.before) == 0) lines.push_back(line);
        }
        EXPECT_EQ((std::vector<Line>{{'W', expected, kind.function}}), lines);
    }
};

}  // namespace

TEST_F(OutsideValuesInLogTest, ValueIsCutAndEscapedAndTheRestIsUnchanged) {
    for (const LineKind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        const std::size_t around = kind.open.size() + kind.close.size();
        for (const std::size_t size : {kShown, kShown + 1}) {
            SCOPED_TRACE(size);
            const Value value = Text(std::string(size - around, 'a'));
            Check(kind, value, Expected(kind, value.text));
        }
        {
            SCOPED_TRACE("50 MiB");
            Check(kind, HugeValue(), Expected(kind, HugeValue().text));
        }
        {
            SCOPED_TRACE("line breaks");
            Check(kind, Text(kForging), kind.before + kind.forgingShown);
        }
    }
}
