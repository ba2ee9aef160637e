#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

#include "results/NumberText.h"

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
        EXPECT_EQ(std::memcmp(&back, &value, sizeof value), 0) << roundTripText(value);
    }
}

}  // namespace
}  // namespace vialpolicy
