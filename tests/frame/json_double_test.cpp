// The writer's doubles: the form of each kind of value, and byte identity
// with the reference (nlohmann's to_chars) over edge cases and random bit
// patterns of every exponent, each reading back as the same double.
#include "json/json_double.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/json_differential.h"

namespace {

using Limits = std::numeric_limits<double>;

std::string Written(double value) {
    char text[nx::json::kMaxJsonDoubleSize];
    return std::string(text, nx::json::WriteJsonDouble(text, value));
}

double FromBits(std::uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The double nearest to a text: from_chars rounds correctly, which not every
// C library's strtod does.
double Read(const std::string& text) {
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Written as the reference writes it, no longer than the most, and read back
// as the same double.
std::string Check(double value) {
    const std::string fault = differential::CompareDouble(value);
    if (!fault.empty()) return fault;
    const std::string text = Written(value);
    if (text.size() > nx::json::kMaxJsonDoubleSize) return "too long: " + text;
    const double back = Read(text);
    if (std::memcmp(&back, &value, sizeof value) != 0) return "reads back otherwise: " + text;
    return {};
}

TEST(JsonDouble, WritesEachKindOfValueInItsForm) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {0.1, "0.1"},
        {-1.5, "-1.5"},
        {100.0, "100.0"},
        {123.456, "123.456"},
        {1e14, "100000000000000.0"},
        {999999999999999.0, "999999999999999.0"},
        {123456789012345.6, "123456789012345.6"},
        {1e15, "1e+15"},
        {1234567890123456.0, "1.234567890123456e+15"},
        {9007199254740993.0, "9.007199254740992e+15"},  // 2^53 + 1 reads as 2^53
        {9007199254740991.0, "9.007199254740991e+15"},
        {1e21, "1e+21"},
        {1e100, "1e+100"},
        {0.0001, "0.0001"},
        {0.00012345, "0.00012345"},
        {0.00001, "1e-05"},
        {1.5e-7, "1.5e-07"},
        {0.30000000000000004, "0.30000000000000004"},
        {Limits::max(), "1.7976931348623157e+308"},
        {-Limits::max(), "-1.7976931348623157e+308"},
        {Limits::min(), "2.2250738585072014e-308"},
        {-Limits::min(), "-2.2250738585072014e-308"},
        {Limits::denorm_min(), "5e-324"},
        {Limits::min() - Limits::denorm_min(), "2.225073858507201e-308"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, Written(c.value)) << c.text;
        EXPECT_EQ("", Check(c.value)) << c.text;
    }
}

TEST(JsonDouble, AgreesWithTheReferenceOnEdgeCases) {
    std::vector<double> values = {0.1,
                                  0.2,
                                  0.3,
                                  1.0 / 3,
                                  2.0 / 3,
                                  5e-324,
                                  1e-323,
                                  1e-322,
                                  4.9406564584124654e-324,
                                  9007199254740991.0,
                                  9007199254740992.0,
                                  9007199254740994.0,
                                  18446744073709551616.0,
                                  9223372036854775808.0,
                                  1e21,
                                  1e22,
                                  1e23,
                                  Limits::max(),
                                  Limits::min(),
                                  Limits::denorm_min(),
                                  Limits::epsilon()};
    // Every power of two and of ten, and the doubles beside each.
    for (int exponent = -1074; exponent <= 1023; ++exponent) values.push_back(std::ldexp(1.0, exponent));
    for (int exponent = -323; exponent <= 308; ++exponent)
        values.push_back(Read("1e" + std::to_string(exponent)));
    // Where the form changes: around 1e15, 1e16, 1e-4 and 1e-5.
    for (double boundary : {1e15, 1e16, 1e-4, 1e-5, 1e-3, 1.0}) values.push_back(boundary);
    const std::size_t plain = values.size();
    for (std::size_t at = 0; at < plain; ++at) {
        double value = values[at];
        for (int step = 0; step < 3; ++step) {
            value = std::nextafter(value, 0.0);
            values.push_back(value);
        }
        value = values[at];
        for (int step = 0; step < 3 && value < Limits::max(); ++step) {
            value = std::nextafter(value, Limits::infinity());
            values.push_back(value);
        }
    }
    // The subnormals' lowest and highest significands, the largest subnormal among them.
    for (std::uint64_t bits = 1; bits < 1024; ++bits) {
        values.push_back(FromBits(bits));
        values.push_back(FromBits((std::uint64_t{1} << 52) - bits));
    }
    for (const double value : values) {
        EXPECT_EQ("", Check(value));
        EXPECT_EQ("", Check(-value));
    }
}

TEST(JsonDouble, AgreesWithTheReferenceOnRandomDoubles) {
    std::mt19937_64 random(20);
    constexpr std::uint64_t kExponentMask = std::uint64_t{0x7FF} << 52;
    std::size_t faults = 0;
    const auto check = [&faults](std::uint64_t bits) {
        const double value = FromBits(bits);
        if (!std::isfinite(value)) return;
        const std::string fault = Check(value);
        if (fault.empty()) return;
        if (++faults <= 10) ADD_FAILURE() << fault;
    };
    // Random bit patterns, then random significands under each exponent.
    for (int count = 0; count < (1 << 20); ++count) check(random());
    for (std::uint64_t exponent = 0; exponent < 0x7FF; ++exponent) {
        for (int count = 0; count < 64; ++count) check((random() & ~kExponentMask) | exponent << 52);
    }
    EXPECT_EQ(0u, faults);
}

}  // namespace
