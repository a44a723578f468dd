// VerifyPassword and OpenChildGrowUp: each starts a flow of the account
// service with the user; its outcome comes back later as a broadcast.
#include <cstdint>
#include <string>
#include <string_view>

#include "NxAccountSdk.h"
#include "frame/context.h"
#include "frame/log.h"
#include "frame/log_json.h"
#include "frame/log_sites.h"
#include "json/json_write.h"
#include "operations/operations.h"
#include "operations/request_support.h"
#include "request/envelope.h"
#include "request/request.h"

namespace nx::operations {

namespace {

// The answer of both flows: "result" is an object whose integer "vemiErrType"
// is 0 when the service took the request, else the service's own error type,
// which becomes the result code untranslated.
int ReadErrorType(const json::JsonObject& body, const char* function) {
    const json::JsonValue* result = json::FindMember(body, "result");
    if (result == nullptr || !result->IsObject()) {
        NX_LOGW(function, "resp json donot contain [result]");
        return SDK_ERR_FAILED;
    }
    const std::optional<json::JsonValue> errTypeMember = json::FindMember(*result, "vemiErrType");
    const std::optional<std::int32_t> errType = FindInteger(errTypeMember ? &*errTypeMember : nullptr);
    if (!errType) {
        NX_LOGW(function, "resp json donot contain [vemiErrType]");
        return SDK_ERR_FAILED;
    }
    if (*errType != 0) NX_LOGW(function, frame::LogText("result is ", frame::LogJson(*result)));
    return *errType;
}

// The body of both flows: the password check's, with "chkPwdType", when
// checkType is given, else the child-growth page's.
std::optional<std::string> FlowBody(std::uint32_t processId, const std::int32_t* checkType) {
    using request::BodyTemplate;
    static const BodyTemplate password(
        request::RequestKind::VerifyPassword,
        {BodyTemplate::Hole("appId"), BodyTemplate::Hole("chkPwdType"), BodyTemplate::Hole("sdkProcessId")});
    static const BodyTemplate growth(request::RequestKind::OpenChildGrowUp,
                                     {BodyTemplate::Hole("appId"), BodyTemplate::Hole("sdkProcessId")});
    const request::ClientId clientId;
    const std::string_view appId = clientId.Text();
    if (checkType != nullptr)
        return password.Fill({appId, std::int64_t{*checkType}, std::int64_t{processId}});
    return growth.Fill({appId, std::int64_t{processId}});
}

// A password check of one of two kinds, chosen by the caller.
class PasswordCheckRequest : public request::Request {
public:
    PasswordCheckRequest(std::uint32_t processId, std::int32_t checkType)
        : request::Request(request::RequestKind::VerifyPassword, frame::site::kPasswordRequest),
          processId_(processId),
          checkType_(checkType) {}

    std::optional<std::string> Body() override { return FlowBody(processId_, &checkType_); }

    int ReadAnswer(const json::JsonObject& body) override {
        return ReadErrorType(body, frame::site::kPasswordAnswer);
    }

private:
    std::uint32_t processId_;
    std::int32_t checkType_;
};

// The child-growth (guardianship) page.
class ChildGrowUpRequest : public request::Request {
public:
    explicit ChildGrowUpRequest(std::uint32_t processId)
        : request::Request(request::RequestKind::OpenChildGrowUp, frame::site::kChildGrowUpRequest),
          processId_(processId) {}

    std::optional<std::string> Body() override { return FlowBody(processId_, nullptr); }

    int ReadAnswer(const json::JsonObject& body) override {
        return ReadErrorType(body, frame::site::kChildGrowUpAnswer);
    }

private:
    std::uint32_t processId_;
};

}  // namespace

int VerifyPassword(int chkPwdType) {
    // Taken as unsigned, so that every negative value fails too.
    if (static_cast<unsigned int>(chkPwdType) > 1) {
        NX_LOGW(frame::site::kVerifyPassword, "chk pwd type wrong -- " + std::to_string(chkPwdType));
        return SDK_ERR_INVALID_PARAM;
    }
    return RunRequest<PasswordCheckRequest, frame::site::kVerifyPassword>(frame::TheContext().ProcessId(),
                                                                          chkPwdType);
}

int OpenChildGrowUp() {
    return RunRequest<ChildGrowUpRequest, frame::site::kOpenChildGrowUp>(frame::TheContext().ProcessId());
}

}  // namespace nx::operations
