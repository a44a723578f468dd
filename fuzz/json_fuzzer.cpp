// The library's JSON reader and writer against the reference, its former
// nlohmann-based reading and writing, on any bytes: accepted or refused alike,
// the same compact form and member values, the same escaping of the bytes as
// a string, and the same object written from a base and the library's
// members (support/json_differential.h).
//
// Input: any bytes; the first one also chooses where the merge's base ends.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "support/json_differential.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string fault = differential::CompareAll(input);
    if (!fault.empty()) fuzz::Fail("the library's JSON differs from the reference: " + fault);
    return 0;
}
