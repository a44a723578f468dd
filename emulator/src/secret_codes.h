// Secrets of the service in a text that leaves the emulator, replaced by
// generated codes of the same shape.
#ifndef NX_EMULATOR_SECRET_CODES_H
#define NX_EMULATOR_SECRET_CODES_H

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace nxemulator {

// A fresh code as long as the secret, each letter or digit replaced by a
// random one of its class (upper case, lower case, digit), other characters
// kept; never the secret itself when it has a letter or a digit.
std::string SameShapeCode(const std::string& secret);

// Every occurrence of each secret in the value's strings and member names,
// also inside longer texts, replaced: the same secret by the same code.
void ReplaceSecrets(nlohmann::json& value, const std::vector<std::string>& secrets);

}  // namespace nxemulator

#endif  // NX_EMULATOR_SECRET_CODES_H
