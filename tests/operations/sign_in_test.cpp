#include "operations/sign_in.h"

#include <optional>
#include <ostream>
#include <string>

#include "NxAccountSdk.h"
#include "frame/context.h"
#include "operations/sign_in_session.h"
#include "support/fake_platform.h"
#include "support/json_differential.h"
#include "support/operation_helpers.h"
#include "support/sdk_fixture.h"
#include "support/sign_in_helpers.h"

using namespace sign_in_test;

namespace {

// The function names that the expected log lines carry as their third part, next to the level and
// the text.
const char* const kImpl = "SignInImpl";
const char* const kHandle = "SignInInterface::HandleResult";
const Line kClearExParam{'W', "clear ex param", "SignInInterface::BuildMsgBody"};

// Expected when a sign-in ends without having to be kept: with 0 after a code, 5 after a text that
// is not UTF-8, 7 after state 2. Null arguments, a request that cannot be created and a text too
// long to keep log a warning of their own and not this one.
Line NotSaved(int result) { return {'W', "not need save param -- " + std::to_string(result), kImpl}; }
// Expected when the account state gives a result other than 0: state 2 is logged as 7, state 1 as
// 6. An answer refused for a missing or mistyped member has its own warning in place of this one.
Line RetCode(int result) { return {'W', "ret code is " + std::to_string(result), kHandle}; }

// The members stand in byte order, where capitals come before the underscore, so apiLevel precedes
// api_name. The raw string is split at the name, the one part that differs between the sign-in
// kinds.
std::string HeaderOf(const std::string& apiName) {
    return R"({"apiLevel":"6","api_name":"Account.)" + apiName +
           R"(","app_id":"1000999","kitSdkVersion":"6.6.0.300","pkg_name":"com.lumora.account",)"
           R"("sdk_version":"5.0.4","session_id":"","srv_name":"Account","transaction_id":"","version":"4.0"})";
}

// The body every sign-in sends, before the members of extendedParams.
reference::Json BaseBody(const std::string& appId, const std::string& scope, int signInType = 0,
                         int loginType = 1) {
    return {{"accountLoginType", loginType}, {"accountSignInType", signInType},
            {"api", "GetAccessCode"},        {"appId", appId},
            {"fromModuleId", 6684672},       {"messageId", 524330},
            {"replyMessageId", 6684673},     {"scope", scope},
            {"sdkProcessId", 4242},          {"toModuleId", 524288}};
}

// Uses EXPECT because ASSERT needs a function that returns void. With no request it yields an
// empty string, so the caller's comparison fails as well instead of reading past the end of the
// vector.
std::string OnlySentBody() {
    const std::vector<nxtestkit::Request> sent = nxtestkit::SentRequests();
    EXPECT_EQ(1u, sent.size());
    return sent.empty() ? std::string() : sent.back().body;
}

// The kind the library takes an access-code broadcast to belong to while
// nothing is pending: the latest sign-in export's.
int LatestExportKind() { return static_cast<int>(nx::operations::TheSignInSession().KindForAccessCode()); }

class SignInTest : public RecordingSdkTest {
protected:
    // One sign-in against a fresh script with the one answer.
    static int Run(SignInExport signIn, nxtestkit::Response answer, const char* appId = "app",
                   const char* scope = "scope", const char* extendedParams = "{}") {
        // Drops the requests and answers of earlier runs, which is what lets OnlySentBody count
        // one request per call inside a loop. The library's pending sign-in is not touched by this
        // and carries over to the next Run.
        nxtestkit::Reset();
        nxtestkit::QueueResponse(std::move(answer));
        return signIn(appId, scope, extendedParams);
    }
};

}  // namespace

// Extended parameters can add members but not replace the sign-in's own: of the four given here,
// api, appId and accountLoginType keep the library's values and zeta alone is added. Comparing
// whole strings also fixes the alphabetical order of the members and the absence of spaces.
TEST_F(SignInTest, SendsEachKindsHeaderAndBodyByteForByte) {
    for (const Kind& kind : kKinds) {
        EXPECT_EQ(SDK_ACCT_STATE_2, Run(kind.signIn, StateAnswer(2), "app.1", "scope x",
                                        R"({"zeta":true,"api":"other","appId":"x","accountLoginType":9})"))
            << kind.name;
        const std::vector<nxtestkit::Request> sent = nxtestkit::SentRequests();
        ASSERT_EQ(1u, sent.size()) << kind.name;
        EXPECT_EQ(HeaderOf(kind.name), sent[0].header);
        EXPECT_EQ("{\"accountLoginType\":" + std::to_string(kind.loginType) +
                      ",\"accountSignInType\":" + std::to_string(kind.signInType) +
                      R"(,"api":"GetAccessCode","appId":"app.1","fromModuleId":6684672,"messageId":524330,)"
                      R"("replyMessageId":6684673,"scope":"scope x","sdkProcessId":4242,"toModuleId":524288,)"
                      R"("zeta":true})",
                  sent[0].body)
            << kind.name;
        // State 2 leaves nothing pending, so the session answers with the kind this export has
        // just recorded.
        EXPECT_EQ(kind.signInType, LatestExportKind()) << kind.name;
    }
}

TEST_F(SignInTest, ExtendedParamsSendTheirMembersOnlyWhenAnObject) {
    struct Case {
        const char* extendedParams;
        reference::Json members;  // sent besides the sign-in's own
        bool cleared;             // "clear ex param"
    };
    const Case cases[] = {
        {nullptr, reference::Json::object(), true},
        {"", reference::Json::object(), true},
        {"not json", reference::Json::object(), true},
        {"{\"a\":1} {}", reference::Json::object(), true},
        {"[1,2]", reference::Json::object(), true},
        {"\"text\"", reference::Json::object(), true},
        {"42", reference::Json::object(), true},
        {"true", reference::Json::object(), true},
        {"{\"a\":\"\xff\"}", reference::Json::object(), true},
        {"null", reference::Json::object(), false},
        {" { \"b\" : { \"z\" : 1 , \"y\" : [ ] } , \"scope\" : 7 } ",
         {{"b", {{"y", reference::Json::array()}, {"z", 1}}}},
         false},
        {"{\"\xc3\xa9t\xc3\xa9\":\"\\u00e9\"}", {{"\xc3\xa9t\xc3\xa9", "\xc3\xa9"}}, false},
    };
    for (const Case& c : cases) {
        const std::string label = c.extendedParams ? c.extendedParams : "<null>";
        ClearLogs();
        EXPECT_EQ(SDK_ACCT_STATE_2, Run(SignIn, StateAnswer(2), "app", "scope", c.extendedParams)) << label;
        reference::Json expected = BaseBody("app", "scope");
        expected.update(c.members);
        EXPECT_EQ(expected.dump(), OnlySentBody()) << label;
        std::vector<Line> warnings = {RetCode(7), NotSaved(7)};
        if (c.cleared) warnings.insert(warnings.begin(), kClearExParam);
        EXPECT_EQ(warnings, Warnings()) << label;
    }
}

TEST_F(SignInTest, ProcessIdIsReadWhenTheBodyIsBuilt) {
    fake_platform::SetProcessId(5150);
    Run(SignIn, StateAnswer(2));
    reference::Json expected = BaseBody("app", "scope");
    expected["sdkProcessId"] = 5150;
    EXPECT_EQ(expected.dump(), OnlySentBody());
    EXPECT_EQ(fake_platform::kProcessId, nx::frame::TheContext().ProcessId());
}

TEST_F(SignInTest, EmptyAppIdSendsTheClientId) {
    const std::string fullBuffer(40, 'c');  // no room for a terminator: all 40 bytes are the id
    // Run cannot serve here: the client id has to be set between the reset and the call. The
    // second id fills the 40 bytes completely, so code that looked for a terminator would read too
    // far or cut the id short.
    for (const std::string& clientId : {std::string("cid-77"), fullBuffer}) {
        nxtestkit::Reset();
        nxtestkit::SetClientId(clientId);
        nxtestkit::QueueResponse(StateAnswer(2));
        SignIn("", "scope", "{}");
        EXPECT_EQ(BaseBody(clientId, "scope").dump(), OnlySentBody()) << clientId;
    }
}

TEST_F(SignInTest, TextThatIsNotUtf8IsNotSent) {
    // The first text ends in a lone Latin-1 byte; the second has a two-byte lead followed by an
    // ordinary character. Unlike bad extended parameters, which are dropped, these stop the
    // sign-in with 5. The queued state 1 would have made it pending, so the last check also shows
    // that the answer was not used.
    const std::pair<const char*, const char*> cases[] = {{"caf\xe9", "scope"}, {"app", "\xc3("}};
    for (const auto& [appId, scope] : cases) {
        ClearLogs();
        EXPECT_EQ(SDK_ERR_INVALID_PARAM, Run(SignIn, StateAnswer(1), appId, scope)) << appId << scope;
        EXPECT_TRUE(nxtestkit::SentRequests().empty());
        EXPECT_EQ((std::vector<Line>{{'W', "invalid parameter", "BaseInterface::DoInvoke"}, NotSaved(5)}),
                  Warnings());
        EXPECT_FALSE(IsPending());
    }
}

TEST_F(SignInTest, NullArgumentsAreRefusedBeforeInitialisingButAfterTheKindIsRecorded) {
    ASSERT_EQ(SDK_OK, Uninit());
    nxtestkit::Reset();
    const std::pair<const char*, const char*> cases[] = {{nullptr, "scope"}, {"app", nullptr}};
    for (const Kind& kind : kKinds) {
        for (const auto& [appId, scope] : cases) {
            const int other = (kind.signInType + 1) % 3;
            nx::operations::TheSignInSession().RecordExportKind(
                static_cast<nx::operations::SignInKind>(other));
            ClearLogs();
            EXPECT_EQ(SDK_ERR_INVALID_PARAM, kind.signIn(appId, scope, "{}")) << kind.name;
            EXPECT_EQ(
                (std::vector<Line>{
                    {'I', "enter", kind.name}, {'W', "invalid parameter", kImpl}, {'I', "exit", kind.name}}),
                Logs())
                << kind.name;
            EXPECT_EQ(kind.signInType, LatestExportKind()) << kind.name;
        }
    }
    EXPECT_TRUE(nxtestkit::SentRequests().empty());
    EXPECT_EQ(0, nxtestkit::InitCount());
    EXPECT_FALSE(nx::frame::TheContext().IsRunning());
}

TEST_F(SignInTest, InitialisesOnDemandAndReturnsItsFailureUnchanged) {
    for (const Kind& kind : kKinds) {
        operation_test::ExpectInitialisesOnDemand(
            {kind.name, [&kind] { return kind.signIn("app", "scope", "{}"); }}, SDK_ERR_BASE_INIT);
    }
}

TEST_F(SignInTest, RequestThatCannotBeCreatedGives1) {
    int result = 0;
    {
        // The inner scope ends the allocation failure before the assertions run. No answer is
        // queued because the call must give up before it sends anything.
        operation_test::NothrowNewFails failing;
        result = SignIn("app", "scope", "{}");
    }
    EXPECT_EQ(SDK_ERR_INTERNAL, result);
    EXPECT_EQ((std::vector<Line>{{'W', "alloc memory failed", kImpl}}), Warnings());
    EXPECT_TRUE(nxtestkit::SentRequests().empty());
    EXPECT_FALSE(IsPending());
}

// A null for the extended parameters counts as text to clear, hence the warning right after entry.
// The notification lies wholly between the entry and exit of SignIn, and the decision not to keep
// the sign-in comes after it.
TEST_F(SignInTest, LogsEveryStepOfASignInThatGetsTheCode) {
    EXPECT_EQ(SDK_OK, Run(SignIn, CodeAnswer("code-1"), "app", "scope", nullptr));
    const char* const notify = "VemiSdkHelper::NotifyCaller";
    EXPECT_EQ((std::vector<Line>{{'I', "enter", "SignIn"},
                                 kClearExParam,
                                 {'I', "enter", "BaseInterface::CallBack"},
                                 {'I', "req end", "BaseInterface::DoInvoke"},
                                 {'I', "acct stat is 0", "SignInInterface::CheckResultCode"},
                                 {'I', "enter", notify},
                                 {'I', "type is 1", notify},
                                 {'I', "exit", notify},
                                 NotSaved(0),
                                 {'I', "exit", "SignIn"}}),
              Logs());
}

TEST_F(SignInTest, MapsEachAccountStateToItsResult) {
    struct Case {
        reference::Json errorCode;
        int result;
        bool pending;
        bool notifiesError;  // type -1
    };
    const Case cases[] = {
        {1, SDK_PENDING, true, false},
        {3, SDK_PENDING, true, false},
        {2, SDK_ACCT_STATE_2, false, false},
        {4, SDK_ACCT_STATE_4, false, false},
        {5, SDK_ERR_INVALID_PARAM, false, false},
        {6, SDK_ACCT_STATE_6, false, false},
        {7, SDK_ACCT_STATE_UNKNOWN, false, true},
        {9, SDK_ACCT_STATE_UNKNOWN, false, true},
        {-1, SDK_ACCT_STATE_UNKNOWN, false, true},
        {true, SDK_PENDING, true, false},
        {3.9, SDK_PENDING, true, false},
    };
    for (const Case& c : cases) {
        const std::string label = c.errorCode.dump();
        DropPendingSignIn();
        ClearLogs();
        const std::size_t before = Notifications().size();
        reference::Json body = {
            {"messageId", kAccessCodeReplyId}, {"errorCode", c.errorCode}, {"accessCode", "x"}};
        EXPECT_EQ(c.result, Run(SignIn, Answer(body))) << label;
        EXPECT_EQ(c.pending, IsPending()) << label;
        std::vector<Line> warnings = {RetCode(c.result)};
        if (!c.pending) warnings.push_back(NotSaved(c.result));
        EXPECT_EQ(warnings, Warnings()) << label;
        const std::int32_t state = reference::ReadInt32(c.errorCode, true).value();
        EXPECT_EQ(std::vector<Line>{Line(
                      {'I', "acct stat is " + std::to_string(state), "SignInInterface::CheckResultCode"})},
                  LogsOf("SignInInterface::CheckResultCode"))
            << label;
        const std::vector<Notification> calls = Notifications();
        ASSERT_EQ(before + (c.notifiesError ? 1 : 0), calls.size()) << label;
        if (c.notifiesError) {
            EXPECT_EQ(NOTIFY_SIGN_IN_ERROR, calls.back().type);
            EXPECT_FALSE(calls.back().data);
            EXPECT_FALSE(calls.back().data2);
        }
    }
}

TEST_F(SignInTest, AccessCodeIsHandedOverInsideTheCallWithTheAccountInformation) {
    struct Case {
        const Kind& kind;
        std::optional<std::string> exMsg;  // nullopt: no member
        std::string data2;
    };
    const Kind& normal = kSignIn;
    const Kind& picker = kAccountPicker;
    const Kind& silent = kSilent;
    // The second text is exMsg parsed and written out again, with anything unreadable becoming the
    // text null. For the account picker it is an object in every case: a given object is kept but
    // its accountAttr is overwritten, so 9 becomes 0, and arrays, strings and null give way to an
    // object with accountAttr alone.
    const Case cases[] = {
        {normal, std::nullopt, "null"},
        {silent, std::nullopt, "null"},
        {normal, "", "null"},
        {normal, "not json", "null"},
        {normal, "{ \"b\" : 2 , \"a\" : \"\\u00e9\" }", "{\"a\":\"\xc3\xa9\",\"b\":2}"},
        {normal, "[1, 2]", "[1,2]"},
        {normal, "null", "null"},
        {picker, std::nullopt, R"({"accountAttr":"0"})"},
        {picker, "null", R"({"accountAttr":"0"})"},
        {picker, "not json", R"({"accountAttr":"0"})"},
        {picker, R"({"b":2,"accountAttr":"9","a":1})", R"({"a":1,"accountAttr":"0","b":2})"},
        {picker, "[1, 2]", R"({"accountAttr":"0"})"},
        {picker, "\"text\"", R"({"accountAttr":"0"})"},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.kind.name) + " " + c.exMsg.value_or("<none>");
        // An answer without errorCode counts as success. The reply id is written as a
        // floating-point number on purpose, since 6684673.0 must match the integer id.
        reference::Json body = {{"messageId", 6684673.0}, {"accessCode", "the-code"}};
        if (c.exMsg) body["exMsg"] = *c.exMsg;
        const std::size_t before = Notifications().size();
        ClearLogs();
        EXPECT_EQ(SDK_OK, Run(c.kind.signIn, Answer(body))) << label;
        const std::vector<Notification> calls = Notifications();
        ASSERT_EQ(before + 1, calls.size()) << label;
        EXPECT_EQ(NOTIFY_SIGNED_IN, calls.back().type) << label;
        EXPECT_EQ("the-code", calls.back().data.value_or("<null>")) << label;
        EXPECT_EQ(c.data2, calls.back().data2.value_or("<null>")) << label;
        // The caller's function runs on the thread that called the export, before the export
        // returns.
        EXPECT_EQ(std::this_thread::get_id(), calls.back().thread) << label;
        EXPECT_EQ(std::vector<Line>{NotSaved(0)}, Warnings()) << label;
        EXPECT_FALSE(IsPending()) << label;
    }
}

// The texts of an answer are kept in place while they are short: those that
// are not, alone or together, at the edge of that room and far beyond it,
// must come through whole.
TEST_F(SignInTest, LongAccessCodeAndAccountInformationAreHandedOverWhole) {
    struct Case {
        std::size_t codeSize;
        std::size_t nameSize;  // of a member's value in exMsg
    };
    const Case cases[] = {{0, 0},   {127, 0}, {128, 0},  {511, 0},   {512, 0},   {2000, 0},  {0, 470},
                          {0, 495}, {0, 510}, {0, 2000}, {200, 300}, {300, 200}, {400, 400}, {2000, 2000}};
    for (const Kind& kind : kKinds) {
        for (const Case& c : cases) {
            const std::string label =
                std::string(kind.name) + " " + std::to_string(c.codeSize) + "/" + std::to_string(c.nameSize);
            const std::string code(c.codeSize, 'c');
            const std::string exMsg = reference::Json{{"name", std::string(c.nameSize, 'n') + "\n"}}.dump();
            const reference::Json body = {{"messageId", 6684673}, {"accessCode", code}, {"exMsg", exMsg}};
            const std::size_t before = Notifications().size();
            EXPECT_EQ(SDK_OK, Run(kind.signIn, Answer(body))) << label;
            const std::vector<Notification> calls = Notifications();
            ASSERT_EQ(before + 1, calls.size()) << label;
            EXPECT_EQ(code, calls.back().data.value_or("<null>")) << label;
            EXPECT_EQ(differential::AccountInfoText(exMsg, kind.signInType == kAccountPicker.signInType,
                                                    kind.loginType),
                      calls.back().data2.value_or("<null>"))
                << label;
        }
    }
}

// An absent access code is no error and comes out as an empty string, not as a missing one. An
// absent exMsg likewise comes out as the four letters null.
TEST_F(SignInTest, AnswerWithoutAccessCodeHandsOverAnEmptyCode) {
    EXPECT_EQ(SDK_OK, Run(SignIn, Answer({{"messageId", kAccessCodeReplyId}})));
    const std::vector<Notification> calls = Notifications();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ("", calls[0].data.value_or("<null>"));
    EXPECT_EQ("null", calls[0].data2.value_or("<null>"));
}

TEST_F(SignInTest, AnswerMustCarryTheAccessCodeReplyId) {
    struct Case {
        const char* body;
        int result;
        std::string warning;
    };
    const std::string missing = "msg doesnot contain [messageId]";
    // An id that is not a number, even the right digits in quotes, is treated as absent and gives
    // 9. A number that differs gives 5 and is quoted in the warning. Here 6684673.5 is refused
    // rather than cut to the expected id, unlike the fraction in errorCode.
    const Case cases[] = {
        {"{}", SDK_ERR_FAILED, missing},
        {"[1]", SDK_ERR_FAILED, missing},
        {R"({"messageId":true})", SDK_ERR_FAILED, missing},
        {R"({"messageId":"6684673"})", SDK_ERR_FAILED, missing},
        {R"({"messageId":null})", SDK_ERR_FAILED, missing},
        {R"({"messageId":6684674})", SDK_ERR_INVALID_PARAM,
         "Get access code failed, messageId[6684674] is not expected."},
        {R"({"messageId":6684673.5})", SDK_ERR_INVALID_PARAM,
         "Get access code failed, messageId[6684673.5] is not expected."},
        {R"({"messageId":-1})", SDK_ERR_INVALID_PARAM,
         "Get access code failed, messageId[-1] is not expected."},
    };
    for (const Case& c : cases) {
        ClearLogs();
        nxtestkit::Response answer = Answer(reference::Json());
        // Replaces the built body with the literal text, so that each case reaches the library
        // exactly as written.
        answer.body = c.body;
        EXPECT_EQ(c.result, Run(SignIn, answer)) << c.body;
        EXPECT_EQ((std::vector<Line>{{'W', c.warning, kHandle}, NotSaved(c.result)}), Warnings()) << c.body;
    }
    EXPECT_TRUE(Notifications().empty());
}

TEST_F(SignInTest, AnswerMembersOfTheWrongTypeGive9) {
    // An absent member has a default, but one that is present with the wrong type, null included,
    // fails the whole answer. In the last case the access code is good and exMsg is not, and even
    // then nothing is handed over.
    const std::pair<reference::Json, const char*> cases[] = {
        {{{"errorCode", "0"}}, "errorCode"}, {{{"errorCode", nullptr}}, "errorCode"},
        {{{"errorCode", {1}}}, "errorCode"}, {{{"errorCode", {{"a", 1}}}}, "errorCode"},
        {{{"accessCode", 5}}, "accessCode"}, {{{"accessCode", nullptr}}, "accessCode"},
        {{{"exMsg", {{"a", 1}}}}, "exMsg"},  {{{"accessCode", "c"}, {"exMsg", false}}, "exMsg"},
    };
    for (const auto& [members, name] : cases) {
        reference::Json body = {{"messageId", kAccessCodeReplyId}};
        body.update(members);
        ClearLogs();
        EXPECT_EQ(SDK_ERR_FAILED, Run(SignIn, Answer(body))) << body.dump();
        EXPECT_EQ((std::vector<Line>{{'W', std::string("resp json donot contain [") + name + "]", kHandle},
                                     NotSaved(9)}),
                  Warnings())
            << body.dump();
    }
    EXPECT_TRUE(Notifications().empty());
}

namespace {

// The pending sign-in's kind and texts; "<none>" for extendedParams not given.
struct Kept {
    // 0 for SignIn, 1 for AccountPickerSignIn and 2 for SilentSignIn.
    int kind;
    std::string appId, scope, extendedParams;

    bool operator==(const Kept& other) const {
        return kind == other.kind && appId == other.appId && scope == other.scope &&
               extendedParams == other.extendedParams;
    }
};

// GoogleTest finds this through the namespace of Kept and uses it in failure messages, where it
// would otherwise print raw bytes.
void PrintTo(const Kept& kept, std::ostream* out) {
    *out << kept.kind << " \"" << kept.appId << "\" \"" << kept.scope << "\" \"" << kept.extendedParams
         << "\"";
}

std::optional<Kept> KeptSignIn() {
    const std::optional<nx::operations::PendingSignIn> pending = PendingSignIn();
    if (!pending) return std::nullopt;
    const nx::operations::SignInParams& params = pending->params;
    return Kept{static_cast<int>(pending->kind), params.appId, params.scope,
                params.hasExtendedParams ? params.extendedParams : "<none>"};
}

}  // namespace

TEST_F(SignInTest, PendingSignInKeepsItsKindAndParametersUntilTheNextOne) {
    ASSERT_EQ(SDK_PENDING, Run(AccountPickerSignIn, StateAnswer(1), "app-1", "scope-1", "{\"k\":1}"));
    EXPECT_EQ((Kept{1, "app-1", "scope-1", "{\"k\":1}"}), KeptSignIn());

    // Any other result leaves the pending sign-in as it was.
    ASSERT_EQ(SDK_OK, Run(SignIn, CodeAnswer("c"), "app-2", "scope-2", "{}"));
    EXPECT_EQ((Kept{1, "app-1", "scope-1", "{\"k\":1}"}), KeptSignIn());

    // A pending sign-in without extendedParams keeps none.
    ASSERT_EQ(SDK_PENDING, Run(SilentSignIn, StateAnswer(3), "app-3", "scope-3", nullptr));
    EXPECT_EQ((Kept{2, "app-3", "scope-3", "<none>"}), KeptSignIn());

    // Text that is not sent is still kept as given.
    ASSERT_EQ(SDK_PENDING, Run(SignIn, StateAnswer(1), "app-4", "scope-4", "not json"));
    EXPECT_EQ((Kept{0, "app-4", "scope-4", "not json"}), KeptSignIn());
}

TEST_F(SignInTest, ParametersThatDoNotFitAreNotKept) {
    struct Case {
        const char* name;
        std::string appId, scope, extendedParams;
        int result;
        std::vector<Line> warnings;
    };
    const std::string id39(39, 'a'), id40(40, 'a'), text1023(1023, 's'), text1024(1024, 's');
    const std::vector<Line> fits = {RetCode(6)};
    // Each text is tried at the longest length that is kept and at one byte more: 39 and 40 for
    // the appId, 1023 and 1024 for the other two. The long extended parameters are not JSON, so
    // they also draw the warning about clearing, yet at 1023 bytes they are kept as given.
    const Case cases[] = {
        {"appId of 39 bytes", id39, "s", "{}", SDK_PENDING, fits},
        {"appId of 40 bytes",
         id40,
         "s",
         "{}",
         SDK_ERR_INTERNAL,
         {RetCode(6), {'W', "appId strcpy_s error", kImpl}}},
        {"scope of 1023 bytes", "a", text1023, "{}", SDK_PENDING, fits},
        {"scope of 1024 bytes",
         "a",
         text1024,
         "{}",
         SDK_ERR_INTERNAL,
         {RetCode(6), {'W', "scope strcpy_s error", kImpl}}},
        {"extendedParams of 1023 bytes", "a", "s", text1023, SDK_PENDING, {kClearExParam, RetCode(6)}},
        {"extendedParams of 1024 bytes",
         "a",
         "s",
         text1024,
         SDK_ERR_INTERNAL,
         {kClearExParam, RetCode(6), {'W', "extendedParams strcpy_s error", kImpl}}},
    };
    const Kept earlier{2, "old-app", "old-scope", "{\"old\":1}"};
    for (const Case& c : cases) {
        // Puts a known sign-in in place before each case, so that a copy that fails halfway would
        // show as a mixture of old and new texts.
        ASSERT_EQ(SDK_PENDING, Run(SilentSignIn, StateAnswer(1), "old-app", "old-scope", "{\"old\":1}"));
        ClearLogs();
        EXPECT_EQ(c.result,
                  Run(SignIn, StateAnswer(1), c.appId.c_str(), c.scope.c_str(), c.extendedParams.c_str()))
            << c.name;
        EXPECT_EQ(c.warnings, Warnings()) << c.name;
        // A sign-in that cannot be kept leaves the earlier one whole.
        const Kept kept = c.result == SDK_PENDING ? Kept{0, c.appId, c.scope, c.extendedParams} : earlier;
        EXPECT_EQ(kept, KeptSignIn()) << c.name;
        // The request itself carries the texts in full.
        const reference::Json sent = reference::Json::parse(OnlySentBody());
        // The limits apply to keeping, not to sending: even with a result of SDK_ERR_INTERNAL the
        // request has already gone out with the long text uncut.
        EXPECT_EQ(c.appId, sent.at("appId")) << c.name;
        EXPECT_EQ(c.scope, sent.at("scope")) << c.name;
    }
}
