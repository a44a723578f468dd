// Access codes as logs and nxaccount-emulator's page show them (nx_testkit.h).
#include <nlohmann/json.hpp>

#include "builders.h"
#include "nx_testkit.h"

namespace nxtestkit {

namespace {

using Json = nlohmann::json;

constexpr std::size_t kShownCodeCharacters = 4;

// Masks every "accessCode" member whatever its type (a number, say, as its
// digits), also inside strings that hold JSON text; true when one was found.
bool MaskIn(Json& value) {
    bool masked = false;
    if (value.is_array()) {
        for (Json& item : value) masked |= MaskIn(item);
    } else if (value.is_object()) {
        for (auto& [name, member] : value.items()) {
            if (name == "accessCode" && !member.is_null()) {
                member =
                    MaskAccessCode(member.is_string() ? member.get<std::string>() : detail::Dumped(member));
                masked = true;
            } else {
                masked |= MaskIn(member);
            }
        }
    } else if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        if (text.find("accessCode") == std::string::npos) return false;
        Json inner = Json::parse(text, nullptr, false);
        if (!inner.is_discarded() && MaskIn(inner)) {
            value = detail::Dumped(inner);
            masked = true;
        }
    }
    return masked;
}

}  // namespace

std::string MaskAccessCode(const std::string& code) {
    if (code.size() <= kShownCodeCharacters) return code;
    return code.substr(0, kShownCodeCharacters) + std::string(code.size() - kShownCodeCharacters, '*');
}

std::string MaskAccessCodes(const std::string& json) {
    if (json.find("accessCode") == std::string::npos) return json;
    Json value = Json::parse(json, nullptr, false);
    if (value.is_discarded() || !MaskIn(value)) return json;
    return detail::Dumped(value);
}

}  // namespace nxtestkit
