// VerifyPassword and OpenChildGrowUp: each starts a flow of the account
// service with the user; its outcome comes back later as a broadcast.
#include <cstdint>
#include <string>

#include "NxAccountSdk.h"
#include "frame/context.h"
#include "frame/guard.h"
#include "frame/log.h"
#include "operations/request_support.h"
#include "request/base_interface.h"
#include "request/envelope.h"

namespace {

// The answer of both flows: "result" is an object whose integer "vemiErrType"
// is 0 when the service took the request, else the service's own error type,
// which becomes the result code untranslated.
int ReadVemiErrType(const nx::Json& body, const char* function) {
    const nx::Json* result = nx::FindMember(body, "result");
    if (result == nullptr || !result->is_object()) {
        NX_LOGW(function, "resp json donot contain [result]");
        return SDK_ERR_FAILED;
    }
    const std::optional<std::int32_t> errType = operations::FindInteger(*result, "vemiErrType");
    if (!errType) {
        NX_LOGW(function, "resp json donot contain [vemiErrType]");
        return SDK_ERR_FAILED;
    }
    if (*errType != 0) NX_LOGW(function, nx::LogText("result is ", nx::LogJson(*result)));
    return *errType;
}

// The body members of both flows besides "chkPwdType".
nx::Json FlowBody(envelope::RequestKind kind, std::uint32_t processId) {
    nx::Json body = envelope::RoutedBody(kind);
    body["sdkProcessId"] = processId;
    body["appId"] = envelope::ReadClientId();
    return body;
}

// A password check of one of two kinds, chosen by the caller.
class VerifyPasswordInterface : public BaseInterface {
public:
    VerifyPasswordInterface(std::uint32_t processId, std::int32_t checkType)
        : BaseInterface(envelope::RequestKind::VerifyPassword, "VerifyPasswordInterface"),
          processId_(processId),
          checkType_(checkType) {}

    std::optional<std::string> BuildMsgBody() override {
        nx::Json body = FlowBody(envelope::RequestKind::VerifyPassword, processId_);
        body["chkPwdType"] = checkType_;
        return nx::DumpJson(body);
    }

    int HandleResult(const nx::Json& body) override {
        return ReadVemiErrType(body, "VerifyPasswordInterface::HandleResult");
    }

private:
    std::uint32_t processId_;
    std::int32_t checkType_;
};

// The child-growth (guardianship) page.
class OpenChildGrowUpInterface : public BaseInterface {
public:
    explicit OpenChildGrowUpInterface(std::uint32_t processId)
        : BaseInterface(envelope::RequestKind::OpenChildGrowUp, "OpenChildGrowUpInterface"),
          processId_(processId) {}

    std::optional<std::string> BuildMsgBody() override {
        return nx::DumpJson(FlowBody(envelope::RequestKind::OpenChildGrowUp, processId_));
    }

    int HandleResult(const nx::Json& body) override {
        return ReadVemiErrType(body, "OpenChildGrowUpInterface::HandleResult");
    }

private:
    std::uint32_t processId_;
};

}  // namespace

extern "C" NXACCOUNT_API int VerifyPassword(int chkPwdType) {
    return nx::GuardedCall([&]() -> int {
        NX_LOGI("VerifyPassword", "enter");
        if (nx::TheContext().StartOnDemand() != SDK_OK) return SDK_ERR_FAILED;
        // Taken as unsigned, so that every negative value fails too.
        if (static_cast<unsigned int>(chkPwdType) > 1) {
            NX_LOGW("VerifyPassword", "chk pwd type wrong -- " + std::to_string(chkPwdType));
            return SDK_ERR_INVALID_PARAM;
        }
        return operations::RunRequest<VerifyPasswordInterface>("VerifyPassword", nx::TheContext().ProcessId(),
                                                               chkPwdType);
    });
}

extern "C" NXACCOUNT_API int OpenChildGrowUp(void) {
    return nx::GuardedCall([&]() -> int {
        NX_LOGI("OpenChildGrowUp", "enter");
        if (nx::TheContext().StartOnDemand() != SDK_OK) return SDK_ERR_FAILED;
        return operations::RunRequest<OpenChildGrowUpInterface>("OpenChildGrowUp",
                                                                nx::TheContext().ProcessId());
    });
}
