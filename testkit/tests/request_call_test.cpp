// The export call read back from the request the library really sent: the
// reading that the emulator's saved sessions and the demo's replay share.
#include "request_call.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "NxAccountSdk.h"
#include "account_protocol.h"
#include "nx_export_call.h"
#include "nx_testkit.h"

namespace {

using Json = nlohmann::json;
using nxtestkit::ScenarioArg;
using nxtestkit::exports::RequestCall;
using nxtestkit::exports::RequestCallOf;
using Args = std::vector<ScenarioArg>;

constexpr const char* kClientId = "100200300";

struct SentCase {
    const char* call;
    Args args;
};

// One call of every export that sends a request, with arguments that its
// request carries in full; SetLogoutEnable once more with its own app id.
const SentCase kSentCases[] = {
    {"SignIn", {std::string("app1"), std::string("profile"), std::string(R"({"region":"eu"})")}},
    {"AccountPickerSignIn", {std::string("app1"), std::string("profile"), nullptr}},
    {"SilentSignIn", {std::string("app1"), std::string(""), nullptr}},
    {"IsAccountLoggedIn", {}},
    {"HasAccountChanged", {std::string("user42")}},
    {"GetOAuthDomain", {nxtestkit::exports::kBufferLimit}},
    {"IsSupportAccount", {std::string("DE")}},
    {"OpenAccountCenter", {}},
    {"OpenAccountCenterEx", {std::string(R"({"page":"security"})")}},
    {"OpenRealNameInfo", {std::string("app1"), std::string("store")}},
    {"OpenOOBELogin", {}},
    {"VerifyPassword", {1}},
    {"OpenChildGrowUp", {}},
    {"SetLogoutEnable", {std::string(R"({"description":"Saving your game","name":"Demo"})")}},
    {"SetLogoutEnable",
     {std::string(R"({"appID":"debug7","description":null,"name":"Demo","useDebugAppID":"true"})")}},
};

std::string ShownArgs(const Args& args) {
    Json shown = Json::array();
    for (const ScenarioArg& arg : args) {
        if (const std::string* text = std::get_if<std::string>(&arg)) shown.push_back(*text);
        if (const int* number = std::get_if<int>(&arg)) shown.push_back(*number);
        if (std::holds_alternative<std::nullptr_t>(arg)) shown.push_back(nullptr);
    }
    return shown.dump();
}

class RequestCallTest : public ::testing::Test {
protected:
    void SetUp() override {
        nxtestkit::Reset();
        nxtestkit::SetClientId(kClientId);
        ASSERT_EQ(SDK_OK, Init());
    }

    // A sign-in left pending would outlive the case: closing the page ends it.
    void TearDown() override {
        const Json closed = {{"header", {{"action", nx::base_link::kBroadcastAction}}},
                             {"body", {{"messageId", nx::base_link::kSignInPageClosedBroadcastId}}}};
        nxtestkit::DeliverBroadcast(closed.dump().c_str());
        Uninit();
        nxtestkit::Reset();
    }

    // The first request the call sent: its API name and body.
    static std::pair<std::string, Json> Sent(const SentCase& sent) {
        const std::size_t before = nxtestkit::SentRequests().size();
        nxtestkit::exports::ExportCallNamed(sent.call)->call(sent.args);
        const std::vector<nxtestkit::Request> requests = nxtestkit::SentRequests();
        if (requests.size() <= before) return {"", Json()};
        const std::string api = Json::parse(requests[before].header).value("api_name", "");
        return {api.substr(api.find('.') + 1), Json::parse(requests[before].body)};
    }
};

TEST_F(RequestCallTest, EveryRequestReadsBackAsTheCallThatSentIt) {
    for (const SentCase& sent : kSentCases) {
        SCOPED_TRACE(std::string(sent.call) + ShownArgs(sent.args));
        const auto [api, body] = Sent(sent);
        ASSERT_FALSE(api.empty()) << "no request sent";
        // As the emulator reads it, from the request alone, and as the
        // replay does, knowing the export the library entered.
        for (const std::optional<std::string>& entered :
             {std::optional<std::string>(), std::optional<std::string>(sent.call)}) {
            const std::optional<RequestCall> call =
                RequestCallOf({api, body, entered, std::string(kClientId)});
            ASSERT_TRUE(call.has_value());
            EXPECT_EQ(call->name, sent.call);
            EXPECT_EQ(ShownArgs(call->args), ShownArgs(sent.args));
            ASSERT_TRUE(call->sends.has_value());
            EXPECT_EQ(nx::base_link::RowOf(*call->sends).apiName, api);
        }
        TearDown();
        SetUp();
    }
}

// An export added to the export list with a request is read back above.
TEST(RequestCall, EveryExportThatSendsARequestHasASentCase) {
    for (const nx::base_link::ExportRow& row : nx::base_link::EXPORT_ROWS) {
        if (!row.request) continue;
        const bool covered =
            std::any_of(std::begin(kSentCases), std::end(kSentCases),
                        [&row](const SentCase& sent) { return std::string(row.name) == sent.call; });
        EXPECT_TRUE(covered) << row.name;
    }
}

struct UnsentCase {
    const char* entered;
    const char* args;  // as JSON
};

// A call that sent no request was refused before one: it is called again
// with arguments that are refused as well.
TEST(RequestCall, ACallThatSentNoRequestIsCalledWithWhatIsRefused) {
    const UnsentCase cases[] = {
        {"SignIn", "[null,null,null]"},
        {"HasAccountChanged", "[null]"},
        {"GetOAuthDomain", "[0]"},
        {"VerifyPassword", "[-1]"},
        {"SetLogoutEnable", "[null]"},
        {"OpenRealNameInfo", "[null,null]"},
        {"Init", "[]"},
        {"RegisterNotifyFunction", "[]"},
    };
    const Json none;
    for (const UnsentCase& unsent : cases) {
        SCOPED_TRACE(unsent.entered);
        const std::optional<RequestCall> call =
            RequestCallOf({"", none, std::string(unsent.entered), std::nullopt});
        ASSERT_TRUE(call.has_value());
        EXPECT_EQ(ShownArgs(call->args), unsent.args);
    }
}

TEST(RequestCall, NoCallForANameOrRequestOfNoExport) {
    const Json body = {{"appId", "app1"}};
    EXPECT_FALSE(RequestCallOf({"", body, std::string("LogIn"), std::nullopt}).has_value());
    EXPECT_FALSE(RequestCallOf({"GetAccessCode", body, std::nullopt, std::nullopt}).has_value());
}

}  // namespace
