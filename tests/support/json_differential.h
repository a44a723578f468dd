// The library's JSON reading and writing held against the reference, a
// reading and writing on nlohmann/json (support/reference_json.h), on any
// text or double: the unit tests run it over tables and corpora, the fuzz target
// "json" over whatever libFuzzer makes. Each comparison yields what differs,
// or an empty text when the two agree byte for byte.
#ifndef NX_TESTS_JSON_DIFFERENTIAL_H
#define NX_TESTS_JSON_DIFFERENTIAL_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/reference_json.h"

namespace differential {

// Accepted or refused alike; when accepted, the same compact form, and for an
// object the same reading of every member by name (last one wins): compact
// form, integer or not, 32-bit value with and without booleans, equality with
// the numbers the library compares with, string content; the same compact
// form of every member as a recording check keeps it.
std::string CompareReading(std::string_view text);

// The bytes as a JSON string: the same text, or refused alike (invalid UTF-8).
std::string CompareEscaping(std::string_view bytes);

// An object written from the members of base (when it is an object or null)
// and members of the library's, which win on a name they share: the same
// text, or refused alike. text is the value of one of the library's members.
std::string CompareMerge(std::string_view base, std::string_view text);

// A finite double as the writer writes it and as the reference does
// (nlohmann's to_chars, which its compact form uses).
std::string CompareDouble(double value);

// One side's reading of a text: its compact form, empty when refused, and the
// root value as 32 bits without and with booleans, empty when it is no number.
struct Reading {
    std::optional<std::string> compact;
    std::optional<std::int32_t> int32;
    std::optional<std::int32_t> int32OrBool;
};
Reading ReadByLibrary(std::string_view text);
Reading ReadByReference(std::string_view text);

// All three on one input, as the fuzz target runs them: the input's first byte
// chooses where it splits into a base and a text.
std::string CompareAll(std::string_view input);

// The header action of the broadcasts meant for this library, and the two
// functions of the receiver whose warnings the reading below reports.
constexpr const char* kOurAction = "com.lumora.qvs.accountBroadcast";
constexpr const char* kParseMsg = "CallBack4Broadcast::ParseMsg";
constexpr const char* kIsMyMessage = "CallBack4Broadcast::IsMyMessage";

// The reference's reading of a broadcast up to its routing: whether it is
// taken, its message id, and the warnings on the way, as (function, message).
struct BroadcastReading {
    bool accepted = false;
    std::int32_t messageId = 0;
    std::vector<std::pair<std::string, std::string>> warnings;
    std::optional<reference::Json> body;
};
BroadcastReading ReadBroadcastPlainly(const std::string& text);

// The request bodies the library built with the reference: empty when it
// sent none. extendedParams null for none; appId as sent (the client id in
// place of an empty one).
std::optional<std::string> SignInBody(int signInType, int loginType, const std::string& appId,
                                      const std::string& scope, const char* extendedParams,
                                      std::uint32_t processId);
// Whether the sign-in logged "clear ex param" for its extendedParams.
bool ClearsExtendedParams(const char* extendedParams);
std::optional<std::string> LogoutBody(const char* param, const std::string& clientId);
std::optional<std::string> AccountCenterBody(const char* exParam, const std::string& clientId,
                                             std::uint32_t processId);
// The account information handed on with an access code.
std::string AccountInfoText(const std::string& exMsg, bool accountPicker, int loginType);

}  // namespace differential

#endif  // NX_TESTS_JSON_DIFFERENTIAL_H
