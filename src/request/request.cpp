#include "request/request.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "NxAccountSdk.h"
#include "frame/guard.h"
#include "frame/log.h"
#include "frame/log_sites.h"
#include "frame/result_codes.h"
#include "json/json_write.h"
#include "request/envelope.h"

namespace nx::request {

namespace {

// The C library's decimal conversion: leading white space, an optional sign,
// digits up to the first other character; 0 when there are none. Values
// beyond 32 bits are clamped.
std::int32_t DecimalPrefix(const std::string& text) {
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

}  // namespace

Request::Request(RequestKind kind, const char* className) : kind_(kind), className_(className) {}

Request::~Request() = default;

void Request::CallBack(int retCode, const char* extra, const char* header, const char* body) {
    // Called by the base library: nothing may escape from here.
    frame::GuardedCall([&]() -> int {
        NX_LOGI(frame::site::kResponseArrived, "enter");
        baseRetCode_ = retCode;
        const char* texts[] = {extra, header, body};
        for (const char*& text : texts) {
            if (text == nullptr) {
                NX_LOGW(frame::site::kResponseArrived, frame::LogText("msg is nul, cb inf is ", className_));
                text = "";
            }
        }
        // The base library's texts live only during this call, and the answer
        // is read after SendRequest returns, where its log lines belong: both
        // are copied, into one buffer.
        const std::size_t headerSize = std::strlen(texts[1]);
        const std::size_t bodySize = std::strlen(texts[2]);
        const std::size_t size = headerSize + bodySize;
        char* text = inlineAnswer_.data();
        if (size > inlineAnswer_.size()) {
            longAnswer_.resize(size);
            text = longAnswer_.data();
        }
        std::memcpy(text, texts[1], headerSize);
        std::memcpy(text + headerSize, texts[2], bodySize);
        answer_ = std::string_view(text, size);
        headerSize_ = headerSize;
        return 0;
    });
}

std::optional<std::string> Request::Body() {
    return json::WriteObject({
        {"fromModuleId", std::int64_t{base_link::kSdkModuleId}},
        {"toModuleId", std::int64_t{base_link::kAccountModuleId}},
    });
}

int Request::Send() {
    const std::string& header = Header();
    std::optional<std::string> written;
    const std::string* body = ConstantBody();
    if (body == nullptr) {
        written = Body();
        if (!written) {
            NX_LOGW(frame::site::kRequestSend, "invalid parameter");
            return SDK_ERR_INVALID_PARAM;
        }
        body = &*written;
    }
    SendRequest(header.c_str(), body->c_str(), this);
    NX_LOGI(frame::site::kRequestSend, "req end");
    if (baseRetCode_ != 0) {
        NX_LOGW(frame::site::kRequestSend, frame::LogText("base ret code is ", baseRetCode_));
        return frame::ResultOfBaseError(baseRetCode_);
    }
    const int headerResult = ReadAnswerHeader();
    if (headerResult != SDK_OK) {
        NX_LOGW(frame::site::kRequestSend, frame::LogText("parse header ret ", headerResult));
        return headerResult;
    }
    return ReadAnswerBody();
}

int Request::ReadAnswerHeader() {
    json::JsonObject header;
    if (!json::ParseJson(answer_.substr(0, headerSize_), header)) {
        NX_LOGW(frame::site::kResponseHeader, "resp header is not json");
        return SDK_ERR_RESPONSE;
    }
    const json::JsonValue* errorCode = json::FindMember(header, "error_code");
    if (!errorCode || !errorCode->IsString()) {
        NX_LOGW(frame::site::kResponseHeader, "not find error_code");
        return SDK_ERR_RESPONSE;
    }
    const std::int32_t code = DecimalPrefix(json::TextOf(*errorCode));
    if (code == 0) return SDK_OK;
    NX_LOGW(frame::site::kResponseHeader, frame::LogText("base err code is ", code));
    return frame::ResultOfBaseError(code);
}

int Request::ReadAnswerBody() {
    json::JsonObject body;
    if (!json::ParseJson(answer_.substr(headerSize_), body)) {
        NX_LOGW(frame::site::kResponseBody, "resp body is not json");
        return SDK_ERR_FAILED;
    }
    return ReadAnswer(body);
}

}  // namespace nx::request
