// The answer to one request: the input chooses an operation, called with
// valid arguments, and supplies the return code, header and body of the
// response that the base library hands to its callback.
//
// Input: the operation (kOperations, modulo their number), a flags byte, the
// return code (4 bytes, little-endian; used only with bit 3), then the header
// text and the body text, each ended by a zero byte or the input's end.
//   bit 0  the header is passed as a null pointer
//   bit 1  the body is passed as a null pointer
//   bit 2  SendRequest returns without calling back
//   bit 3  the return code is passed (else 0)
//   bit 4  the extra text is passed as a null pointer
//   bit 5  the body's "accessCode" is replaced by a fresh one, which must then
//          reach the application and no log line
#include <cstring>
#include <string>
#include <vector>

#include "NxAccountSdk.h"
#include "fuzz_support.h"
#include "support/json_differential.h"
#include "support/sign_in_helpers.h"

namespace {

constexpr const char* kAppId = "fuzz-app";
constexpr const char* kScope = "fuzz-scope";
constexpr const char* kExtendedParams = R"({"channel":"fuzz"})";

constexpr int kDomainBufferSize = 64;
char g_domain[kDomainBufferSize];

int CallGetOAuthDomain() {
    std::memset(g_domain, 'x', sizeof g_domain);
    return GetOAuthDomain(g_domain, kDomainBufferSize);
}

struct Operation {
    const char* name;
    int (*call)();
    bool passesServiceErrType;
    // A sign-in's kind, and whether it is called with kExtendedParams.
    const sign_in_test::Kind* signIn = nullptr;
    bool withExtendedParams = false;
};

const Operation kOperations[] = {
    {"SignIn", [] { return SignIn(kAppId, kScope, kExtendedParams); }, false, &sign_in_test::kSignIn, true},
    {"AccountPickerSignIn", [] { return AccountPickerSignIn(kAppId, kScope, kExtendedParams); }, false,
     &sign_in_test::kAccountPicker, true},
    {"SilentSignIn", [] { return SilentSignIn(kAppId, kScope, nullptr); }, false, &sign_in_test::kSilent,
     false},
    {"IsAccountLoggedIn", [] { return IsAccountLoggedIn(); }, false},
    {"HasAccountChanged", [] { return HasAccountChanged("user42"); }, false},
    {"GetOAuthDomain", CallGetOAuthDomain, false},
    {"IsSupportAccount", [] { return IsSupportAccount("CN"); }, false},
    {"OpenAccountCenter", [] { return OpenAccountCenter(); }, false},
    {"OpenAccountCenterEx", [] { return OpenAccountCenterEx(R"({"page":"safety"})"); }, false},
    {"OpenRealNameInfo", [] { return OpenRealNameInfo("fuzz-app", "fuzz-source"); }, false},
    {"OpenOOBELogin", [] { return OpenOOBELogin(); }, false},
    {"VerifyPassword(0)", [] { return VerifyPassword(0); }, true},
    {"VerifyPassword(1)", [] { return VerifyPassword(1); }, true},
    {"OpenChildGrowUp", [] { return OpenChildGrowUp(); }, true},
    {"SetLogoutEnable", [] { return SetLogoutEnable(R"({"name":"n","description":"d"})"); }, false},
};
constexpr std::size_t kOperationCount = sizeof(kOperations) / sizeof(kOperations[0]);

// The domain reaches the caller's buffer on success only: whole, as the
// answer's "oauthDomain" gave it, up to a zero byte it may hold (a C string
// ends there); a domain too long for the buffer empties it.
void CheckDomainBuffer(int result, const std::string& body) {
    const std::optional<reference::Json> answer = reference::ParseJson(body);
    const reference::Json* domain = answer ? reference::FindMember(*answer, "oauthDomain") : nullptr;
    if (result == SDK_OK) {
        if (domain == nullptr || !domain->is_string()) fuzz::Fail("GetOAuthDomain gave 0 without a domain");
        const std::string expected = domain->get<std::string>();
        if (std::memchr(g_domain, '\0', sizeof g_domain) == nullptr ||
            g_domain != expected.substr(0, expected.find('\0'))) {
            fuzz::Fail("GetOAuthDomain gave 0 without the domain in the buffer");
        }
    } else if (result == SDK_ERR_INIT) {
        if (g_domain[0] != '\0') fuzz::Fail("GetOAuthDomain gave 3 and left the buffer as it was");
    } else {
        for (char byte : g_domain) {
            if (byte != 'x') fuzz::Fail("GetOAuthDomain failed and wrote the buffer");
        }
    }
}

// A sign-in is pending exactly when the export returned 6, with the
// parameters of that sign-in kept; no other operation leaves one.
void CheckSignInState(const Operation& operation, int result) {
    if (operation.signIn == nullptr) {
        if (sign_in_test::IsPending()) fuzz::Fail(std::string(operation.name) + " left a sign-in pending");
        return;
    }
    const std::optional<nx::operations::PendingSignIn> pending = sign_in_test::PendingSignIn();
    if (!pending) {
        if (result == SDK_PENDING) fuzz::Fail("a sign-in returned 6 and is not pending");
        return;
    }
    if (result != SDK_PENDING) fuzz::Fail("a sign-in is pending after a result other than 6");
    if (pending->params.appId != kAppId || pending->params.scope != kScope ||
        pending->params.extendedParams != (operation.withExtendedParams ? kExtendedParams : "")) {
        fuzz::Fail("a pending sign-in kept other parameters");
    }
}

// Every text the library logs or hands on from the answer's values is the
// reference's rendering of the same member: the unexpected message id, the
// service's result and the account information.
void CheckAgainstReference(const Operation& operation, const std::string& body) {
    const std::optional<reference::Json> answer = reference::ParseJson(body);
    const auto rendered = [&answer](const char* name) {
        const reference::Json* member = answer ? reference::FindMember(*answer, name) : nullptr;
        return member ? std::optional<std::string>(reference::LoggedValue(reference::DumpParsed(*member)))
                      : std::nullopt;
    };
    const std::string unexpectedId = "Get access code failed, messageId[";
    for (const fuzz::LoggedLine& line : fuzz::LoggedLines()) {
        if (line.message.rfind(unexpectedId, 0) == 0) {
            const std::optional<std::string> id = rendered("messageId");
            if (!id || line.message != unexpectedId + *id + "] is not expected.")
                fuzz::Fail("the unexpected message id is logged otherwise than the reference renders it");
        }
        if (line.message.rfind("result is ", 0) == 0 &&
            line.function.find("HandleResult") != std::string::npos) {
            const std::optional<std::string> result = rendered("result");
            if (!result || line.message != "result is " + *result)
                fuzz::Fail("the service's result is logged otherwise than the reference renders it");
        }
    }
    if (operation.signIn == nullptr) return;
    const reference::Json* exMsg = answer ? reference::FindMember(*answer, "exMsg") : nullptr;
    const sign_in_test::Kind& kind = *operation.signIn;
    const std::string info = differential::AccountInfoText(
        exMsg && exMsg->is_string() ? exMsg->get<std::string>() : "",
        kind.signInType == sign_in_test::kAccountPicker.signInType, kind.loginType);
    for (const fuzz::Notification& n : fuzz::Notifications()) {
        if (n.type == NOTIFY_SIGNED_IN && n.data2 != info)
            fuzz::Fail("the account information differs from the reference's");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    const Operation& operation = kOperations[input.Byte() % kOperationCount];
    const std::uint8_t flags = input.Byte();
    const std::int32_t retCode = input.Int32();
    const std::string header = input.Text();
    // Texts end at a zero byte, as they do for the library.
    std::string body = input.Text();

    fuzz::BeginInput();
    std::vector<std::string> accessCodes;
    if ((flags & 0x20) != 0) {
        accessCodes.push_back(fuzz::FreshAccessCode());
        if (std::optional<std::string> replaced = fuzz::WithAccessCode(body, accessCodes.back()))
            body = *replaced;
    }
    nxtestkit::Response response;
    response.retCode = (flags & 0x08) != 0 ? retCode : 0;
    if ((flags & 0x10) == 0) response.extra = "";
    if ((flags & 0x01) == 0) response.header = header;
    if ((flags & 0x02) == 0) response.body = body;
    response.callBack = (flags & 0x04) == 0;
    nxtestkit::QueueResponse(response);

    const int result = operation.call();
    const bool bodyPassed = (flags & 0x02) == 0;
    fuzz::CheckResult(
        operation.name, result,
        operation.passesServiceErrType && bodyPassed ? fuzz::ServiceErrType(body) : std::nullopt);
    if (nxtestkit::SentRequests().size() != 1)
        fuzz::Fail(std::string(operation.name) + " did not send one request");
    fuzz::CheckNotifications(accessCodes);
    fuzz::CheckLogs(accessCodes);
    fuzz::CheckRequests();
    if (operation.call == CallGetOAuthDomain) CheckDomainBuffer(result, bodyPassed ? body : "");
    CheckSignInState(operation, result);
    if (bodyPassed) CheckAgainstReference(operation, body);
    return 0;
}
