#include "header_values.h"

#include <algorithm>
#include <iterator>

#include "NxAccountSdk.h"

namespace nxtestkit::scenario {

namespace {

// Every result code and notification type of the public header, from its lists.
#define NX_ROW_VALUE(name, value, text) name,
constexpr int kResultCodes[] = {NXACCOUNT_RESULT_CODES(NX_ROW_VALUE)};
constexpr int kNotifyTypes[] = {NXACCOUNT_NOTIFY_TYPES(NX_ROW_VALUE)};
#undef NX_ROW_VALUE

}  // namespace

const NamedValues kResultCodeNames{std::begin(kResultCodes), std::end(kResultCodes), NxAccountResultName};
const NamedValues kNotifyTypeNames{std::begin(kNotifyTypes), std::end(kNotifyTypes), NxAccountNotifyName};

bool IsNamed(const NamedValues& values, int value) {
    return std::find(values.begin, values.end, value) != values.end;
}

std::optional<int> ValueNamed(const NamedValues& values, const std::string& name) {
    const int* found =
        std::find_if(values.begin, values.end, [&](int value) { return name == values.nameOf(value); });
    return found != values.end ? std::optional<int>(*found) : std::nullopt;
}

}  // namespace nxtestkit::scenario
