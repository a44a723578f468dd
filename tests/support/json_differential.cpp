/*
 * Runs the same input through the library's JSON code and through a counterpart on nlohmann/json,
 * and describes the first difference. The Compare functions return at the first fault, so later
 * checks rely on what earlier ones established; CompareAll chains three of them. The second half
 * makes no library calls: it works out from the reference alone how a broadcast is judged and what
 * request bodies and account information look like, giving tests the values to expect. No state is
 * kept between calls.
 */
#include "support/json_differential.h"

#include <cstdio>

#include "json/json_double.h"
#include "json/json_read.h"
#include "json/json_write.h"

namespace differential {
namespace {

using reference::Json;

// 6684672 is 0x660000, the module id that ReadBroadcastPlainly accepts beside 0; 6684673 is its
// direct neighbour, which must not compare equal to it.
constexpr std::int32_t kComparedNumbers[] = {0, 1, 6684672, 6684673, -1};

std::string Show(std::string_view text) {
    std::string shown;
    for (const unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F) {
            shown += static_cast<char>(c);
        } else {
            // Two digits per byte, high half first: a line feed, 0x0A, shows as \x0a. This keeps
            // control and non-ASCII bytes visible in a failure message.
            static constexpr char kHex[] = "0123456789abcdef";
            shown += "\\x";
            shown += kHex[c >> 4];
            shown += kHex[c & 15];
        }
    }
    return shown;
}

std::string Differs(const std::string& what, const std::string& library, const std::string& expected) {
    return what + ": library " + Show(library) + ", reference " + Show(expected);
}

std::string Optional(const std::optional<std::int32_t>& value) {
    return value ? std::to_string(*value) : std::string("none");
}

// A member by its whole name, which may hold a zero byte.
const Json* ReferenceMember(const Json& object, const std::string& name) {
    const auto member = object.find(name);
    return member == object.end() ? nullptr : &*member;
}

// Absent on both sides counts as agreement. The compact forms are compared first, then type,
// content and number readings, which could still differ although the compact text is the same.
std::string CompareMember(const std::string& name, const nx::json::JsonValue* mine, const Json* theirs) {
    if ((mine == nullptr) != (theirs == nullptr)) return "member " + name + " found by one only";
    if (mine == nullptr) return {};
    const std::string compact = nx::json::DumpParsed(*mine);
    const std::string expected = reference::DumpParsed(*theirs);
    if (compact != expected) return Differs("member " + name, compact, expected);
    if (mine->IsInteger() != theirs->is_number_integer()) return "member " + name + ": integer or not";
    if (mine->IsString() != theirs->is_string()) return "member " + name + ": string or not";
    // get_ref throws on a value of another type; the line above has already made sure that the
    // reference holds a string too.
    if (mine->IsString() && nx::json::TextOf(*mine) != theirs->get_ref<const std::string&>()) {
        return Differs("member " + name + " content", nx::json::TextOf(*mine), theirs->get<std::string>());
    }
    for (const bool allowBool : {false, true}) {
        const std::optional<std::int32_t> a = nx::json::ReadInt32(*mine, allowBool);
        const std::optional<std::int32_t> b = reference::ReadInt32(*theirs, allowBool);
        if (a != b) return Differs("member " + name + " as 32 bits", Optional(a), Optional(b));
    }
    for (const std::int32_t number : kComparedNumbers) {
        // nlohmann compares numbers by value across its number types, so 1.0 equals 1 there and
        // NumberEquals has to agree.
        if (nx::json::NumberEquals(*mine, number) != (*theirs == Json(number))) {
            return "member " + name + ": equality with " + std::to_string(number);
        }
    }
    return {};
}

// The text's members as a recording check keeps them, read as the members of
// a broadcast's body: each one's compact form, taken as it is written when
// the check found it compact, is the reference's.
std::string CompareRecordedMembers(std::string_view text, const Json& theirs) {
    // The text {"a":1} becomes {"body":{"a":1}}, so that its members are recorded as those of a
    // body.
    const std::string message = "{\"body\":" + std::string(text) + "}";
    nx::json::RecordedRoot recorded("header", "body");
    // One level deeper than the text: a text nested to the limit is refused.
    if (!nx::json::ParseJson(message, recorded)) return {};
    // Index 1 is the body, the second name given to recorded; the message has no header member.
    const nx::json::JsonObject& members = recorded.objects[1];
    for (std::size_t index = 0; index < members.Size(); ++index) {
        const nx::json::JsonObject::Member& member = members[index];
        const std::string name = nx::json::KeyText(member);
        const Json* expected = ReferenceMember(theirs, name);
        if (expected == nullptr) return "recorded member " + name + " unknown to the reference";
        // Of a name given twice, the reference keeps the last.
        if (members.FindEntry(name) != &member) continue;
        const std::string compact = nx::json::DumpParsed(member);
        if (compact != reference::DumpParsed(*expected))
            return Differs("recorded member " + name, compact, reference::DumpParsed(*expected));
    }
    return {};
}

}  // namespace

std::string CompareReading(std::string_view text) {
    const std::optional<nx::json::JsonValue> mine = nx::json::ParseJson(text);
    const std::optional<Json> theirs = reference::ParseJson(text);
    if (mine.has_value() != theirs.has_value()) {
        return std::string(mine ? "accepted" : "refused") + " by the library only: " + Show(text);
    }
    // Here both sides gave the same verdict, so this is a text that both refuse, which counts as
    // agreement.
    if (!mine) return {};
    const std::string compact = nx::json::DumpParsed(*mine);
    const std::string expected = reference::DumpParsed(*theirs);
    if (compact != expected) return Differs("compact form", compact, expected);
    if (!theirs->is_object()) return {};
    if (std::string fault = CompareRecordedMembers(text, *theirs); !fault.empty()) return fault;
    const nx::json::JsonObject members(*mine);
    // A name given twice may count twice in the library's list but counts once in the reference,
    // so only a smaller count is a fault. Surplus entries are checked by name in the loop below.
    if (members.Size() < theirs->size()) return "fewer members than the reference";
    for (std::size_t index = 0; index < members.Size(); ++index) {
        const std::string name = nx::json::KeyText(members[index]);
        const std::string fault =
            CompareMember(name, nx::json::FindMember(members, name), ReferenceMember(*theirs, name));
        if (!fault.empty()) return fault;
        // Searching the value directly must end at the same raw text as searching the collected
        // members: for {"a":1,"a":2} both have to give 2. The pointer from the second search is
        // not null, because the name was taken from members itself.
        const std::optional<nx::json::JsonValue> scanned = nx::json::FindMember(*mine, name);
        if (!scanned || scanned->Raw() != nx::json::FindMember(members, name)->Raw())
            return "member " + name + ": found apart";
    }
    return {};
}

std::string CompareEscaping(std::string_view bytes) {
    std::string mine;
    const bool written = nx::json::AppendEscaped(mine, bytes);
    const std::optional<std::string> theirs = reference::DumpJson(Json(std::string(bytes)));
    if (written != theirs.has_value()) return "escaping refused by one only: " + Show(bytes);
    if (written && mine != *theirs) return Differs("escaped", mine, *theirs);
    return {};
}

std::string CompareMerge(std::string_view base, std::string_view text) {
    const std::optional<nx::json::JsonValue> mine = nx::json::ParseJson(base);
    const std::optional<Json> theirs = reference::ParseJson(base);
    if (mine.has_value() != theirs.has_value()) return "base read differently: " + Show(base);
    // A base that is an array, a number or a string, or that both sides refused, adds no members;
    // the object is then expected to hold the three fixed ones alone. With base {"m":1,"x":2} the
    // result keeps x as 2, while m becomes 7.
    const bool merges = theirs && (theirs->is_object() || theirs->is_null());
    Json expected = merges && theirs->is_object() ? *theirs : Json::object();
    expected["api"] = std::string(text);
    expected["m"] = 7;
    expected["zz"] = nullptr;
    // This variable hides the namespace of the same name, yet reference:: still compiles, because
    // a name before :: is looked up among namespaces and types only.
    const std::optional<std::string> reference = reference::DumpJson(expected);
    // The null pointer for zz must come out as JSON null, not as a missing member. Dereferencing
    // mine is valid whenever merges is true, since both sides then accepted the base.
    const std::optional<std::string> written = nx::json::WriteObject(
        {{"api", text}, {"m", std::int64_t{7}}, {"zz", static_cast<const nx::json::JsonValue*>(nullptr)}},
        merges ? &*mine : nullptr);
    if (written.has_value() != reference.has_value()) return "merge refused by one only: " + Show(text);
    if (written && *written != *reference) return Differs("merged", *written, *reference);
    return {};
}

std::string CompareDouble(double value) {
    char mine[nx::json::kMaxJsonDoubleSize];
    const std::string written(mine, nx::json::WriteJsonDouble(mine, value));
    char theirs[64];
    // to_chars writes no terminating zero and returns the end of its output, so the string is
    // built from the two pointers.
    const std::string expected(theirs, nlohmann::detail::to_chars(theirs, theirs + sizeof theirs, value));
    if (written == expected) return {};
    char exact[32];
    // Hexadecimal notation names the double exactly, so a failing value can be reproduced. The
    // longest form, such as -0x1.fffffffffffffp+1023, takes 24 characters and fits.
    std::snprintf(exact, sizeof exact, "%a", value);
    return Differs(std::string("double ") + exact, written, expected);
}

Reading ReadByLibrary(std::string_view text) {
    Reading reading;
    if (const std::optional<nx::json::JsonValue> value = nx::json::ParseJson(text)) {
        reading.compact = nx::json::DumpParsed(*value);
        reading.int32 = nx::json::ReadInt32(*value, false);
        reading.int32OrBool = nx::json::ReadInt32(*value, true);
    }
    return reading;
}

// Fills the same fields from the same calls as ReadByLibrary, so the two results can be compared
// field by field.
Reading ReadByReference(std::string_view text) {
    Reading reading;
    if (const std::optional<Json> value = reference::ParseJson(text)) {
        reading.compact = reference::DumpParsed(*value);
        reading.int32 = reference::ReadInt32(*value, false);
        reading.int32OrBool = reference::ReadInt32(*value, true);
    }
    return reading;
}

std::string CompareAll(std::string_view input) {
    std::string fault = CompareReading(input);
    if (fault.empty()) fault = CompareEscaping(input);
    if (fault.empty() && !input.empty()) {
        // The remainder is below the size, so 1 + split is at most the size and neither substr can
        // throw. With five bytes, the first being 7, split is 2: bytes 1 and 2 are the base, bytes
        // 3 and 4 the text.
        const std::size_t split = static_cast<unsigned char>(input[0]) % input.size();
        fault = CompareMerge(input.substr(1, split), input.substr(1 + split));
    }
    return fault;
}

namespace {

// A header or body member as a value: an object as it is, a string by its
// JSON content.
std::optional<Json> PartValue(const Json& member) {
    if (member.is_object()) return member;
    // The string's content may be any JSON value, not just an object; only a text that fails to
    // parse yields nothing.
    if (member.is_string()) return reference::ParseJson(member.get_ref<const std::string&>());
    return std::nullopt;
}

}  // namespace

// The order of the checks decides which warning is reported: header and action come before the
// body, so a message for someone else is turned away without its body being looked at.
BroadcastReading ReadBroadcastPlainly(const std::string& text) {
    BroadcastReading reading;
    const auto reject = [&reading](const char* function, const char* message, bool notMine) {
        reading.warnings.emplace_back(function, message);
        // A refusal within the header is reported twice, once by the check itself and once by its
        // caller; faults in the message or body give a single warning.
        if (notMine) reading.warnings.emplace_back(kParseMsg, "is not my msg");
        return reading;
    };
    const std::optional<Json> message = reference::ParseJson(text);
    if (!message) return reject(kParseMsg, "Error: broadcastMsg is not json!", false);
    const Json* headerMember = reference::FindMember(*message, "header");
    if (headerMember == nullptr)
        return reject(kIsMyMessage, "Error: Can't find header in broadcastMsg.", true);
    const std::optional<Json> header = PartValue(*headerMember);
    if (!header) return reject(kIsMyMessage, "Error: Can't parse header in broadcastMsg.", true);
    const Json* action = reference::FindMember(*header, "action");
    if (action == nullptr) return reject(kIsMyMessage, "Error: Can't find action in broadcastMsg.", true);
    if (!action->is_string()) return reject(kIsMyMessage, "Error: Can't parse action in broadcastMsg.", true);
    if (*action != kOurAction) return reject(kIsMyMessage, "This message is not mine.", true);
    const Json* bodyMember = reference::FindMember(*message, "body");
    if (bodyMember == nullptr) return reject(kParseMsg, "Error: Can't find body in broadcastMsg.", false);
    const std::optional<Json> body = PartValue(*bodyMember);
    if (!body) return reject(kParseMsg, "Error: Can't parse body in broadcastMsg.", false);
    // Stored before the message id is checked, so a broadcast rejected for its id still carries
    // its body in the result.
    reading.body = *body;
    if (const Json* toModule = reference::FindMember(*body, "toModuleId")) {
        // Another module id only adds a warning; reading goes on and the broadcast can still be
        // accepted.
        if (*toModule != Json(0x660000) && *toModule != Json(0)) {
            reading.warnings.emplace_back(kParseMsg,
                                          "msg is not for me, toModuleId is " +
                                              reference::LoggedValue(reference::DumpParsed(*toModule)));
        }
    }
    const Json* id = reference::FindMember(*body, "messageId");
    // Booleans are allowed as ids here; a missing member and one that does not read as 32 bits end
    // in the same warning.
    const std::optional<std::int32_t> number = id ? reference::ReadInt32(*id, true) : std::nullopt;
    if (!number) return reject(kParseMsg, "Error: Can't find messageId in broadcastMsg.", false);
    reading.accepted = true;
    reading.messageId = *number;
    return reading;
}

namespace {

// Requests leave from 0x660000, the same module id that ReadBroadcastPlainly accepts as the
// receiver of a broadcast.
void SetRouting(Json& body, int messageId, int replyMessageId) {
    body["toModuleId"] = 0x80000;
    body["fromModuleId"] = 0x660000;
    body["messageId"] = messageId;
    body["replyMessageId"] = replyMessageId;
}

// extendedParams' object (null counting as an empty one), or nothing.
std::optional<Json> ExtendedMembers(const char* extendedParams) {
    // Null, an empty text, unparsable text and values such as [1] or 5 all give nothing, whereas
    // the text null gives an empty object. ClearsExtendedParams depends on that distinction.
    if (extendedParams == nullptr || *extendedParams == '\0') return std::nullopt;
    std::optional<Json> value = reference::ParseJson(extendedParams);
    if (!value || !(value->is_object() || value->is_null())) return std::nullopt;
    if (value->is_null()) return Json::object();
    return value;
}

}  // namespace

// True for a null pointer and an empty text as well, but false for the text null.
bool ClearsExtendedParams(const char* extendedParams) { return !ExtendedMembers(extendedParams); }

std::optional<std::string> SignInBody(int signInType, int loginType, const std::string& appId,
                                      const std::string& scope, const char* extendedParams,
                                      std::uint32_t processId) {
    // The caller's members go in first and the fixed ones are assigned over them:
    // {"appId":"x","k":1} keeps k, but its appId gives way to the argument.
    Json body = ExtendedMembers(extendedParams).value_or(Json::object());
    body["api"] = "GetAccessCode";
    body["sdkProcessId"] = processId;
    body["appId"] = appId;
    body["scope"] = scope;
    SetRouting(body, 0x8002a, 0x660001);
    body["accountSignInType"] = signInType;
    body["accountLoginType"] = loginType;
    return reference::DumpJson(body);
}

std::optional<std::string> LogoutBody(const char* param, const std::string& clientId) {
    const std::optional<Json> value = param ? reference::ParseJson(param) : std::nullopt;
    if (!value || !(value->is_object() || value->is_null())) return std::nullopt;
    // A member that param lacks is still sent, as JSON null, so the body has the same set of
    // members each time.
    const auto memberOrNull = [&value](const char* name) {
        const Json* member = reference::FindMember(*value, name);
        return member == nullptr ? Json() : *member;
    };
    Json body = Json::object();
    SetRouting(body, 0x80052, 0x660011);
    // Only an absent member or the string "false" selects the client id. The boolean false is a
    // different JSON value from that string, so it takes appID from param, as any other value
    // does.
    const Json* useDebugAppId = reference::FindMember(*value, "useDebugAppID");
    body["appID"] =
        useDebugAppId != nullptr && *useDebugAppId != Json("false") ? memberOrNull("appID") : Json(clientId);
    body["name"] = memberOrNull("name");
    body["description"] = memberOrNull("description");
    return reference::DumpJson(body);
}

std::optional<std::string> AccountCenterBody(const char* exParam, const std::string& clientId,
                                             std::uint32_t processId) {
    Json body = Json::object();
    SetRouting(body, 0x80032, 0x660008);
    body["sdkProcessId"] = processId;
    body["appId"] = clientId;
    // Parsing serves only as a test: the member holds the original text as a JSON string, not the
    // parsed value. A text that does not parse is left out and the body is still built.
    if (exParam != nullptr && *exParam != '\0' && reference::ParseJson(exParam)) body["exParam"] = exParam;
    return reference::DumpJson(body);
}

std::string AccountInfoText(const std::string& exMsg, bool accountPicker, int loginType) {
    // Stays JSON null when exMsg is empty or does not parse, so without the account picker the
    // result is the text null.
    Json info = nullptr;
    if (!exMsg.empty()) {
        if (std::optional<Json> parsed = reference::ParseJson(exMsg)) info = std::move(*parsed);
    }
    if (accountPicker) {
        // A member can be set only on an object, so any other value is dropped: [1] with login
        // type 2 becomes {"accountAttr":"1"}.
        if (!info.is_object()) info = Json::object();
        info["accountAttr"] = loginType == 2 ? "1" : "0";
    }
    return reference::DumpParsed(info);
}

}  // namespace differential
