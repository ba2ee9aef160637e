// Reading the numeric arguments: the longest leading piece of the text that
// forms a number counts, the rest is ignored, a text without a number reads
// as zero, and the result does not depend on the user's language settings.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "run/ArgumentConversion.h"
#include "support/CommaLocale.h"

namespace vialpolicy {
namespace {

constexpr std::int32_t int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t int32Min = std::numeric_limits<std::int32_t>::min();
constexpr double infinity = std::numeric_limits<double>::infinity();

struct IntegerCase {
    const char* text;
    std::int32_t value;
};

const IntegerCase integerCases[] = {
    {"12abc", 12},
    {"2.5", 2},
    {" 7", 7},
    {"\t\n\v\f\r 7", 7},
    {"007", 7},
    {"12 34", 12},
    {"+5", 5},
    {"-5", -5},
    {"  -12x", -12},
    {"1e2", 1},
    {"0x1A", 0},
    {"", 0},
    {"abc", 0},
    {"-", 0},
    {"+", 0},
    {"+-3", 0},
    {"- 3", 0},
    {"x7", 0},
    {"2147483647", 2147483647},
    {"2147483648", int32Max},
    {"4294967295", int32Max},  // would wrap to -1 in 32 bits
    {"4294967296", int32Max},  // would wrap to 0
    {"99999999999999999999999999", int32Max},
    {"-2147483648", int32Min},
    {"-2147483649", int32Min},
    {"-4294967296", int32Min},
    {"-99999999999999999999999999", int32Min},
    {"00000000000000000000000000042", 42},
};

struct RealCase {
    const char* text;
    double value;
};

const RealCase realCases[] = {
    {"1e2", 100.0},
    {"7.5x", 7.5},
    {"2.5", 2.5},
    {" 7", 7.0},
    {" \t-3.25", -3.25},
    {"+0.5", 0.5},
    {".5", 0.5},
    {"5.", 5.0},
    {"5.e1", 50.0},
    {".5e1", 5.0},
    {"-.5", -0.5},
    {"0.1", 0.1},
    {"1E3", 1000.0},
    {"2.5e-1", 0.25},
    {"1e+2x", 100.0},
    {"3e2.5", 300.0},
    {"1,5", 1.0},  // the comma is never a decimal point
    // An exponent letter without digits after it is not part of the number.
    {"1e", 1.0},
    {"1e+", 1.0},
    {"1e-", 1.0},
    {"2.5E+x", 2.5},
    // Texts that do not begin with a number.
    {"", 0.0},
    {"abc", 0.0},
    {".", 0.0},
    {"-", 0.0},
    {"+.", 0.0},
    {"e5", 0.0},
    {"-e5", 0.0},
    {"inf", 0.0},
    {"-inf", 0.0},
    {"infinity", 0.0},
    {"nan", 0.0},
    {"NAN(1)", 0.0},
    // Hexadecimal is not read: the number is the "0" before the "x".
    {"0x1A", 0.0},
    {"0x1p3", 0.0},
    // Many digits are rounded once, correctly.
    {"123456789012345678901234567890", 123456789012345678901234567890.0},
    {"100000000000000000000000000000000000000000e-40", 10.0},
    {"0.30000000000000000000000000000000000001", 0.3},
    // The largest finite value, and past it an infinity of either sign.
    {"1.7976931348623157e308", std::numeric_limits<double>::max()},
    {"1.8e308", infinity},
    {"1e999", infinity},
    {"-1e999", -infinity},
    // Too small for a normal number: the nearest subnormal, or zero.
    {"4.9406564584124654e-324", std::numeric_limits<double>::denorm_min()},
    {"1e-320", 2024 * std::numeric_limits<double>::denorm_min()},  // 1e-320 / 2^-1074 = 2024.02
    {"1e-999", 0.0},
    {"-1e-999", -0.0},
    {"-0", -0.0},
};

void expectConversions() {
    for (const IntegerCase& c : integerCases) {
        EXPECT_EQ(convertInteger(c.text), c.value) << "text \"" << c.text << '"';
    }
    for (const RealCase& c : realCases) {
        const double value = convertReal(c.text);
        // Bit for bit, so that the sign of a zero counts too.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(c.value))
            << "text \"" << c.text << "\" read as " << value << ", expected " << c.value;
    }
}

TEST(ArgumentConversion, ReadsTheLeadingNumberOfEachText) { expectConversions(); }

TEST(ArgumentConversion, DecimalPointIsAFullStopUnderACommaLocale) {
    testing::CommaLocale comma;
    if (comma.name().empty()) {
        GTEST_SKIP() << comma.problem();
    }
    testing::ScopedCLocale scoped(comma.name());
    ASSERT_TRUE(scoped.active()) << comma.name();
    // The locale is really in force: the C library now reads a comma.
    ASSERT_EQ(std::strtod("2,5", nullptr), 2.5);
    expectConversions();
}

}  // namespace
}  // namespace vialpolicy
