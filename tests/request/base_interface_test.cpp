#include "NxAccountSdk.h"
#include "request/envelope.h"
#include "request/request.h"
#include "support/sdk_fixture.h"

namespace {

// A request whose answer handling only records what it was given.
class ProbeRequest : public nx::request::Request {
public:
    explicit ProbeRequest(std::optional<std::string> bodyText = std::nullopt,
                          nx::request::RequestKind kind = nx::request::RequestKind::GetOAuthDomain)
        : nx::request::Request(kind, "ProbeRequest"), bodyText_(std::move(bodyText)) {}

    std::optional<std::string> Body() override {
        if (!bodyText_) return Request::Body();
        return reference::DumpJson(reference::Json{{"text", *bodyText_}});
    }
    int ReadAnswer(const nx::json::JsonObject& body) override {
        handled = reference::ParseJson(body.Value().Raw()).value_or(reference::Json("unreadable"));
        return 77;
    }

    std::optional<reference::Json> handled;

private:
    std::optional<std::string> bodyText_;
};

using BaseInterfaceTest = SdkTest;

// One answer and what DoInvoke must make of it. The warnings are compared as a complete list in
// log order, each with its level, text and logging function, so an extra or missing line fails the
// case. The handled flag says whether HandleResult must have run.
struct ResponseCase {
    const char* name;
    nxtestkit::Response response;
    int result;
    std::vector<Line> warnings;
    bool handled;
};

nxtestkit::Response Answer(std::optional<std::string> header, std::optional<std::string> body) {
    nxtestkit::Response response;
    // Set to an empty text rather than left null, because CallBack warns once per null text. That
    // is why "body null" expects one such warning, while "all texts null", which leaves this
    // member unset too, expects three.
    response.extra = "";
    response.header = std::move(header);
    response.body = std::move(body);
    return response;
}

const char* const kDoInvoke = "BaseInterface::DoInvoke";
const char* const kHeader = "BaseInterface::PrsRespHeader";

}  // namespace

TEST_F(BaseInterfaceTest, SendsHeaderAndDefaultBody) {
    nxtestkit::QueueResponse(nxtestkit::Response::Ok("{}"));
    ProbeRequest request;
    EXPECT_EQ(77, request.Send());
    const std::vector<nxtestkit::Request> sent = nxtestkit::SentRequests();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(nx::request::BuildHeader("GetOAuthDomain"), sent[0].header);
    EXPECT_EQ(R"({"fromModuleId":6684672,"toModuleId":524288})", sent[0].body);
}

TEST_F(BaseInterfaceTest, EveryRequestOfAKindSendsTheHeaderOfItsApiName) {
    for (const nx::request::RequestRow& row : nx::request::REQUEST_ROWS) {
        nxtestkit::Reset();
        for (int i = 0; i < 2; ++i) {
            nxtestkit::QueueResponse(nxtestkit::Response::Ok("{}"));
            ProbeRequest request(std::nullopt, row.kind);
            EXPECT_EQ(77, request.Send()) << row.apiName;
        }
        const std::vector<nxtestkit::Request> sent = nxtestkit::SentRequests();
        ASSERT_EQ(2u, sent.size()) << row.apiName;
        for (const nxtestkit::Request& request : sent) {
            EXPECT_EQ(nx::request::BuildHeader(row.apiName), request.header) << row.apiName;
        }
    }
}

TEST_F(BaseInterfaceTest, TurnsEachKindOfAnswerIntoItsResult) {
    const ResponseCase cases[] = {
        {"base error with row",
         nxtestkit::Response::Error(907135017),
         16,
         {{'W', "base ret code is 907135017", kDoInvoke}},
         false},
        {"base error without row",
         nxtestkit::Response::Error(907135001),
         9,
         {{'W', "base ret code is 907135001", kDoInvoke}},
         false},
        {"base error ignores texts",
         [] {
             auto r = Answer(R"({"error_code":"0"})", "{}");
             r.retCode = -3;
             return r;
         }(),
         9,
         {{'W', "base ret code is -3", kDoInvoke}},
         false},
        {"no call back",
         nxtestkit::Response::NoCallBack(),
         -1,
         {{'W', "resp header is not json", kHeader}, {'W', "parse header ret -1", kDoInvoke}},
         false},
        {"empty header",
         Answer("", "{}"),
         -1,
         {{'W', "resp header is not json", kHeader}, {'W', "parse header ret -1", kDoInvoke}},
         false},
        {"header not json",
         Answer("{error_code:0}", "{}"),
         -1,
         {{'W', "resp header is not json", kHeader}, {'W', "parse header ret -1", kDoInvoke}},
         false},
        {"error_code a number",
         Answer(R"({"error_code":0})", "{}"),
         -1,
         {{'W', "not find error_code", kHeader}, {'W', "parse header ret -1", kDoInvoke}},
         false},
        {"header an array",
         Answer(R"(["error_code"])", "{}"),
         -1,
         {{'W', "not find error_code", kHeader}, {'W', "parse header ret -1", kDoInvoke}},
         false},
        {"error_code without digits", Answer(R"({"error_code":"abc"})", "{}"), 77, {}, true},
        {"error_code mapped",
         Answer(R"({"error_code":"907135006"})", "{}"),
         17,
         {{'W', "base err code is 907135006", kHeader}, {'W', "parse header ret 17", kDoInvoke}},
         false},
        {"error_code negative",
         Answer(R"({"error_code":"-5"})", "{}"),
         9,
         {{'W', "base err code is -5", kHeader}, {'W', "parse header ret 9", kDoInvoke}},
         false},
        {"error_code decimal prefix",
         Answer(R"({"error_code":" \t+907135017xyz"})", "{}"),
         16,
         {{'W', "base err code is 907135017", kHeader}, {'W', "parse header ret 16", kDoInvoke}},
         false},
        {"error_code beyond 32 bits",
         Answer(R"({"error_code":"99999999999"})", "{}"),
         9,
         {{'W', "base err code is 2147483647", kHeader}, {'W', "parse header ret 9", kDoInvoke}},
         false},
        {"body not json",
         Answer(R"({"error_code":"0"})", "{"),
         9,
         {{'W', "resp body is not json", "BaseInterface::PrsRespBody"}},
         false},
        {"body empty",
         Answer(R"({"error_code":"0"})", ""),
         9,
         {{'W', "resp body is not json", "BaseInterface::PrsRespBody"}},
         false},
        {"body null",
         Answer(R"({"error_code":"0"})", std::nullopt),
         9,
         {{'W', "msg is nul, cb inf is ProbeRequest", "BaseInterface::CallBack"},
          {'W', "resp body is not json", "BaseInterface::PrsRespBody"}},
         false},
        {"all texts null",
         nxtestkit::Response{},
         -1,
         {{'W', "msg is nul, cb inf is ProbeRequest", "BaseInterface::CallBack"},
          {'W', "msg is nul, cb inf is ProbeRequest", "BaseInterface::CallBack"},
          {'W', "msg is nul, cb inf is ProbeRequest", "BaseInterface::CallBack"},
          {'W', "resp header is not json", kHeader},
          {'W', "parse header ret -1", kDoInvoke}},
         false},
        {"body an array", Answer(R"({"error_code":"0"})", "[1]"), 77, {}, true},
    };
    for (const ResponseCase& c : cases) {
        nxtestkit::Reset();
        nxtestkit::QueueResponse(c.response);
        ProbeRequest request;
        EXPECT_EQ(c.result, request.Send()) << c.name;
        EXPECT_EQ(c.warnings, Warnings()) << c.name;
        EXPECT_EQ(c.handled, request.handled.has_value()) << c.name;
    }
}

TEST_F(BaseInterfaceTest, HandleResultReceivesTheParsedBody) {
    nxtestkit::QueueResponse(nxtestkit::Response::Ok("[1]"));
    ProbeRequest request;
    ASSERT_EQ(77, request.Send());
    EXPECT_EQ(reference::Json::parse("[1]"), request.handled);
}

TEST_F(BaseInterfaceTest, LogsEnterAndReqEndAroundTheAnswer) {
    nxtestkit::QueueResponse(nxtestkit::Response::Ok("{}"));
    ProbeRequest request;
    request.Send();
    EXPECT_EQ((std::vector<Line>{{'I', "enter", "BaseInterface::CallBack"}, {'I', "req end", kDoInvoke}}),
              Logs());
}

TEST_F(BaseInterfaceTest, BodyWithInvalidUtf8IsNotSent) {
    nxtestkit::QueueResponse(nxtestkit::Response::Ok("{}"));
    ProbeRequest request(std::string("caf\xe9"));
    EXPECT_EQ(SDK_ERR_INVALID_PARAM, request.Send());
    EXPECT_EQ((std::vector<Line>{{'W', "invalid parameter", kDoInvoke}}), Logs());
    EXPECT_TRUE(nxtestkit::SentRequests().empty());
}
