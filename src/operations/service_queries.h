// Questions put to the account service: its OAuth domain, and whether it
// supports accounts of a country.
#ifndef NX_OPERATIONS_SERVICE_QUERIES_H
#define NX_OPERATIONS_SERVICE_QUERIES_H

#include <string_view>

namespace nx::operations {

// The form of a country code: this ECMAScript regular expression, matched
// against the whole text. IsCountryCode carries it out byte by byte.
inline constexpr char COUNTRY_CODE_PATTERN[] = "^([a-zA-Z]{2,3})$";

// True when the text matches COUNTRY_CODE_PATTERN: two or three bytes, each
// an ASCII letter of either case. Bytes above 127 are never letters.
bool IsCountryCode(std::string_view text);

}  // namespace nx::operations

#endif  // NX_OPERATIONS_SERVICE_QUERIES_H
