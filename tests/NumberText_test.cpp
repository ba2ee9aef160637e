/*
 * Checks the conversions between numbers and text: rounded display text with grouped digits, the
 * shortest text that reads back exactly, six-digit text, plain integers and the strict reading of
 * whole numbers. Small tables fix the chosen cases, while the floating-point writers are also held
 * to the standard library's own output over very many values. The generators have fixed seeds, so
 * a failure comes back on the next run. The long comparisons count all differences but print only
 * the first ten. The buffer writers are reached through small helpers that turn the filled part of
 * the buffer into a string.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "io/NumberText.h"

namespace vialpolicy {
namespace {

TEST(NumberText, GroupedFixedRoundsAndGroupsDigits) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Rounding works on the double, not on the decimal as typed: 29.15 is stored slightly below
    // that, so one decimal gives 29.1. Commas go into the whole part only, a result that rounds to
    // zero loses its minus sign, and a value that is not finite reads n/a.
    for (const Case& c : {Case{0.0, 2, "0.00"}, Case{7.0, 0, "7"}, Case{999.0, 1, "999.0"}, Case{1000.0, 0, "1,000"},
                          Case{1234.567, 2, "1,234.57"}, Case{-1234567.891, 2, "-1,234,567.89"},
                          Case{123456.0, 1, "123,456.0"}, Case{-0.004, 2, "0.00"}, Case{-0.0, 1, "0.0"},
                          Case{0.125, 1, "0.1"}, Case{29.15, 1, "29.1"}, Case{1e9, 0, "1,000,000,000"},
                          Case{nan, 2, "n/a"}, Case{infinity, 2, "n/a"}}) {
        EXPECT_EQ(groupedFixed(c.value, c.decimals), c.text) << c.value;
    }
}

TEST(NumberText, SignedTextShowsThePlusOnlyAboveZero) {
    EXPECT_EQ(signedGroupedFixed(9.99, 2), "+9.99");
    EXPECT_EQ(signedGroupedFixed(1234.5, 1), "+1,234.5");
    EXPECT_EQ(signedGroupedFixed(-0.13, 2), "-0.13");
    // The sign follows the rounded text, not the value: 0.001 is above zero but shows as 0.00, so
    // it gets no plus.
    EXPECT_EQ(signedGroupedFixed(0.001, 2), "0.00");
    EXPECT_EQ(signedGroupedFixed(-0.001, 2), "0.00");
    EXPECT_EQ(signedGroupedFixed(0.0, 1), "0.0");
}

TEST(NumberText, GroupedIntegers) {
    EXPECT_EQ(groupedInteger(0), "0");
    EXPECT_EQ(groupedInteger(999), "999");
    EXPECT_EQ(groupedInteger(1000), "1,000");
    EXPECT_EQ(groupedInteger(-1234567), "-1,234,567");
    EXPECT_EQ(groupedInteger(2147483647), "2,147,483,647");
}

TEST(NumberText, RoundTripTextIsShortestAndReadsBackExactly) {
    EXPECT_EQ(roundTripText(0.0), "0");
    EXPECT_EQ(roundTripText(0.1), "0.1");
    EXPECT_EQ(roundTripText(100.0), "100");
    EXPECT_EQ(roundTripText(1.0 / 3.0), "0.3333333333333333");
    EXPECT_EQ(roundTripText(-2.5), "-2.5");

    std::mt19937_64 random(20240611);
    std::uniform_real_distribution<double> magnitude(-30.0, 30.0);
    for (int i = 0; i < 2000; ++i) {
        const double value = std::pow(10.0, magnitude(random)) * (i % 2 == 0 ? 1.0 : -1.0);
        const double back = std::strtod(roundTripText(value).c_str(), nullptr);
        // The bytes are compared instead of the values, so even a difference that == ignores, such
        // as the sign of a zero, would fail.
        EXPECT_EQ(std::memcmp(&back, &value, sizeof value), 0) << roundTripText(value);
    }
}

// The C library's way to the shortest text (used where the standard library
// has no floating-point to_chars, as in the WebAssembly build) must give the
// bytes of to_chars: every exponent, the subnormals, powers of two (where the
// neighbours below are nearer than those above), whole numbers beyond 2^53,
// and the switch between fixed and scientific notation.
TEST(NumberText, RoundTripTextByPrintfIsThatOfToChars) {
    const auto toChars = [](double value) {
        char buffer[64];
        // to_chars writes no terminating null, so the string has to end at the pointer it returns.
        return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
    };
    // The shorter notation wins and fixed wins a tie: 0.001 has five characters, as does 1e-03,
    // and stays fixed, while 0.0001 has six against the five of 1e-04. Likewise 10000 stays and
    // 100000 becomes 1e+05. 1e22 is exact in a double and 1e23 is not.
    std::vector<double> values{0.0, -0.0, 1e22, 1e23, 123456789012345680000.0, 5e-324, 0.001, 0.0001, 10000.0,
                               100000.0, 123450000.0, 1234500000.0, 0.0001234, 0.00001234,
                               std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity()};
    // These are all the powers of two a double can hold, from the smallest subnormal to the
    // largest exponent. At e = 1023 the target 2.0 * power is infinity, which serves only as a
    // direction for nextafter.
    for (int e = -1074; e <= 1023; ++e) {
        const double power = std::ldexp(1.0, e);
        values.insert(values.end(), {power, std::nextafter(power, 0.0), std::nextafter(power, 2.0 * power)});
    }
    // The ends overshoot on purpose of coverage: 1e-325 underflows to 0 and 123 * 1e308 overflows
    // to infinity, and both are values the writer must handle.
    for (int e = -325; e <= 308; ++e) {
        const double power = std::pow(10.0, e);
        values.insert(values.end(), {power, std::nextafter(power, 0.0), 1.5 * power, 123.0 * power});
    }
    std::mt19937_64 random(20261214);
    for (int i = 0; i < 200000; ++i) {
        const std::uint64_t bits = random();
        double pattern = 0.0;
        std::memcpy(&pattern, &bits, sizeof pattern);
        // NaN is kept out of the comparison and checked by itself at the end of the test.
        if (!std::isnan(pattern)) {
            values.push_back(pattern);
        }
        values.push_back(static_cast<double>(i) / 1000.0);
        // A 53-bit whole number scaled by a power of two from -100 to 99 uses the full precision
        // of a double at moderate sizes, which the random bit patterns seldom hit.
        values.push_back(std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 200) - 100));
    }
    std::size_t differ = 0;
    for (double value : values) {
        // The count is raised only when the texts differ, because && stops at the first false
        // operand. After ten reports it goes on counting in silence.
        if (roundTripTextByPrintf(value) != toChars(value) && ++differ <= 10) {
            ADD_FAILURE() << std::hexfloat << value << ": " << roundTripTextByPrintf(value) << " instead of "
                          << toChars(value);
        }
    }
    EXPECT_EQ(differ, 0u);
    EXPECT_EQ(roundTripTextByPrintf(std::numeric_limits<double>::quiet_NaN()), "nan");
}

}  // namespace
}  // namespace vialpolicy

namespace vialpolicy {
namespace {

std::string sixDigits(double value) {
    char text[numberTextRoom];
    // The buffer has exactly numberTextRoom characters, so the tests also hold the writer to that
    // limit. The end of the text comes from the returned value; no terminating null is expected.
    return std::string(text, writeSixDigits(text, value));
}

// What the C library's "%g" gives: the yardstick for writeSixDigits.
std::string printfG(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Every rounding boundary of six significant digits and of the switch
// between fixed and scientific notation, with the doubles on either side.
std::vector<double> boundaryValues() {
    std::vector<double> centres{999999.5, 9.999995e-05, 0.0001, 1e+06, 999999.0, 99999.95, 9.999995, 0.999999,
                                0.9999995, 1e-05, 1e-04, 123456.5, 1.234565, 2.5, 0.5, 1e+100, 1e-300,
                                std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                                std::numeric_limits<double>::denorm_min(), 4.9406564584124654e-324 * 3};
    for (int e = -310; e <= 308; ++e) {
        centres.push_back(std::pow(10.0, e));
        centres.push_back(9.999995 * std::pow(10.0, e));
        // With six digits, 9.999995 lies halfway between 9.99999 and 10.0000, where rounding adds
        // a digit, and 9.999985 halfway between 9.99998 and 9.99999, where it does not.
        centres.push_back(9.999985 * std::pow(10.0, e));
    }
    std::vector<double> values;
    for (double c : centres) {
        for (double v : {c, -c}) {
            double below = v;
            double above = v;
            values.push_back(v);
            // The centres are themselves rounded products and can miss the true boundary slightly,
            // so three neighbours are taken on each side. Each centre gives 14 values: itself and
            // six neighbours, for both signs.
            for (int step = 0; step < 3; ++step) {
                below = std::nextafter(below, -std::numeric_limits<double>::infinity());
                above = std::nextafter(above, std::numeric_limits<double>::infinity());
                values.push_back(below);
                values.push_back(above);
            }
        }
    }
    return values;
}

TEST(NumberText, SixDigitsAreThoseOfPrintfG) {
    const double infinity = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> values = boundaryValues();
    for (double special : {0.0, -0.0, infinity, -infinity, nan, -nan}) {
        values.push_back(special);
    }
    // Every bit pattern is a double: uniform patterns cover every exponent
    // and the subnormals; uniform magnitudes cover the numbers a run writes.
    std::mt19937_64 random(20261213);
    std::uniform_real_distribution<double> magnitude(-12.0, 12.0);
    // A pattern below 2^52 has a zero exponent field and so is subnormal; starting at 1 leaves out
    // zero. Uniform patterns alone would give a subnormal only about once in 2048.
    std::uniform_int_distribution<std::uint64_t> subnormal(1, (std::uint64_t{1} << 52) - 1);
    for (int i = 0; i < 300000; ++i) {
        const std::uint64_t bits = random();
        double pattern = 0.0;
        std::memcpy(&pattern, &bits, sizeof pattern);
        values.push_back(pattern);
        values.push_back(std::pow(10.0, magnitude(random)));
        const std::uint64_t small = subnormal(random);
        double tiny = 0.0;
        std::memcpy(&tiny, &small, sizeof tiny);
        values.push_back(tiny);
    }
    std::size_t differ = 0;
    for (double value : values) {
        const std::string expected = printfG(value);
        if (sixDigits(value) != expected && ++differ <= 10) {
            ADD_FAILURE() << std::hexfloat << value << ": " << sixDigits(value) << " instead of " << expected;
        }
    }
    EXPECT_EQ(differ, 0u);

    // The hard ones, written out: where rounding adds a digit and where the
    // notation changes.
    EXPECT_EQ(sixDigits(999999.5), "1e+06");
    EXPECT_EQ(sixDigits(std::nextafter(999999.5, 0.0)), "999999");
    EXPECT_EQ(sixDigits(0.0001), "0.0001");
    EXPECT_EQ(sixDigits(std::nextafter(0.0001, 0.0)), "0.0001");
    EXPECT_EQ(sixDigits(9.999995e-05), "0.0001");  // rounds up to 1.00000e-04: fixed notation
    EXPECT_EQ(sixDigits(-0.0), "-0");
    EXPECT_EQ(sixDigits(infinity), "inf");
}

TEST(NumberText, SixDigitsAreWhatAStreamWrites) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> magnitude(-8.0, 8.0);
    for (int i = 0; i < 20000; ++i) {
        const double value = std::pow(10.0, magnitude(random)) * (i % 2 == 0 ? 1.0 : -1.0);
        // A new stream has precision 6 and no notation set, which is the format of "%g".
        std::ostringstream stream;
        stream << value;
        ASSERT_EQ(sixDigits(value), stream.str()) << std::hexfloat << value;
    }
}

TEST(NumberText, IntegersArePlainDigits) {
    // The smallest value is written as a difference because 2147483648 does not fit an int; its
    // negation would have a wider type, and the list could not be deduced with two types.
    for (std::int32_t value : {0, 7, -7, 10, 2147483647, -2147483647 - 1, 1020}) {
        char text[numberTextRoom];
        EXPECT_EQ(std::string(text, writeInteger(text, value)), std::to_string(value));
    }
}

TEST(NumberText, WholeNumbersAreTheWholeTextWithinTheirType) {
    struct Case {
        const char* text;
        bool read;
        std::int64_t value;
    };
    const Case cases[] = {
        {"0", true, 0},    {"12", true, 12},   {"007", true, 7},   {"-3", true, -3},
        {"2147483647", true, 2147483647},      {"2147483648", false, 0},
        {"-2147483648", true, -2147483647 - 1}, {"-2147483649", false, 0},
        {"", false, 0},    {" 1", false, 0},   {"1 ", false, 0},   {"+1", true, 1},
        {"+", false, 0},   {"++1", false, 0},  {"+-1", false, 0},  {"-+1", false, 0},
        {"1.0", false, 0}, {"1e3", false, 0},  {"0x10", false, 0}, {"-", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // 99 is not the value of any accepted case, so it reveals a refused text that still
        // changed the result.
        std::int32_t value = 99;
        EXPECT_EQ(readWholeNumber(c.text, value), c.read);
        EXPECT_EQ(value, c.read ? c.value : 99);  // unchanged when refused
    }
    std::uint64_t unsignedValue = 5;
    // An unsigned target refuses a minus sign instead of wrapping round, and its largest value,
    // 2^64 - 1, is still read.
    EXPECT_FALSE(readWholeNumber("-1", unsignedValue));
    EXPECT_TRUE(readWholeNumber("18446744073709551615", unsignedValue));
    EXPECT_EQ(unsignedValue, 18446744073709551615u);
}

}  // namespace
}  // namespace vialpolicy
