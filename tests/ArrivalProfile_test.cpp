// The expected demand of each session and the chance that one slot holds a
// patient, and the integer power every power of the model goes through.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "model/ArrivalProfile.h"
#include "model/IntegerPower.h"

namespace vialpolicy {
namespace {

struct ProfileCase {
    const char* what;
    std::int32_t T;
    double L;
    std::int32_t N;
    std::int32_t M;
    double w;
    double r;
    double baseRate;
    // Entries t = 1..T of each array.
    std::vector<double> arrivalRate;
    std::vector<double> openingSlotProb;
    std::vector<double> slotProb;
};

// Every value here is exact in binary (7 / 3 is the one division of its
// case), so the comparisons are exact.
const ProfileCase profileCases[] = {
    {"one session takes the whole demand", 1, 3.0, 4, 1, 1.0, 1.0, 3.0, {3.0}, {0.75}, {0.75}},
    {"even demand, no opening slot", 4, 10.0, 5, 0, 1.0, 1.0, 2.5,
     {2.5, 2.5, 2.5, 2.5}, {0.5, 0.5, 0.5, 0.5}, {0.5, 0.5, 0.5, 0.5}},
    {"even demand, some opening slots", 4, 10.0, 5, 2, 1.0, 1.0, 2.5,
     {2.5, 2.5, 2.5, 2.5}, {0.5, 0.5, 0.5, 0.5}, {0.5, 0.5, 0.5, 0.5}},
    {"even demand, all slots opening", 4, 10.0, 5, 5, 1.0, 1.0, 2.5,
     {2.5, 2.5, 2.5, 2.5}, {0.5, 0.5, 0.5, 0.5}, {0.5, 0.5, 0.5, 0.5}},
    {"no demand", 3, 0.0, 4, 2, 1.0, 1.0, 0.0, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}},
    // s = 4 + 2 * (2 - 1) = 6: two opening slots of 1.0 and two later slots
    // of 0.5 hold the session's 3 patients.
    {"opening slots twice as likely", 1, 3.0, 4, 2, 2.0, 1.0, 3.0, {3.0}, {1.0}, {0.5}},
    // Halving from the first session of the horizon (t = 3) to the last:
    // 4 + 2 + 1 = 7.
    {"demand halving each session", 3, 7.0, 4, 1, 1.0, 0.5, 7.0 / 3.0,
     {1.0, 2.0, 4.0}, {0.25, 0.5, 1.0}, {0.25, 0.5, 1.0}},
    // Doubling: 1 + 2 + 4 = 7 again, now growing towards the last session.
    {"demand doubling each session", 3, 7.0, 8, 0, 1.0, 2.0, 7.0 / 3.0,
     {4.0, 2.0, 1.0}, {0.5, 0.25, 0.125}, {0.5, 0.25, 0.125}},
    // Both constants at once: rates 2 then 1 (sum 3); s = 3 + 1 * (2 - 1) = 4.
    {"weight and ratio together", 2, 3.0, 3, 1, 2.0, 0.5, 1.5, {1.0, 2.0}, {0.5, 1.0}, {0.25, 0.5}},
};

TEST(ArrivalProfile, DemandAndSlotProbabilities) {
    for (const ProfileCase& c : profileCases) {
        SCOPED_TRACE(c.what);
        ModelParameters params;
        params.Nses = c.T;
        params.TDem = c.L;
        params.Timeslot = c.N;
        params.hhat = c.M;
        params.openingSlotWeight = c.w;
        params.rateRatio = c.r;
        ArrivalProfile profile;
        allocateArrivalProfile(profile, params);
        ASSERT_EQ(profile.arrivalRate.size(), static_cast<std::size_t>(c.T) + 1);
        ASSERT_EQ(profile.openingSlotProb.size(), static_cast<std::size_t>(c.T) + 1);
        ASSERT_EQ(profile.slotProb.size(), static_cast<std::size_t>(c.T) + 1);
        // Entry 0, the time after the horizon, is neither set nor needed.
        profile.arrivalRate[0] = -1.0;
        profile.openingSlotProb[0] = -1.0;
        profile.slotProb[0] = -1.0;

        computeArrivalProfile(profile, params);

        EXPECT_EQ(profile.baseRate, c.baseRate);
        for (std::int32_t t = 1; t <= c.T; ++t) {
            SCOPED_TRACE(::testing::Message() << "t = " << t);
            EXPECT_EQ(profile.arrivalRate[t], c.arrivalRate[t - 1]);
            EXPECT_EQ(profile.openingSlotProb[t], c.openingSlotProb[t - 1]);
            EXPECT_EQ(profile.slotProb[t], c.slotProb[t - 1]);
        }
        EXPECT_EQ(profile.arrivalRate[0], -1.0);
        EXPECT_EQ(profile.openingSlotProb[0], -1.0);
        EXPECT_EQ(profile.slotProb[0], -1.0);
    }
}

TEST(ArrivalProfile, NoSessionLeavesTheArraysAlone) {
    for (double L : {5.0, 0.0}) {
        ModelParameters params;
        params.Nses = 0;
        params.TDem = L;
        params.Timeslot = 3;
        ArrivalProfile profile;
        allocateArrivalProfile(profile, params);
        ASSERT_EQ(profile.arrivalRate.size(), 1u);
        profile.arrivalRate[0] = -1.0;
        computeArrivalProfile(profile, params);
        EXPECT_EQ(profile.arrivalRate[0], -1.0);
        if (L > 0.0) {
            EXPECT_EQ(profile.baseRate, std::numeric_limits<double>::infinity());
        } else {
            EXPECT_TRUE(std::isnan(profile.baseRate));
        }
    }
}

struct PowerCase {
    double x;
    std::int32_t k;
    double power;
};

constexpr double infinity = std::numeric_limits<double>::infinity();

const PowerCase powerCases[] = {
    {0.0, 0, 1.0},
    {2.0, 0, 1.0},
    {-7.5, 0, 1.0},
    {infinity, 0, 1.0},
    {std::numeric_limits<double>::quiet_NaN(), 0, 1.0},
    {3.0, 1, 3.0},
    {2.0, 10, 1024.0},
    {0.5, 3, 0.125},
    {-2.0, 3, -8.0},
    {-2.0, 4, 16.0},
    {0.0, 3, 0.0},
    {2.0, -2, 0.25},
    {-2.0, -3, -0.125},
    {4.0, -1, 0.25},
    {0.0, -1, infinity},
    // 10^2, 10^4 and 10^16 are exact, and so is their product 10^22.
    {10.0, 22, 1e22},
    {2.0, 1023, 0x1p1023},
    {2.0, 1024, infinity},
    // A negative power is one over the positive one: 2^1022 is finite, but
    // 2^1074 is not, so 2^-1074 comes out 0 rather than the smallest subnormal.
    {2.0, -1022, std::numeric_limits<double>::min()},
    {2.0, -1074, 0.0},
    {-1.0, std::numeric_limits<std::int32_t>::max(), -1.0},
    {-1.0, std::numeric_limits<std::int32_t>::min(), 1.0},
    {2.0, std::numeric_limits<std::int32_t>::min(), 0.0},
    {1.0, std::numeric_limits<std::int32_t>::min(), 1.0},
};

TEST(IntegerPower, Examples) {
    for (const PowerCase& c : powerCases) {
        EXPECT_EQ(integerPower(c.x, c.k), c.power) << c.x << " ^ " << c.k;
    }
}

TEST(IntegerPower, SquaresRatherThanMultipliesOneFactorAtATime) {
    // The double nearest 1.1 lies a little above it. Squaring twice,
    // (x * x) * (x * x), and multiplying in one factor at a time,
    // ((x * x) * x) * x, round differently and end one unit in the last
    // place apart, on either side of 1.4641.
    const double x = 1.1;
    const double squared = 0x1.76cf41f212d79p+0;
    const double oneAtATime = 0x1.76cf41f212d7ap+0;
    EXPECT_EQ(integerPower(x, 4), squared);
    EXPECT_NE(integerPower(x, 4), oneAtATime);
    EXPECT_EQ(integerPower(x, -4), 1.0 / squared);
}

}  // namespace
}  // namespace vialpolicy
