// Grisu2 (Loitsch, "Printing Floating-Point Numbers Quickly and Accurately
// with Integers", PLDI 2010): the double and the halfway points to its
// neighbours are scaled by a cached power of ten into a range where the
// integral part of the upper one fits 32 bits, and digits of the upper one
// are generated until what is left of it is smaller than the width of the
// interval; the last digit is then moved down toward the double while that
// stays inside. Everything is integer arithmetic on 64-bit significands.
#include "json/json_double.h"

#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace nx::json {
namespace {

static_assert(std::numeric_limits<double>::is_iec559 && std::numeric_limits<double>::digits == 53,
              "doubles are IEEE 754 binary64");

// f * 2^e, with a 64-bit significand f.
struct Scaled {
    std::uint64_t f;
    int e;
};

// The upper 64 bits of the 128-bit product, rounded half up.
Scaled Multiply(Scaled x, Scaled y) {
    constexpr std::uint64_t kLow = 0xFFFFFFFFu;
    const std::uint64_t xLow = x.f & kLow;
    const std::uint64_t xHigh = x.f >> 32;
    const std::uint64_t yLow = y.f & kLow;
    const std::uint64_t yHigh = y.f >> 32;
    const std::uint64_t lowLow = xLow * yLow;
    const std::uint64_t lowHigh = xLow * yHigh;
    const std::uint64_t highLow = xHigh * yLow;
    const std::uint64_t highHigh = xHigh * yHigh;
    // Bits 32 to 63 of the product, plus half of bit 64 for the rounding.
    const std::uint64_t middle =
        (lowLow >> 32) + (lowHigh & kLow) + (highLow & kLow) + (std::uint64_t{1} << 31);
    return {highHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32), x.e + y.e + 64};
}

// The same number with the significand's top bit set.
Scaled Normalized(Scaled x) {
    while ((x.f >> 63) == 0) {
        x.f <<= 1;
        --x.e;
    }
    return x;
}

// A positive finite double and the points halfway to its neighbours, all
// with the exponent of the upper point, normalized. Every number strictly
// between the two points reads as the double.
struct Neighbourhood {
    Scaled low;
    Scaled value;
    Scaled high;
};

Neighbourhood NeighbourhoodOf(double value) {
    constexpr int kFractionBits = 52;
    constexpr std::uint64_t kHiddenBit = std::uint64_t{1} << kFractionBits;
    constexpr int kExponentBias = 1075;  // 1023, and the fraction's 52 bits
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const std::uint64_t biased = bits >> kFractionBits;
    const std::uint64_t fraction = bits & (kHiddenBit - 1);
    const Scaled exact = biased == 0
                             ? Scaled{fraction, 1 - kExponentBias}
                             : Scaled{fraction | kHiddenBit, static_cast<int>(biased) - kExponentBias};
    const Scaled high = Normalized({2 * exact.f + 1, exact.e - 1});
    // At a power of two the next lower double is half as far away as the
    // next higher one (but not at the smallest normal double, whose lower
    // neighbour is a subnormal as far away).
    const bool nearerBelow = fraction == 0 && biased > 1;
    const Scaled low =
        nearerBelow ? Scaled{4 * exact.f - 1, exact.e - 2} : Scaled{2 * exact.f - 1, exact.e - 1};
    return {{low.f << (low.e - high.e), high.e}, Normalized(exact), high};
}

// The binary exponents that digit generation works with: the scaled upper
// point is below 2^32 in its integral part and keeps 32 bits or more of
// fraction.
constexpr int kMinScaledExponent = -60;

// 10^k as f * 2^e, the significand rounded to nearest, for every eighth k.
struct PowerOfTen {
    std::uint64_t f;
    int e;
    int k;
};
constexpr int kFirstPowerOfTen = -300;
constexpr int kPowerOfTenStep = 8;
constexpr PowerOfTen kPowersOfTen[] = {
    {0xAB70FE17C79AC6CA, -1060, -300}, {0xFF77B1FCBEBCDC4F, -1034, -292}, {0xBE5691EF416BD60C, -1007, -284},
    {0x8DD01FAD907FFC3C, -980, -276},  {0xD3515C2831559A83, -954, -268},  {0x9D71AC8FADA6C9B5, -927, -260},
    {0xEA9C227723EE8BCB, -901, -252},  {0xAECC49914078536D, -874, -244},  {0x823C12795DB6CE57, -847, -236},
    {0xC21094364DFB5637, -821, -228},  {0x9096EA6F3848984F, -794, -220},  {0xD77485CB25823AC7, -768, -212},
    {0xA086CFCD97BF97F4, -741, -204},  {0xEF340A98172AACE5, -715, -196},  {0xB23867FB2A35B28E, -688, -188},
    {0x84C8D4DFD2C63F3B, -661, -180},  {0xC5DD44271AD3CDBA, -635, -172},  {0x936B9FCEBB25C996, -608, -164},
    {0xDBAC6C247D62A584, -582, -156},  {0xA3AB66580D5FDAF6, -555, -148},  {0xF3E2F893DEC3F126, -529, -140},
    {0xB5B5ADA8AAFF80B8, -502, -132},  {0x87625F056C7C4A8B, -475, -124},  {0xC9BCFF6034C13053, -449, -116},
    {0x964E858C91BA2655, -422, -108},  {0xDFF9772470297EBD, -396, -100},  {0xA6DFBD9FB8E5B88F, -369, -92},
    {0xF8A95FCF88747D94, -343, -84},   {0xB94470938FA89BCF, -316, -76},   {0x8A08F0F8BF0F156B, -289, -68},
    {0xCDB02555653131B6, -263, -60},   {0x993FE2C6D07B7FAC, -236, -52},   {0xE45C10C42A2B3B06, -210, -44},
    {0xAA242499697392D3, -183, -36},   {0xFD87B5F28300CA0E, -157, -28},   {0xBCE5086492111AEB, -130, -20},
    {0x8CBCCC096F5088CC, -103, -12},   {0xD1B71758E219652C, -77, -4},     {0x9C40000000000000, -50, 4},
    {0xE8D4A51000000000, -24, 12},     {0xAD78EBC5AC620000, 3, 20},       {0x813F3978F8940984, 30, 28},
    {0xC097CE7BC90715B3, 56, 36},      {0x8F7E32CE7BEA5C70, 83, 44},      {0xD5D238A4ABE98068, 109, 52},
    {0x9F4F2726179A2245, 136, 60},     {0xED63A231D4C4FB27, 162, 68},     {0xB0DE65388CC8ADA8, 189, 76},
    {0x83C7088E1AAB65DB, 216, 84},     {0xC45D1DF942711D9A, 242, 92},     {0x924D692CA61BE758, 269, 100},
    {0xDA01EE641A708DEA, 295, 108},    {0xA26DA3999AEF774A, 322, 116},    {0xF209787BB47D6B85, 348, 124},
    {0xB454E4A179DD1877, 375, 132},    {0x865B86925B9BC5C2, 402, 140},    {0xC83553C5C8965D3D, 428, 148},
    {0x952AB45CFA97A0B3, 455, 156},    {0xDE469FBD99A05FE3, 481, 164},    {0xA59BC234DB398C25, 508, 172},
    {0xF6C69A72A3989F5C, 534, 180},    {0xB7DCBF5354E9BECE, 561, 188},    {0x88FCF317F22241E2, 588, 196},
    {0xCC20CE9BD35C78A5, 614, 204},    {0x98165AF37B2153DF, 641, 212},    {0xE2A0B5DC971F303A, 667, 220},
    {0xA8D9D1535CE3B396, 694, 228},    {0xFB9B7CD9A4A7443C, 720, 236},    {0xBB764C4CA7A44410, 747, 244},
    {0x8BAB8EEFB6409C1A, 774, 252},    {0xD01FEF10A657842C, 800, 260},    {0x9B10A4E5E9913129, 827, 268},
    {0xE7109BFBA19C0C9D, 853, 276},    {0xAC2820D9623BF429, 880, 284},    {0x80444B5E7AA7CF85, 907, 292},
    {0xBF21E44003ACDD2D, 933, 300},    {0x8E679C2F5E44FF8F, 960, 308},    {0xD433179D9C8CB841, 986, 316},
    {0x9E19DB92B4E31BA9, 1013, 324}};

// The power of ten that brings a number of binary exponent e (its
// significand normalized) to an exponent from -60 to -32: the first of the
// table at or above 10^k, k = ceil((-61 - e) * log10(2)), where
// 78913 / 2^18 stands for log10(2).
const PowerOfTen& PowerOfTenFor(int e) {
    const int exponent = kMinScaledExponent - e - 1;
    const int k = (exponent * 78913) / (1 << 18) + (exponent > 0 ? 1 : 0);
    const int index = (k - kFirstPowerOfTen + kPowerOfTenStep - 1) / kPowerOfTenStep;
    assert(index >= 0 && static_cast<std::size_t>(index) < sizeof kPowersOfTen / sizeof kPowersOfTen[0]);
    return kPowersOfTen[index];
}

// The count of decimal digits of n > 0, with power the largest power of ten
// not above it.
int DecimalDigits(std::uint32_t n, std::uint32_t& power) {
    int count = 1;
    power = 1;
    while (count < 10 && n / power >= 10) {
        power *= 10;
        ++count;
    }
    return count;
}

// Moves the last digit down by one step while that brings the digits nearer
// to the double (at distance toValue below the upper point) and keeps them
// inside the interval of the given width. rest is how far the digits are
// below the upper point.
void MoveTowardValue(char* digits, int count, std::uint64_t toValue, std::uint64_t width, std::uint64_t rest,
                     std::uint64_t step) {
    while (rest < toValue && width - rest >= step &&
           (rest + step < toValue || toValue - rest > rest + step - toValue)) {
        --digits[count - 1];
        rest += step;
    }
}

// The digits of a number strictly between low and high, all three scaled
// to one exponent from -60 to -32, as near to value as the digits' last
// place allows; decimalExponent gets the power of ten of the last digit
// added to it. Returns the number of digits, at most 17.
int GenerateDigits(char* digits, int& decimalExponent, Scaled low, Scaled value, Scaled high) {
    const int shift = -high.e;
    const std::uint64_t one = std::uint64_t{1} << shift;
    std::uint64_t width = high.f - low.f;
    std::uint64_t toValue = high.f - value.f;
    std::uint32_t integral = static_cast<std::uint32_t>(high.f >> shift);
    std::uint64_t fraction = high.f & (one - 1);
    int count = 0;
    std::uint32_t power;
    for (int left = DecimalDigits(integral, power); left > 0; power /= 10) {
        digits[count++] = static_cast<char>('0' + integral / power);
        integral %= power;
        --left;
        const std::uint64_t rest = (std::uint64_t{integral} << shift) + fraction;
        if (rest <= width) {
            decimalExponent += left;
            MoveTowardValue(digits, count, toValue, width, rest, std::uint64_t{power} << shift);
            return count;
        }
    }
    // The integral digits are not enough: digits of the fraction follow,
    // the interval growing tenfold with each.
    int fractionDigits = 0;
    do {
        fraction *= 10;
        width *= 10;
        toValue *= 10;
        digits[count++] = static_cast<char>('0' + (fraction >> shift));
        fraction &= one - 1;
        ++fractionDigits;
    } while (fraction > width);
    decimalExponent -= fractionDigits;
    MoveTowardValue(digits, count, toValue, width, fraction, one);
    return count;
}

// The digits of a positive finite double; value = digits * 10^decimalExponent.
int ShortestDigits(char* digits, int& decimalExponent, double value) {
    const Neighbourhood around = NeighbourhoodOf(value);
    const PowerOfTen& power = PowerOfTenFor(around.high.e);
    const Scaled scale{power.f, power.e};
    // The products are off by up to one unit; the bounds shrink by one unit
    // so that every number left between them still reads as the double.
    Scaled low = Multiply(around.low, scale);
    Scaled high = Multiply(around.high, scale);
    ++low.f;
    --high.f;
    decimalExponent = -power.k;
    return GenerateDigits(digits, decimalExponent, low, Multiply(around.value, scale), high);
}

constexpr int kMaxFixedPoint = 15;  // digits before the point in fixed notation
constexpr int kMinFixedPoint = -3;  // the point at most this far left of the first digit, as 0.000d

char* Put(char* out, const char* text, int size) {
    std::memcpy(out, text, static_cast<std::size_t>(size));
    return out + size;
}

char* Zeros(char* out, int count) {
    std::memset(out, '0', static_cast<std::size_t>(count));
    return out + count;
}

char* PutExponent(char* out, int exponent) {
    *out++ = 'e';
    *out++ = exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude >= 100) *out++ = static_cast<char>('0' + magnitude / 100);
    *out++ = static_cast<char>('0' + magnitude / 10 % 10);
    *out++ = static_cast<char>('0' + magnitude % 10);
    return out;
}

// digits * 10^decimalExponent in the writer's form; point is where the
// decimal point falls, counted in digits from the first.
char* Format(char* out, const char* digits, int count, int decimalExponent) {
    const int point = count + decimalExponent;
    if (point >= count && point <= kMaxFixedPoint) {
        out = Zeros(Put(out, digits, count), point - count);
        return Put(out, ".0", 2);
    }
    if (point > 0 && point <= kMaxFixedPoint) {
        out = Put(out, digits, point);
        *out++ = '.';
        return Put(out, digits + point, count - point);
    }
    if (point >= kMinFixedPoint && point <= 0) {
        out = Zeros(Put(out, "0.", 2), -point);
        return Put(out, digits, count);
    }
    *out++ = digits[0];
    if (count > 1) {
        *out++ = '.';
        out = Put(out, digits + 1, count - 1);
    }
    return PutExponent(out, point - 1);
}

}  // namespace

char* WriteJsonDouble(char* out, double value) {
    assert(std::isfinite(value));
    if (std::signbit(value)) {
        *out++ = '-';
        value = -value;
    }
    if (!(value > 0)) return Put(out, "0.0", 3);
    char digits[17];
    int decimalExponent = 0;
    const int count = ShortestDigits(digits, decimalExponent, value);
    return Format(out, digits, count, decimalExponent);
}

}  // namespace nx::json
