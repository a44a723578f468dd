#include "request/envelope.h"

#include <array>
#include <charconv>
#include <cstring>
#include <iterator>

#include "base_link/qvscore_base.h"

namespace nx::request {

namespace {

constexpr std::size_t kKindCount = std::size(REQUEST_ROWS);

const std::string kAppId = "1000999";
const std::string kKitSdkVersion = "6.6.0.300";
const std::string kApiLevel = "6";

// A hole's mark in a template: a text no member of the library's own holds,
// since the writer escapes the control byte.
constexpr std::string_view kHoleMark = "\"\\u0001\"";

}  // namespace

std::string BuildHeader(const std::string& apiName) {
    const std::string api = "Account." + apiName;
    return *json::WriteObject({
        {"apiLevel", kApiLevel},
        {"api_name", api},
        {"app_id", kAppId},
        {"kitSdkVersion", kKitSdkVersion},
        {"pkg_name", "com.lumora.account"},
        {"sdk_version", "5.0.4"},
        {"session_id", ""},
        {"srv_name", "Account"},
        {"transaction_id", ""},
        {"version", "4.0"},
    });
}

const std::string& HeaderOf(RequestKind kind) {
    // A local static is initialised once even when threads arrive together, and it lives until the
    // process ends, so returned references stay valid.
    static const std::array<std::string, kKindCount> headers = [] {
        std::array<std::string, kKindCount> texts;
        for (std::size_t index = 0; index < kKindCount; ++index)
            texts[index] = BuildHeader(REQUEST_ROWS[index].apiName);
        return texts;
    }();
    // The kind is the index, so RequestKind values must follow the order of REQUEST_ROWS, starting
    // at 0.
    return headers[static_cast<std::size_t>(kind)];
}

std::optional<std::string> RoutedBody(RequestKind kind, std::initializer_list<json::JsonMember> members,
                                      const json::JsonValue* base) {
    const RequestRow& row = RowOf(kind);
    const json::JsonMember routing[] = {
        {"fromModuleId", std::int64_t{base_link::kSdkModuleId}},
        {"messageId", std::int64_t{row.messageId}},
        {"replyMessageId", std::int64_t{row.replyMessageId}},
        {"toModuleId", std::int64_t{base_link::kAccountModuleId}},
    };
    // Both lists are in order: merged, they are too.
    constexpr std::size_t kMostMembers = 16;
    std::array<json::JsonMember, kMostMembers> all;
    std::size_t count = 0;
    const json::JsonMember* given = members.begin();
    for (const json::JsonMember& route : routing) {
        while (given != members.end() && given->Key() < route.Key()) all[count++] = *given++;
        all[count++] = route;
    }
    while (given != members.end()) all[count++] = *given++;
    std::string body;
    body.reserve(256 + (base != nullptr ? base->Raw().size() : 0));
    if (!json::AppendObject(body, all.data(), all.data() + count, base)) return std::nullopt;
    return body;
}

bool BodyTemplate::Value::Append(std::string& out) const {
    if (isText_) return json::AppendEscaped(out, text_);
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, number_).ptr);
    return true;
}

json::JsonMember BodyTemplate::Hole(std::string_view key) { return {key, "\x01"}; }

BodyTemplate::BodyTemplate(RequestKind kind, std::initializer_list<json::JsonMember> members)
    : text_(*RoutedBody(kind, members)) {
    for (std::size_t at = text_.find(kHoleMark); at != std::string::npos; at = text_.find(kHoleMark, at + 1))
        holes_.push_back(at);
}

std::optional<std::string> BodyTemplate::Fill(std::initializer_list<Value> values) const {
    std::string body;
    body.reserve(text_.size() + 64);
    std::size_t from = 0;
    const Value* value = values.begin();
    for (const std::size_t hole : holes_) {
        body.append(text_, from, hole - from);
        if (value == values.end() || !value->Append(body)) return std::nullopt;
        ++value;
        from = hole + kHoleMark.size();
    }
    body.append(text_, from, std::string::npos);
    return body;
}

ClientId::ClientId() {
    GetClientId(buffer_, kSize);
    size_ = strnlen(buffer_, kSize);
}

std::string ReadClientId() { return std::string(ClientId().Text()); }

}  // namespace nx::request
