// GetOAuthDomain and IsSupportAccount.
#include "operations/service_queries.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "NxAccountSdk.h"
#include "frame/log.h"
#include "frame/log_sites.h"
#include "operations/operations.h"
#include "operations/request_support.h"
#include "request/envelope.h"
#include "request/request.h"

namespace nx::operations {

namespace {

// Asks for the OAuth domain; a successful answer leaves a non-empty domain.
class OAuthDomainRequest : public request::Request {
public:
    OAuthDomainRequest()
        : request::Request(request::RequestKind::GetOAuthDomain, frame::site::kOAuthDomainRequest) {}

    // The same for the whole process: written once.
    const std::string* ConstantBody() const override {
        static const std::string body = *request::RoutedBody(request::RequestKind::GetOAuthDomain);
        return &body;
    }
    std::optional<std::string> Body() override { return *ConstantBody(); }

    int ReadAnswer(const json::JsonObject& body) override {
        std::optional<std::string> domain = FindString(body, "oauthDomain");
        if (!domain) {
            NX_LOGW(frame::site::kOAuthDomainAnswer, "resp json donot contain [oauthDomain]");
            return SDK_ERR_FAILED;
        }
        domain_ = std::move(*domain);
        if (domain_.empty()) {
            NX_LOGW(frame::site::kOAuthDomainAnswer, "oauth domian is empty");
            return SDK_ERR_FAILED;
        }
        return SDK_OK;
    }

    const std::string& Domain() const { return domain_; }

private:
    std::string domain_;
};

// Asks whether accounts of a country code are supported.
class SupportCheckRequest : public request::Request {
public:
    explicit SupportCheckRequest(std::string countryCode)
        : request::Request(request::RequestKind::IsSupportAccount, frame::site::kSupportRequest),
          countryCode_(std::move(countryCode)) {}

    std::optional<std::string> Body() override {
        using request::BodyTemplate;
        static const BodyTemplate body(request::RequestKind::IsSupportAccount,
                                       {{"api", "IsSupportAccount"}, BodyTemplate::Hole("countryCode")});
        return body.Fill({countryCode_});
    }

    int ReadAnswer(const json::JsonObject& body) override {
        const std::optional<std::string> support = FindString(body, "isSupport");
        if (!support) {
            NX_LOGW(frame::site::kSupportAnswer, "resp json donot contain [isSupport]");
            return SDK_ERR_FAILED;
        }
        if (support->empty()) {
            NX_LOGW(frame::site::kSupportAnswer, "isSupport is empty");
            return SDK_ERR_FAILED;
        }
        if ((*support)[0] == 'Y') return SDK_OK;
        NX_LOGW(frame::site::kSupportAnswer, frame::LogText("isSupport is ", frame::LogValue(*support)));
        return SDK_NOT_SUPPORTED;
    }

private:
    std::string countryCode_;
};

// Writes the text up to its first zero byte, and a terminator, to the start of
// the buffer when both fit in its size. Otherwise only the first byte is set
// to zero and the copy fails: the text is never cut short. Bytes behind the
// terminator are left as they were.
bool CopyWithTerminator(const std::string& text, char* buffer, int size) {
    // Without a zero byte in the text, find yields npos, the largest size_t, and min then picks
    // the whole size.
    const std::size_t length = std::min(text.find('\0'), text.size());
    // The sign test has to come first: for a size of 0 the subtraction would wrap round to a huge
    // limit. With a size of 8, a text of 7 bytes fits and one of 8 does not.
    if (size <= 0 || length > static_cast<std::size_t>(size) - 1) {
        if (size > 0) buffer[0] = '\0';
        return false;
    }
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return true;
}

}  // namespace

bool IsCountryCode(std::string_view text) {
    return (text.size() == 2 || text.size() == 3) && std::all_of(text.begin(), text.end(), IsAsciiLetter);
}

int GetOAuthDomain(char* buffer, int length) {
    if (buffer == nullptr || length <= 0) {
        NX_LOGW(frame::site::kGetOAuthDomain, "invalid parameter");
        return SDK_ERR_INVALID_PARAM;
    }
    const auto request = NewRequest<OAuthDomainRequest>();
    if (!request) {
        NX_LOGW(frame::site::kGetOAuthDomain, "alloc memory failed");
        return SDK_ERR_INTERNAL;
    }
    const int result = request->Send();
    if (result != SDK_OK) {
        NX_LOGW(frame::site::kGetOAuthDomain, "exit, ret is " + std::to_string(result));
        return result;
    }
    if (!CopyWithTerminator(request->Domain(), buffer, length)) {
        NX_LOGW(frame::site::kGetOAuthDomain, "copy failed");
        return SDK_ERR_INIT;
    }
    NX_LOGI(frame::site::kGetOAuthDomain, "exit");
    return SDK_OK;
}

int IsSupportAccount(const char* countryCode) {
    if (countryCode == nullptr || *countryCode == '\0') {
        NX_LOGW(frame::site::kIsSupportAccount, "invalid parameter");
        return SDK_ERR_INVALID_PARAM;
    }
    if (!IsCountryCode(countryCode)) {
        NX_LOGW(frame::site::kIsSupportAccount,
                frame::LogText("param isnot cnty code -- ", frame::LogValue(countryCode)));
        return SDK_ERR_INVALID_PARAM;
    }
    return RunRequest<SupportCheckRequest, frame::site::kIsSupportAccount>(countryCode);
}

}  // namespace nx::operations
