// The library's JSON reader and writer against the reference, a reading and
// writing on nlohmann/json, on any bytes: accepted or refused alike, the same
// compact form and member values, the same escaping of the bytes as a
// string, the same object written from a base and the library's members, and
// the same text of a double (support/json_differential.h).
//
// Input: any bytes; the first one also chooses where the merge's base ends,
// the first eight are also the bits of a double.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "support/json_differential.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string fault = differential::CompareAll(input);
    double value;
    if (fault.empty() && size >= sizeof value) {
        std::memcpy(&value, data, sizeof value);
        if (std::isfinite(value)) fault = differential::CompareDouble(value);
    }
    if (!fault.empty()) fuzz::Fail("the library's JSON differs from the reference: " + fault);
    return 0;
}
