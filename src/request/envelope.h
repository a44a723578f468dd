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

// The application's id as GetClientId writes it into a zero-filled 40-byte
// buffer: up to the first zero byte, or all 40 bytes when there is none.
std::string ReadClientId();

}  // namespace nx::request

#endif  // NX_REQUEST_ENVELOPE_H
