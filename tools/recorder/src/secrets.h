// What a recording masks unless told to keep it: access codes, tokens and
// the account's own fields, in JSON texts (also in strings that hold JSON
// text, as "exMsg" does), shown as the library's log shows an access code:
// its first four characters, then one '*' for each further byte.
#ifndef NXRECORD_SECRETS_H
#define NXRECORD_SECRETS_H

#include <cstddef>
#include <string>

namespace nxrecord {

// How many leading characters of a masked value are shown.
inline constexpr std::size_t kShownCharacters = 4;

// Whether a member of that name holds a secret.
bool IsSecretMember(const std::string& name);

// "NXAC5D2E" as "NXAC****".
std::string MaskValue(const std::string& value);

// The JSON text with every secret member masked, its members in their order;
// a text without one (or not JSON) comes back byte for byte.
std::string MaskSecrets(const std::string& json);

}  // namespace nxrecord

#endif  // NXRECORD_SECRETS_H
