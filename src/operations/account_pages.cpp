// OpenAccountCenter, OpenAccountCenterEx, OpenRealNameInfo and OpenOOBELogin:
// each asks the account service to show one of its pages. What the user does
// there comes back later as a broadcast.
#include <cstdint>
#include <string>
#include <string_view>

#include "NxAccountSdk.h"
#include "frame/context.h"
#include "frame/log.h"
#include "frame/log_sites.h"
#include "frame/notify.h"
#include "frame/platform.h"
#include "operations/operations.h"
#include "operations/request_support.h"
#include "request/envelope.h"
#include "request/request.h"

namespace nx::operations {

namespace {

// The answer's "status" as a JSON integer; logs its absence under function.
std::optional<std::int32_t> ReadStatus(const json::JsonObject& body, const char* function) {
    const std::optional<std::int32_t> status = FindInteger(json::FindMember(body, "status"));
    if (!status) NX_LOGW(function, "resp json donot contain [status]");
    return status;
}

// The account centre. Status 1 means the page is shown; any other status that
// it goes on in the account service.
class AccountCenterRequest : public request::Request {
public:
    // The text is referred to, not copied: the request runs within the call.
    explicit AccountCenterRequest(std::string_view exParam)
        : request::Request(request::RequestKind::AccountCenter, frame::site::kAccountCenterRequest),
          exParam_(exParam) {}

    std::optional<std::string> Body() override {
        using request::BodyTemplate;
        constexpr request::RequestKind kKind = request::RequestKind::AccountCenter;
        static const BodyTemplate withParam(
            kKind,
            {BodyTemplate::Hole("appId"), BodyTemplate::Hole("exParam"), BodyTemplate::Hole("sdkProcessId")});
        static const BodyTemplate plain(kKind,
                                        {BodyTemplate::Hole("appId"), BodyTemplate::Hole("sdkProcessId")});
        const request::ClientId clientId;
        const std::string_view appId = clientId.Text();
        const std::int64_t processId = frame::platform::CurrentProcessId();
        // Passed on to the page as text, and only when it is one JSON value.
        if (!exParam_.empty() && json::ParseJson(exParam_))
            return withParam.Fill({appId, exParam_, processId});
        return plain.Fill({appId, processId});
    }

    int ReadAnswer(const json::JsonObject& body) override {
        const std::optional<std::int32_t> status = ReadStatus(body, frame::site::kAccountCenterAnswer);
        if (!status) return SDK_ERR_FAILED;
        return *status == 1 ? SDK_OK : SDK_PENDING;
    }

private:
    std::string_view exParam_;
};

// The real-name information page for an application and its source.
class RealNameRequest : public request::Request {
public:
    // The two texts are referred to, not copied: the request runs within the call.
    RealNameRequest(std::uint32_t processId, const char* appId, const char* sourceApp)
        : request::Request(request::RequestKind::OpenRealNameInfo, frame::site::kRealNameRequest),
          processId_(processId),
          appId_(appId),
          sourceApp_(sourceApp) {}

    std::optional<std::string> Body() override {
        using request::BodyTemplate;
        static const BodyTemplate body(request::RequestKind::OpenRealNameInfo,
                                       {BodyTemplate::Hole("appID"), BodyTemplate::Hole("sdkProcessId"),
                                        BodyTemplate::Hole("sourceApp")});
        return body.Fill({appId_, std::int64_t{processId_}, sourceApp_});
    }

    int ReadAnswer(const json::JsonObject& body) override {
        const std::optional<std::int32_t> status = ReadStatus(body, frame::site::kRealNameAnswer);
        if (!status) return SDK_ERR_FAILED;
        if (*status == 2) frame::NotifyApplication(NOTIFY_REAL_NAME_STATUS_2, nullptr, nullptr);
        return SDK_OK;
    }

private:
    std::uint32_t processId_;
    const char* appId_;
    const char* sourceApp_;
};

// The out-of-box login page.
class OobeLoginRequest : public request::Request {
public:
    explicit OobeLoginRequest(std::uint32_t processId)
        : request::Request(request::RequestKind::OpenOOBELogin, frame::site::kOobeLoginRequest),
          processId_(processId) {}

    std::optional<std::string> Body() override {
        static const request::BodyTemplate body(request::RequestKind::OpenOOBELogin,
                                                {request::BodyTemplate::Hole("sdkProcessId")});
        return body.Fill({std::int64_t{processId_}});
    }

    // The process id does not change: the body of the first call's id is
    // written once, never changed, and sent as it is; another id (only a
    // test gives one) writes its own.
    const std::string* ConstantBody() const override {
        struct Written {
            std::uint32_t processId;
            std::string body;
        };
        static const Written written{processId_, *OobeLoginRequest(processId_).Body()};
        return written.processId == processId_ ? &written.body : nullptr;
    }

    int ReadAnswer(const json::JsonObject& body) override {
        const std::optional<std::int32_t> status = ReadStatus(body, frame::site::kOobeLoginAnswer);
        if (!status) return SDK_ERR_FAILED;
        if (*status == 1) frame::NotifyApplication(NOTIFY_OOBE_LOGIN_STATUS_1, nullptr, nullptr);
        return SDK_OK;
    }

private:
    std::uint32_t processId_;
};

}  // namespace

int OpenAccountCenterEx(const char* exParam) {
    return RunRequest<AccountCenterRequest, frame::site::kOpenAccountCenterEx>(exParam == nullptr ? ""
                                                                                                  : exParam);
}

int OpenRealNameInfo(const char* appId, const char* sourceApp) {
    if (appId == nullptr || sourceApp == nullptr) {
        NX_LOGW(frame::site::kOpenRealNameInfo, "invalid parameter");
        return SDK_ERR_INVALID_PARAM;
    }
    return RunRequest<RealNameRequest, frame::site::kOpenRealNameInfo>(frame::TheContext().ProcessId(), appId,
                                                                       sourceApp);
}

int OpenOOBELogin() {
    return RunRequest<OobeLoginRequest, frame::site::kOpenOOBELogin>(frame::TheContext().ProcessId());
}

}  // namespace nx::operations
