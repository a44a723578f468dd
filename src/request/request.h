// One request to the account service: builds the header and body, hands them
// to SendRequest with itself as the response callback, and turns the answer
// into a result code. Each operation derives its own class.
#ifndef NX_REQUEST_REQUEST_H
#define NX_REQUEST_REQUEST_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base_link/qvscore_base.h"
#include "json/json_read.h"
#include "request/envelope.h"

namespace nx::request {

class Request : public BaseSDKCallBack {
public:
    // The request kind gives the header; className names the derived class
    // in log lines.
    Request(RequestKind kind, const char* className);

    void CallBack(int retCode, const char* extra, const char* header, const char* body) override;
    virtual ~Request();
    // The body text; empty when it cannot be serialised (text that is not
    // valid UTF-8). The default holds the two module ids only.
    virtual std::optional<std::string> Body();
    // A body that is the same for the whole process, sent as it is instead
    // of Body()'s copy; null (the default) when each call writes its own.
    virtual const std::string* ConstantBody() const { return nullptr; }
    // The answer's body, read in place from the text the base library gave.
    virtual int ReadAnswer(const json::JsonObject& body) = 0;

    const std::string& Header() const { return HeaderOf(kind_); }
    // Sends the request once and yields its result code.
    int Send();
    int ReadAnswerHeader();
    int ReadAnswerBody();

    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

private:
    // The answer's header, then its body: in the object itself when it is
    // short, as most are, so that it takes no allocation of its own.
    static constexpr std::size_t kInlineAnswerSize = 512;
    std::array<char, kInlineAnswerSize> inlineAnswer_;
    std::string longAnswer_;
    std::string_view answer_;
    std::size_t headerSize_ = 0;  // of the header in answer_
    std::int32_t baseRetCode_ = 0;
    RequestKind kind_;
    const char* className_;
};

}  // namespace nx::request

#endif  // NX_REQUEST_REQUEST_H
