// The text arguments of the exports, from the input, with a scripted answer:
// the sign-in texts, the user id, the country code, exParam, appID and
// sourceApp, the logout parameter, the OAuth buffer's length and the
// password check's type. Arguments the documented checks refuse must be
// refused without a request; the others must reach the request as given.
//
// Input: the export (kExports, modulo their number), the answer (kAnswers,
// modulo their number), a null mask (2 bytes, little-endian; bit i makes text
// i a null pointer, bit 9 the OAuth buffer), the OAuth buffer's length and
// the check type (4 bytes each, little-endian), then the texts in the order of
// Field, each ended by a zero byte or the input's end.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "NxAccountSdk.h"
#include "fuzz_support.h"
#include "support/fake_platform.h"
#include "support/json_differential.h"
#include "support/sign_in_helpers.h"

namespace {

// An enumerator's value is both the position of its text in the input and its bit in the null
// mask, so reordering changes what saved inputs mean. kAppId (0) feeds the sign-in exports and
// kAppID (6) feeds OpenRealNameInfo; only the case of the last letter tells them apart.
enum Field {
    kAppId,
    kScope,
    kExtendedParams,
    kUserId,
    kCountryCode,
    kExParam,
    kAppID,
    kSourceApp,
    kLogoutParam,
    kFieldCount
};

// Equals kFieldCount, the extra last slot of isNull. A field added to the enum must raise this
// too, or one bit would null both a text and the buffer.
constexpr int kNullBuffer = 9;
// Large enough for both outcomes of every scripted domain: the longest has 120 characters and
// needs 121 bytes with its terminator.
constexpr int kMaxBufferLength = 300;
constexpr const char* kClientId = "100200300";  // the kit's
constexpr const char* kShortDomain = "oauth.example.test";

struct Arguments {
    std::string texts[kFieldCount];
    bool isNull[kFieldCount + 1] = {};
    std::int32_t bufferLength = 0;
    std::int32_t checkType = 0;

    // The pointer belongs to the string in texts, so it is valid only while this object lives
    // unchanged. Null and "" stay distinct, since several exports treat them differently.
    const char* Text(Field field) const { return isNull[field] ? nullptr : texts[field].c_str(); }
};

// The one answer the export gets, each taking the export down another road.
struct Answer {
    int accountState;
    std::string domain;
    const char* isSupport;
    bool callBack;
};

// The domains exercise the buffer check: the short one needs 19 bytes, the 120-character one 121,
// and the empty one fits any positive length. For the last entry Scripted builds no body, as
// callBack is false.
const Answer kAnswers[] = {
    {0, kShortDomain, "Y", true},
    {1, std::string(120, 'd'), "N", true},
    {4, "", "Y", true},
    {3, kShortDomain, "", false},
};

// One body carries the members for all the exports together, so the answer can be queued without
// knowing which export will be called.
nxtestkit::Response Scripted(const Answer& answer, const std::string& accessCode) {
    if (!answer.callBack) return nxtestkit::Response::NoCallBack();
    const reference::Json body = {
        {"messageId", 6684673}, {"errorCode", answer.accountState}, {"accessCode", accessCode},
        {"checkResult", "01"},  {"oauthDomain", answer.domain},     {"isSupport", answer.isSupport},
        {"status", 1},          {"result", {{"vemiErrType", 0}}},   {"regResult", "LOGOUT_REG_OK"}};
    return nxtestkit::Response::Ok(body.dump());
}

// The ranges make the result independent of the locale and keep bytes from 0x80 up well defined,
// which std::isalpha does not for a negative char.
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// States the rule the export is held to: "ab12" passes, while null, "", "a-1" and any non-ASCII
// byte must be refused.
bool IsUserId(const char* text) {
    if (text == nullptr || *text == '\0') return false;
    for (; *text != '\0'; ++text) {
        if (!IsAsciiLetter(*text) && !IsAsciiDigit(*text)) return false;
    }
    return true;
}

bool IsCountryCode(const char* text) {
    if (text == nullptr) return false;
    const std::size_t length = std::strlen(text);
    // Either case is accepted, so "CN" and "chn" pass, while "C", "C1" and "CHNA" do not.
    return (length == 2 || length == 3) && std::all_of(text, text + length, IsAsciiLetter);
}

// Empty both when the count of requests is not one and when the single body does not parse, so
// callers that need to tell these apart must look at SentRequests themselves.
std::optional<reference::Json> OnlyRequestBody() {
    const std::vector<nxtestkit::Request> sent = nxtestkit::SentRequests();
    if (sent.size() != 1) return std::nullopt;
    return reference::ParseJson(sent[0].body);
}

// Refused arguments give 5 and send nothing; accepted ones send one request.
void ExpectRequestSentIff(bool accepted, const char* name, int result) {
    const std::size_t sent = nxtestkit::SentRequests().size();
    // A refusal needs both the code and the silence. For accepted arguments the result is not
    // judged here, because it depends on the scripted answer; only the count of requests matters.
    if (!accepted && (result != SDK_ERR_INVALID_PARAM || sent != 0)) {
        fuzz::Fail(std::string(name) + " did not refuse its arguments with 5 before sending");
    }
    if (accepted && sent != 1) fuzz::Fail(std::string(name) + " sent no request for valid arguments");
}

void ExpectMember(const reference::Json& body, const char* name, const std::string& value, const char* what) {
    const reference::Json* member = reference::FindMember(body, name);
    // Compared as a JSON string, so a member sent as the number 5 does not match the text "5".
    if (member == nullptr || *member != reference::Json(value)) {
        fuzz::Fail(std::string(what) + " did not send its \"" + name + "\" as given");
    }
}

// The one request sent has exactly the body the reference builds, and a
// warning is logged exactly when the reference clears extendedParams.
void ExpectBody(const std::optional<std::string>& expected, const char* name) {
    const std::vector<nxtestkit::Request> sent = nxtestkit::SentRequests();
    // The comparison is byte for byte, so member order and spacing count. sent[0] is read only
    // after the first test has shown that a reference body exists and exactly one request was
    // sent.
    if (expected.has_value() != (sent.size() == 1) || (expected && sent[0].body != *expected))
        fuzz::Fail(std::string(name) + " sent another body than the reference builds");
}

bool LoggedClearExParam() {
    for (const fuzz::LoggedLine& line : fuzz::LoggedLines()) {
        if (line.message == "clear ex param") return true;
    }
    return false;
}

int CallSignIn(const sign_in_test::Kind& kind, const Arguments& args) {
    const char* name = kind.name;
    const char* appId = args.Text(kAppId);
    const char* scope = args.Text(kScope);
    const char* extendedParams = args.Text(kExtendedParams);
    const int result = kind.signIn(appId, scope, extendedParams);
    // Only these two pointers are mandatory. A null extendedParams is a valid call and goes on to
    // the checks below, which rely on appId and scope not being null.
    if (appId == nullptr || scope == nullptr) {
        ExpectRequestSentIff(false, name, result);
        return result;
    }
    // An empty appId is not refused: the request must then carry the client id 100200300 in its
    // place.
    ExpectBody(differential::SignInBody(kind.signInType, kind.loginType, *appId == '\0' ? kClientId : appId,
                                        scope, extendedParams, fake_platform::kProcessId),
               name);
    if (LoggedClearExParam() != differential::ClearsExtendedParams(extendedParams))
        fuzz::Fail(std::string(name) + " clears extendedParams otherwise than the reference");
    // Without a readable body the only acceptable outcome is 5 with nothing sent; two requests
    // also end in the failing branch.
    if (const std::optional<reference::Json> body = OnlyRequestBody()) {
        ExpectMember(*body, "appId", *appId == '\0' ? kClientId : appId, name);
        ExpectMember(*body, "scope", scope, name);
    } else if (result != SDK_ERR_INVALID_PARAM || !nxtestkit::SentRequests().empty()) {
        fuzz::Fail(std::string(name) + " sent no request and did not return 5");
    }
    // Kept exactly when it waits for the user's login and every text fits.
    const bool fits = std::strlen(appId) < 40 && std::strlen(scope) < 1024 &&
                      (extendedParams == nullptr || std::strlen(extendedParams) < 1024);
    const std::optional<nx::operations::PendingSignIn> pending = sign_in_test::PendingSignIn();
    // Holds in both directions: a result of 6 must leave a pending sign-in, and any other result
    // must leave none.
    if (pending.has_value() != (result == SDK_PENDING)) fuzz::Fail(std::string(name) + ": pending without 6");
    // The kept parameters are the caller's own, not those of the request: an empty appId stays
    // empty although the request carried the client id. hasExtendedParams is what separates a null
    // extendedParams from "", as both are kept as an empty text.
    if (pending && (!fits || pending->params.appId != appId || pending->params.scope != scope ||
                    pending->params.extendedParams != (extendedParams ? extendedParams : "") ||
                    pending->params.hasExtendedParams != (extendedParams != nullptr))) {
        fuzz::Fail(std::string(name) + " keeps other parameters than its own");
    }
    return result;
}

int CallGetOAuthDomain(const Arguments& args, const Answer& answer) {
    const std::int32_t length = args.bufferLength;
    // A zero or negative length still gets one byte, so the allocation is valid and there is a
    // byte to watch for unwanted writes.
    const std::size_t size = static_cast<std::size_t>(std::max(length, 1));
    // Exactly as long as the caller says, so that a write beyond it is caught.
    const std::unique_ptr<char[]> buffer(new char[size]);
    // The fill makes writes visible: even an empty domain leaves a zero byte where an 'x' was.
    std::memset(buffer.get(), 'x', size);
    char* target = args.isNull[kNullBuffer] ? nullptr : buffer.get();
    const int result = GetOAuthDomain(target, length);
    ExpectRequestSentIff(target != nullptr && length > 0, "GetOAuthDomain", result);
    // Strictly less, to leave room for the terminator: the 18-character domain fits in 19 bytes
    // but not in 18.
    const bool fits = answer.domain.size() < size;
    const bool untouched = std::all_of(buffer.get(), buffer.get() + size, [](char c) { return c == 'x'; });
    if (result == SDK_OK) {
        if (!fits || answer.domain != buffer.get()) fuzz::Fail("GetOAuthDomain gave 0 without the domain");
    } else if (result == SDK_ERR_INIT) {
        // A domain that is too long must leave an empty string, not a truncated domain. Results
        // other than 0 and 3 must leave the buffer as it was filled.
        if (fits || buffer[0] != '\0') fuzz::Fail("GetOAuthDomain gave 3 for a domain that fits");
    } else if (!untouched) {
        fuzz::Fail("GetOAuthDomain failed and wrote the buffer");
    }
    return result;
}

int CallOpenAccountCenterEx(const Arguments& args) {
    const char* exParam = args.Text(kExParam);
    const int result = OpenAccountCenterEx(exParam);
    const std::optional<reference::Json> body = OnlyRequestBody();
    // A request is expected for every exParam, even null or malformed. Fail does not return, so
    // body can be dereferenced from here on.
    if (!body) fuzz::Fail("OpenAccountCenterEx did not send one request");
    // Passed on as text only when it is one JSON value.
    ExpectBody(differential::AccountCenterBody(exParam, kClientId, fake_platform::kProcessId),
               "OpenAccountCenterEx");
    // The member holds the caller's text itself: [1] is expected as the string "[1]", not as an
    // array. Null, "" and "{" must leave the member out altogether.
    const bool passed = exParam != nullptr && *exParam != '\0' && reference::ParseJson(exParam);
    if (passed) ExpectMember(*body, "exParam", exParam, "OpenAccountCenterEx");
    if (!passed && reference::FindMember(*body, "exParam") != nullptr)
        fuzz::Fail("exParam sent that is no JSON");
    return result;
}

int CallSetLogoutEnable(const Arguments& args) {
    const char* param = args.Text(kLogoutParam);
    const int result = SetLogoutEnable(param);
    const std::optional<reference::Json> value = param ? reference::ParseJson(param) : std::nullopt;
    // The text "null" is accepted like an object, but a null pointer is not, nor are "[]", "1" or
    // text that does not parse.
    ExpectRequestSentIff(value && (value->is_object() || value->is_null()), "SetLogoutEnable", result);
    ExpectBody(differential::LogoutBody(param, kClientId), "SetLogoutEnable");
    return result;
}

int CallExport(std::uint8_t choice, const Arguments& args, const Answer& answer) {
    // The case numbers are part of the input format, so renumbering them redirects saved inputs to
    // other exports. Choices 250 to 255 fall on cases 0 to 5.
    switch (choice % 10) {
        case 0:
            return CallSignIn(sign_in_test::kSignIn, args);
        case 1:
            return CallSignIn(sign_in_test::kAccountPicker, args);
        case 2:
            return CallSignIn(sign_in_test::kSilent, args);
        case 3: {
            const int result = HasAccountChanged(args.Text(kUserId));
            ExpectRequestSentIff(IsUserId(args.Text(kUserId)), "HasAccountChanged", result);
            return result;
        }
        case 4:
            return CallGetOAuthDomain(args, answer);
        case 5: {
            const int result = IsSupportAccount(args.Text(kCountryCode));
            ExpectRequestSentIff(IsCountryCode(args.Text(kCountryCode)), "IsSupportAccount", result);
            return result;
        }
        case 6:
            return CallOpenAccountCenterEx(args);
        case 7: {
            const char* appID = args.Text(kAppID);
            const char* sourceApp = args.Text(kSourceApp);
            const int result = OpenRealNameInfo(appID, sourceApp);
            // Only null pointers are held to a refusal; for other texts the general checks after
            // the call are the only ones.
            if (appID == nullptr || sourceApp == nullptr)
                ExpectRequestSentIff(false, "OpenRealNameInfo", result);
            return result;
        }
        case 8:
            return CallSetLogoutEnable(args);
        default: {
            const int result = VerifyPassword(args.checkType);
            ExpectRequestSentIff(args.checkType == 0 || args.checkType == 1, "VerifyPassword", result);
            return result;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    const std::uint8_t choice = input.Byte();
    const Answer& answer = kAnswers[input.Byte() % (sizeof kAnswers / sizeof kAnswers[0])];
    const unsigned nullMask = input.Byte() | (static_cast<unsigned>(input.Byte()) << 8);
    Arguments args;
    // The remainder keeps the sign, so lengths run from -300 to 300 and the refusal of zero and
    // negative ones is exercised too.
    args.bufferLength = input.Int32() % (kMaxBufferLength + 1);
    args.checkType = input.Int32();
    for (int field = 0; field < kFieldCount; ++field) args.texts[field] = input.Text();
    // Runs one past the texts to fill the buffer's slot; mask bits above 9 have no effect.
    for (int bit = 0; bit <= kFieldCount; ++bit) args.isNull[bit] = (nullMask >> bit) & 1u;

    // Must precede QueueResponse, since the reset discards queued answers, and the answer must be
    // queued before the export asks for it.
    fuzz::BeginInput();
    const std::vector<std::string> accessCodes = {fuzz::FreshAccessCode()};
    nxtestkit::QueueResponse(Scripted(answer, accessCodes[0]));

    // No service error type needs allowing for, because each scripted body has a vemiErrType of 0.
    fuzz::CheckResult("the export", CallExport(choice, args, answer));
    fuzz::CheckNotifications(accessCodes);
    fuzz::CheckLogs(accessCodes);
    fuzz::CheckRequests();
    return 0;
}
