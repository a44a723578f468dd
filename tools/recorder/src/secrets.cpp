#include "secrets.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

namespace nxrecord {

namespace {

using Json = nlohmann::ordered_json;

// JSON nested deeper than this is not walked: it is shown as kTooDeep, so
// that nothing down there escapes the mask.
constexpr int kMaxDepth = 64;
constexpr const char* kTooDeep = "(nested too deep to be shown)";

// The account's own fields, as the service's answers and broadcasts name them.
const char* const kAccountMembers[] = {"accessCode",  "userId",    "displayName", "nickName", "userName",
                                       "accountName", "loginName", "phoneNumber", "email",    "realName"};

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Dumped(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

bool MaskIn(Json& value, int depth);

// A string that holds JSON text with a secret is masked inside.
bool MaskInText(Json& value, int depth) {
    const std::string& text = value.get_ref<const std::string&>();
    if (text.find('"') == std::string::npos) return false;
    Json inner = Json::parse(text, nullptr, false);
    if (inner.is_discarded() || !MaskIn(inner, depth + 1)) return false;
    value = Dumped(inner);
    return true;
}

// Every value inside a secret member: an array of tokens, say.
void MaskAll(Json& value, int depth) {
    if (depth > kMaxDepth) {
        value = kTooDeep;
    } else if (value.is_structured()) {
        for (Json& item : value) MaskAll(item, depth + 1);
    } else if (!value.is_null()) {
        value = MaskValue(value.is_string() ? value.get<std::string>() : Dumped(value));
    }
}

bool MaskIn(Json& value, int depth) {
    if (depth > kMaxDepth) {
        value = kTooDeep;
        return true;
    }
    bool masked = false;
    if (value.is_array()) {
        for (Json& item : value) masked |= MaskIn(item, depth + 1);
    } else if (value.is_object()) {
        for (auto& [name, member] : value.items()) {
            if (IsSecretMember(name) && !member.is_null()) {
                MaskAll(member, depth + 1);
                masked = true;
            } else {
                masked |= MaskIn(member, depth + 1);
            }
        }
    } else if (value.is_string()) {
        masked = MaskInText(value, depth);
    }
    return masked;
}

}  // namespace

bool IsSecretMember(const std::string& name) {
    if (Lower(name).find("token") != std::string::npos) return true;
    return std::find(std::begin(kAccountMembers), std::end(kAccountMembers), name) !=
           std::end(kAccountMembers);
}

std::string MaskValue(const std::string& value) {
    if (value.size() <= kShownCharacters) return value;
    return value.substr(0, kShownCharacters) + std::string(value.size() - kShownCharacters, '*');
}

std::string MaskSecrets(const std::string& json) {
    try {
        Json value = Json::parse(json, nullptr, false);
        if (value.is_discarded() || !MaskIn(value, 0)) return json;
        return Dumped(value);
    } catch (...) {
        return json;
    }
}

}  // namespace nxrecord
