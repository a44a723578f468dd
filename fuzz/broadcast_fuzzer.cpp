// One broadcast text handed to the registered receiver on a thread of the
// kit, with the library initialised, and, as the input chooses, a notify
// callback registered and a sign-in pending, so that the resumed sign-in
// runs too, against an answer the input picks.
//
// Input: a flags byte, then the broadcast text.
//   bit 0     a sign-in is pending
//   bits 1-2  the sign-in type of the latest sign-in (3 counts as 0)
//   bit 3     no notify callback is registered
//   bits 4-6  the answer to the resumed sign-in's request (kAnswers)
//   bit 7     the body's "accessCode" is replaced by a fresh one, which must
//             then reach the application and no log line
#include <string>
#include <vector>

#include "NxAccountSdk.h"
#include "frame/log_sites.h"
#include "fuzz_support.h"
#include "operations/sign_in_session.h"
#include "support/json_differential.h"
#include "support/sign_in_helpers.h"

namespace {

constexpr const char* kAppId = "fuzz-app";
constexpr const char* kScope = "fuzz-scope";
constexpr const char* kExtendedParams = R"({"channel":"fuzz"})";

// The answers a resumed sign-in may get; the access code is filled in.
nxtestkit::Response ResumedAnswer(int choice, const std::string& accessCode) {
    const std::string code = R"({"messageId":6684673,"errorCode":0,"accessCode":")" + accessCode + "\"";
    switch (choice) {
        case 0:
            return nxtestkit::Response::Ok(code + "}");
        case 1:
            return nxtestkit::Response::Ok(code + R"(,"exMsg":"{\"nick\":\"n\"}"})");
        case 2:
            return nxtestkit::Response::Ok(R"({"messageId":6684673,"errorCode":1})");
        case 3:
            return nxtestkit::Response::Ok(R"({"messageId":6684673,"errorCode":4})");
        case 4:
            return nxtestkit::Response::Ok(R"({"messageId":6684673,"errorCode":9})");
        case 5:
            return nxtestkit::Response::Error(907135017);
        case 6:
            return nxtestkit::Response::NoCallBack();
        default:
            return nxtestkit::Response::Ok("{\"messageId\":");
    }
}

void KeepPendingSignIn(nx::operations::SignInKind kind) {
    nx::operations::TheSignInSession().Keep({kind, {kAppId, kScope, kExtendedParams, true}});
}

// A sign-in still pending holds the kind and parameters it was kept with.
void CheckPendingSignIn(bool wasPending, nx::operations::SignInKind kind) {
    const std::optional<nx::operations::PendingSignIn> pending = sign_in_test::PendingSignIn();
    if (!pending) return;
    if (!wasPending) fuzz::Fail("a broadcast left a sign-in pending where none was");
    const nx::operations::SignInParams& params = pending->params;
    if (pending->kind != kind || params.appId != kAppId || params.scope != kScope ||
        params.extendedParams != kExtendedParams) {
        fuzz::Fail("the pending sign-in's kind or parameters changed");
    }
}

// The message with its body's "accessCode" set to code, when it has one.
std::string WithBodyAccessCode(const std::string& text, const std::string& code) {
    std::optional<reference::Json> message = reference::ParseJson(text);
    reference::Json* body =
        message && message->is_object() && message->contains("body") ? &(*message)["body"] : nullptr;
    if (body == nullptr) return text;
    if (body->is_string()) {
        const std::optional<std::string> replaced = fuzz::WithAccessCode(body->get<std::string>(), code);
        if (!replaced) return text;
        *body = *replaced;
    } else {
        const std::optional<std::string> replaced = fuzz::WithAccessCode(reference::DumpParsed(*body), code);
        if (!replaced) return text;
        *body = *reference::ParseJson(*replaced);
    }
    return reference::DumpParsed(*message);
}

// The receiver's reading, up to its routing, is the reference's: the same
// warnings in the same order and the same message id; and what a handler
// hands on as JSON text is the reference's rendering of the same member.
void CheckAgainstReference(const std::string& delivered, nx::operations::SignInKind kind, bool pending) {
    const differential::BroadcastReading expected = differential::ReadBroadcastPlainly(delivered);
    std::vector<std::pair<std::string, std::string>> warnings;
    std::optional<std::int32_t> routed;
    const std::string routedPrefix = "MessageId: ";
    for (const fuzz::LoggedLine& line : fuzz::LoggedLines()) {
        if (line.function == nx::frame::site::kReceiver && line.message.rfind(routedPrefix, 0) == 0 &&
            !routed) {
            routed = std::stoi(line.message.substr(routedPrefix.size()));
        }
        if (routed || line.level != nxtestkit::LogLevel::Warning) continue;
        if (line.function == nx::frame::site::kBroadcastRead ||
            line.function == nx::frame::site::kBroadcastOurs)
            warnings.emplace_back(line.function, line.message);
    }
    if (warnings != expected.warnings)
        fuzz::Fail("the receiver's warnings differ from the reference's reading");
    if (routed.has_value() != expected.accepted || (routed && *routed != expected.messageId)) {
        fuzz::Fail("the receiver routes otherwise than the reference's reading");
    }
    if (!expected.accepted || !expected.body) return;
    const reference::Json& body = *expected.body;
    for (const fuzz::Notification& n : fuzz::Notifications()) {
        const bool flow = (expected.messageId == 0x660012 && n.type == NOTIFY_PWD_VERIFY_RESULT) ||
                          (expected.messageId == 0x660014 && n.type == NOTIFY_GROW_UP_RESULT);
        if (flow) {
            const reference::Json* message = reference::FindMember(body, "message");
            if (n.data2 != (message ? reference::DumpParsed(*message) : std::string()))
                fuzz::Fail("a flow's outcome differs from the reference's rendering");
        }
        if (expected.messageId == 0x660001 && n.type == NOTIFY_SIGNED_IN && !pending) {
            const reference::Json* exMsg = reference::FindMember(body, "exMsg");
            const reference::Json* type = reference::FindMember(body, "accountLoginType");
            const int loginType = type ? reference::ReadInt32(*type, false).value_or(1) : 1;
            const std::string info = differential::AccountInfoText(
                exMsg && exMsg->is_string() ? exMsg->get<std::string>() : std::string(),
                kind == nx::operations::SignInKind::AccountPicker, loginType);
            if (n.data2 != info) fuzz::Fail("the account information differs from the reference's");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    const std::uint8_t flags = input.Byte();
    std::string text = input.Rest();

    fuzz::BeginInput((flags & 0x08) == 0);
    const bool pending = (flags & 0x01) != 0;
    const int signInType = (flags >> 1) & 0x03;
    const auto kind = static_cast<nx::operations::SignInKind>(signInType == 3 ? 0 : signInType);
    nx::operations::TheSignInSession().RecordExportKind(kind);
    if (pending) KeepPendingSignIn(kind);

    std::vector<std::string> accessCodes = {fuzz::FreshAccessCode()};
    nxtestkit::QueueResponse(ResumedAnswer((flags >> 4) & 0x07, accessCodes[0]));
    if ((flags & 0x80) != 0) {
        accessCodes.push_back(fuzz::FreshAccessCode());
        text = WithBodyAccessCode(text, accessCodes.back());
    }

    // A text with a zero byte ends there, as it would for the base library.
    if (!nxtestkit::DeliverBroadcast(text.c_str())) fuzz::Fail("the receiver was not registered");

    // Without the replacement the broadcast's own access code is not known.
    fuzz::CheckNotifications((flags & 0x80) != 0 ? accessCodes : std::vector<std::string>{});
    fuzz::CheckLogs(accessCodes);
    fuzz::CheckRequests();
    CheckPendingSignIn(pending, kind);
    CheckAgainstReference(text.c_str(), kind, pending);
    if (nxtestkit::SentRequests().size() > 1) fuzz::Fail("one broadcast sent more than one request");
    return 0;
}
