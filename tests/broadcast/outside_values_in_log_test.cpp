// Every log line that carries a value from a broadcast, an answer or an
// argument, with values that would once have made it long or forged lines.
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "NxAccountSdk.h"
#include "support/fake_platform.h"
#include "support/reference_json.h"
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
    std::string json = reference::Json(text).dump();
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

std::size_t RequestCount() { return nxtestkit::SentRequests().size(); }

struct LineKind {
    const char* name;
    const char* function;
    const char* before;  // the message before the value
    const char* open;    // around the text in the value's compact JSON form, if it has one
    const char* close;
    const char* forgingShown;  // how kForging shows in the line
    std::optional<int> notified;
    // Sends the value the way of this line and checks results and requests.
    void (*send)(const Value& value);
};

const LineKind kKinds[] = {
    {"ToModuleIdOfABroadcast", "CallBack4Broadcast::ParseMsg", "msg is not for me, toModuleId is ", "\"",
     "\"", R"("CN\nI Account: forged(F:1)\r\x7f")", NOTIFY_ACCOUNT_CENTER_CLOSED,  // still routed
     [](const Value& value) {
         const std::string message = R"({"header":{"action":"com.lumora.qvs.accountBroadcast"},)"
                                     R"("body":{"messageId":)" +
                                     std::to_string(kAccountCenterClosed) + R"(,"sdkProcessId":)" +
                                     std::to_string(fake_platform::kProcessId) + R"(,"toModuleId":)" +
                                     value.json + "}}";
         ASSERT_TRUE(nxtestkit::DeliverBroadcast(message));
     }},
    {"IsSupportOfAnAnswer", "IsSupportAccountInterface::HandleResult", "isSupport is ", "", "",
     R"(CN\x0aI Account: forged(F:1)\x0d\x7f)", std::nullopt,
     [](const Value& value) {
         const std::size_t earlier = RequestCount();
         nxtestkit::QueueResponse(nxtestkit::Response::Ok(R"({"isSupport":)" + value.json + "}"));
         EXPECT_EQ(SDK_NOT_SUPPORTED, IsSupportAccount("de"));
         EXPECT_EQ(earlier + 1, RequestCount());
     }},
    {"CountryCodeArgument", "IsSupportAccount", "param isnot cnty code -- ", "", "",
     R"(CN\x0aI Account: forged(F:1)\x0d\x7f)", std::nullopt,
     [](const Value& value) {
         const std::size_t earlier = RequestCount();
         EXPECT_EQ(SDK_ERR_INVALID_PARAM, IsSupportAccount(value.text.c_str()));
         EXPECT_EQ(earlier, RequestCount());
     }},
    {"ResultOfAVerificationAnswer", "VerifyPasswordInterface::HandleResult", "result is ", R"({"detail":")",
     R"(","vemiErrType":31})", R"({"detail":"CN\nI Account: forged(F:1)\r\x7f","vemiErrType":31})",
     std::nullopt,
     [](const Value& value) {
         const std::size_t earlier = RequestCount();
         nxtestkit::QueueResponse(
             nxtestkit::Response::Ok(R"({"result":{"vemiErrType":31,"detail":)" + value.json + "}}"));
         EXPECT_EQ(31, VerifyPassword(0));
         EXPECT_EQ(earlier + 1, RequestCount());
     }},
};

class OutsideValuesInLogTest : public RecordingSdkTest, public ::testing::WithParamInterface<int> {
protected:
    const LineKind& Kind() const { return kKinds[GetParam()]; }

    std::size_t Around() const { return std::string(Kind().open).size() + std::string(Kind().close).size(); }

    // The message for a text without control bytes.
    std::string Expected(const std::string& text) const {
        const std::string open = Kind().open;
        const std::size_t size = Around() + text.size();
        if (size <= kShown) return Kind().before + open + text + Kind().close;
        const std::string start = (open + text.substr(0, kShown) + Kind().close).substr(0, kShown);
        return Kind().before + start + "... (" + std::to_string(size) + " bytes)";
    }

    // Sends the value and checks the line it gives and every other line.
    void Check(const Value& value, const std::string& expected) {
        ClearLogs();
        const std::size_t earlier = Notifications().size();
        Kind().send(value);
        std::vector<int> notified;
        for (std::size_t i = earlier; i < Notifications().size(); ++i)
            notified.push_back(Notifications()[i].type);
        EXPECT_EQ(Kind().notified ? std::vector<int>{*Kind().notified} : std::vector<int>{}, notified);
        for (const nxtestkit::LogLine& raw : nxtestkit::Logs()) {
            EXPECT_LE(raw.text.size(), kMaxLine);
            for (const char byte : raw.text) {
                const unsigned char code = static_cast<unsigned char>(byte);
                ASSERT_FALSE(code < 0x20 || code == 0x7F) << raw.text.substr(0, kMaxLine);
            }
        }
        const std::string before = Kind().before;
        std::vector<Line> lines;
        for (const Line& line : LogsOf(Kind().function)) {
            if (line.message.compare(0, before.size(), before) == 0) lines.push_back(line);
        }
        EXPECT_EQ((std::vector<Line>{{'W', expected, Kind().function}}), lines);
    }
};

}  // namespace

TEST_P(OutsideValuesInLogTest, ValueOfTheBoundIsWholeAndOneByteMoreIsCut) {
    for (const std::size_t size : {kShown, kShown + 1}) {
        SCOPED_TRACE(size);
        const Value value = Text(std::string(size - Around(), 'a'));
        Check(value, Expected(value.text));
    }
}

TEST_P(OutsideValuesInLogTest, FiftyMebibyteValueIsCut) {
#if defined(__SANITIZE_THREAD__)
    // A matter of size, not of threads, and a slow one under ThreadSanitizer;
    // the values of the bound's size run here too.
    GTEST_SKIP();
#endif
    Check(HugeValue(), Expected(HugeValue().text));
}

TEST_P(OutsideValuesInLogTest, LineBreaksAreEscaped) {
    Check(Text(kForging), Kind().before + std::string(Kind().forgingShown));
}

INSTANTIATE_TEST_SUITE_P(EveryLine, OutsideValuesInLogTest,
                         ::testing::Range(0, static_cast<int>(std::size(kKinds))),
                         [](const ::testing::TestParamInfo<int>& info) { return kKinds[info.param].name; });
