#include "secret_codes.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <random>

namespace nxemulator {

namespace {

using Json = nlohmann::json;

char OfClass(char like, std::mt19937& random) {
    const auto pick = [&random](char first, int count) {
        return static_cast<char>(first + std::uniform_int_distribution<int>(0, count - 1)(random));
    };
    const unsigned char byte = static_cast<unsigned char>(like);
    if (std::isupper(byte)) return pick('A', 26);
    if (std::islower(byte)) return pick('a', 26);
    if (std::isdigit(byte)) return pick('0', 10);
    return like;
}

std::mt19937& Random() {
    thread_local std::mt19937 random{std::random_device{}()};
    return random;
}

// Longest first, so that a secret inside another (a code and the code with
// its process id after it) is replaced as part of the longer one.
using Replacements = std::vector<std::pair<std::string, std::string>>;

std::string Replaced(std::string text, const Replacements& replacements) {
    for (const auto& [secret, code] : replacements) {
        for (std::size_t at = text.find(secret); at != std::string::npos;
             at = text.find(secret, at + code.size())) {
            text.replace(at, secret.size(), code);
        }
    }
    return text;
}

void ReplaceIn(Json& value, const Replacements& replacements) {
    if (value.is_string()) {
        value = Replaced(value.get<std::string>(), replacements);
    } else if (value.is_array()) {
        for (Json& item : value) ReplaceIn(item, replacements);
    } else if (value.is_object()) {
        Json renamed = Json::object();
        for (auto& [name, member] : value.items()) {
            ReplaceIn(member, replacements);
            renamed[Replaced(name, replacements)] = std::move(member);
        }
        value = std::move(renamed);
    }
}

}  // namespace

std::string SameShapeCode(const std::string& secret) {
    const bool varies = std::any_of(secret.begin(), secret.end(),
                                    [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
    std::string code;
    do {
        code.clear();
        for (char like : secret) code += OfClass(like, Random());
    } while (varies && code == secret);
    return code;
}

void ReplaceSecrets(Json& value, const std::vector<std::string>& secrets) {
    Replacements replacements;
    for (const std::string& secret : secrets) {
        if (!secret.empty()) replacements.emplace_back(secret, SameShapeCode(secret));
    }
    std::sort(replacements.begin(), replacements.end(),
              [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    ReplaceIn(value, replacements);
}

}  // namespace nxemulator
