#include "secrets.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

namespace nxrecord {

namespace {

using Json = nlohmann::ordered_json;

// Deeper JSON than this is left as it is rather than walked.
constexpr int kMaxDepth = 64;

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

bool MaskIn(Json& value, int depth) {
    if (depth > kMaxDepth) return false;
    bool masked = false;
    if (value.is_array()) {
        for (Json& item : value) masked |= MaskIn(item, depth + 1);
    } else if (value.is_object()) {
        for (auto& [name, member] : value.items()) {
            if (IsSecretMember(name) && !member.is_null() && !member.is_structured()) {
                member = MaskValue(member.is_string() ? member.get<std::string>() : Dumped(member));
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
