// The parts of every request that do not depend on the operation: the header
// of each kind, the routing members of the body (ids from the protocol
// table), and the application's client id.
#ifndef NX_REQUEST_ENVELOPE_H
#define NX_REQUEST_ENVELOPE_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base_link/account_protocol.h"
#include "json/json_write.h"

namespace nx::request {

// The request kinds and their rows, as the protocol table has them.
using base_link::REQUEST_ROWS;
using base_link::RequestKind;
using base_link::RequestRow;
using base_link::RowOf;

// The request header for an API name ("Account." is prefixed here).
std::string BuildHeader(const std::string& apiName);

// The header of a request kind. It depends on nothing but the API name, so
// each is serialised once, on first use, and then only read.
const std::string& HeaderOf(RequestKind kind);

// The body of a request of the kind: the members given (in ascending order of
// their names) and the kind's four routing members "toModuleId",
// "fromModuleId", "messageId" and "replyMessageId", merged with the members of
// base when it is an object (a name both have takes the library's member).
// Empty when a text is not valid UTF-8.
std::optional<std::string> RoutedBody(RequestKind kind, std::initializer_list<json::JsonMember> members = {},
                                      const json::JsonValue* base = nullptr);

// The body of one request kind as a constant text with holes, built once:
// RoutedBody writes it with every member the caller fills given as Hole(),
// and a call writes the caller's values into their places, in the order of
// the holes' names. The text is the one RoutedBody writes with the values.
class BodyTemplate {
public:
    // A value written into a hole: a text, quoted and escaped, or a number.
    class Value {
    public:
        Value(std::string_view text) : text_(text), isText_(true) {}
        Value(const std::string& text) : Value(std::string_view(text)) {}
        Value(const char* text) : Value(std::string_view(text)) {}
        Value(std::int64_t number) : number_(number) {}

        // False when the text is not valid UTF-8.
        bool Append(std::string& out) const;

    private:
        std::string_view text_;
        std::int64_t number_ = 0;
        bool isText_ = false;
    };

    // The place of a member the caller fills.
    static json::JsonMember Hole(std::string_view key);

    BodyTemplate(RequestKind kind, std::initializer_list<json::JsonMember> members);

    // The body with one value per hole; empty when a text is not valid UTF-8.
    std::optional<std::string> Fill(std::initializer_list<Value> values) const;

private:
    std::string text_;                // the body with the holes' marks
    std::vector<std::size_t> holes_;  // where each mark starts in text_
};

// The application's id as GetClientId writes it into a zero-filled 40-byte
// buffer: up to the first zero byte, or all 40 bytes when there is none. Held
// in that buffer, so that a body can take it without allocating.
class ClientId {
public:
    ClientId();
    std::string_view Text() const { return std::string_view(buffer_, size_); }

private:
    static constexpr int kSize = 40;
    char buffer_[kSize] = {};
    std::size_t size_ = 0;
};

// ClientId's text, as a string of its own.
std::string ReadClientId();

}  // namespace nx::request

#endif  // NX_REQUEST_ENVELOPE_H
