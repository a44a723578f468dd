// The public header's result codes and notification types, each list with
// the header's function that names its values: what a scenario's "expect"
// and "waitFor" may name.
#ifndef NX_TESTKIT_HEADER_VALUES_H
#define NX_TESTKIT_HEADER_VALUES_H

#include <optional>
#include <string>

namespace nxtestkit::scenario {

struct NamedValues {
    const int* begin;
    const int* end;
    const char* (*nameOf)(int);
};
extern const NamedValues kResultCodeNames;
extern const NamedValues kNotifyTypeNames;

bool IsNamed(const NamedValues& values, int value);
std::optional<int> ValueNamed(const NamedValues& values, const std::string& name);

}  // namespace nxtestkit::scenario

#endif  // NX_TESTKIT_HEADER_VALUES_H
