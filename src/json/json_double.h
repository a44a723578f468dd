// A double as the JSON writer writes it: the few decimal digits that the
// Grisu2 method finds, which read back as the same double (they are the
// shortest such digits for nearly every double, never more than 17), in this
// form, with d the digits and n the number of them before the decimal point:
// - 1 <= n <= 15 and no digit behind the point: d, zeros to the point, ".0"
//   (100.0, 1e14 as 100000000000000.0);
// - 1 <= n <= 15: d with the point inside (1.5, 123.456);
// - -4 < n <= 0: "0.", -n zeros, d (0.1, 0.0001);
// - else d1[.d2...]e+XX or e-XX, the exponent of two or three digits
//   (1e+15, 1e-05, 1.7976931348623157e+308, 5e-324).
// A negative value, -0.0 among them, begins with '-'; zero is 0.0.
#ifndef NX_JSON_DOUBLE_H
#define NX_JSON_DOUBLE_H

#include <cstddef>

namespace nx::json {

// The most bytes a double takes, as -2.2250738585072014e-308 does.
constexpr std::size_t kMaxJsonDoubleSize = 24;

// Writes the finite value at out, which has room for kMaxJsonDoubleSize
// bytes, and returns the end of what it wrote.
char* WriteJsonDouble(char* out, double value);

}  // namespace nx::json

#endif  // NX_JSON_DOUBLE_H
