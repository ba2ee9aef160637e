// The program's own sweep against the term-by-term reference: every entry of
// every policy table, and so every byte of the result files, must agree.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>

#include "run/CommandLine.h"
#include "run/ModelEvaluation.h"
#include "support/ModelRuns.h"

namespace vialpolicy {
namespace {

bool sameBits(const Table3<double>& a, const Table3<double>& b) {
    return a.values.size() == b.values.size() &&
           std::memcmp(a.values.data(), b.values.data(), a.values.size() * sizeof(double)) == 0;
}

std::string describeWithConstants(const ModelParameters& p) {
    std::ostringstream text;
    text.precision(17);
    text << p.Nses << ' ' << p.TDem << ' ' << p.IInv << ' ' << p.VSize << ' ' << p.Timeslot << ' ' << p.hhat
         << " w=" << p.openingSlotWeight << " r=" << p.rateRatio << " q=" << p.returnProbability;
    return text.str();
}

void expectIdentical(const ModelParameters& params) {
    SCOPED_TRACE(describeWithConstants(params));
    ModelEvaluation fast;
    ModelEvaluation reference;
    ASSERT_TRUE(evaluatePolicies(fast, params, EvaluationMethod::fast));
    ASSERT_TRUE(evaluatePolicies(reference, params, EvaluationMethod::reference));
    const PolicyTables& f = fast.policy;
    const PolicyTables& r = reference.policy;
    EXPECT_TRUE(sameBits(f.slotValue, r.slotValue));
    EXPECT_TRUE(sameBits(f.openValue, r.openValue));
    EXPECT_TRUE(sameBits(f.closeValue, r.closeValue));
    EXPECT_TRUE(sameBits(f.slotOpened, r.slotOpened));
    EXPECT_TRUE(sameBits(f.openOpened, r.openOpened));
    EXPECT_TRUE(sameBits(f.closeOpened, r.closeOpened));
    EXPECT_TRUE(sameBits(f.greedySlotValue, r.greedySlotValue));
    EXPECT_TRUE(sameBits(f.greedyOpenValue, r.greedyOpenValue));
    EXPECT_TRUE(sameBits(f.greedySlotOpened, r.greedySlotOpened));
    EXPECT_TRUE(sameBits(f.greedyOpenOpened, r.greedyOpenOpened));
    EXPECT_TRUE(sameBits(f.expectedVaccinations, r.expectedVaccinations));
    EXPECT_TRUE(sameBits(f.expectedOpen, r.expectedOpen));
    EXPECT_TRUE(sameBits(f.greedyExpectedVaccinations, r.greedyExpectedVaccinations));
    EXPECT_TRUE(sameBits(f.greedyExpectedOpen, r.greedyExpectedOpen));
    EXPECT_EQ(f.optimalClose.values, r.optimalClose.values);
}

// Random valid command lines, small enough for the reference, shaped to
// reach the edges of every loop.
ModelParameters randomCommand(std::mt19937_64& random, int shape) {
    auto pick = [&random](std::int32_t low, std::int32_t high) {
        return std::uniform_int_distribution<std::int32_t>(low, high)(random);
    };
    const std::int32_t T = shape == 7 ? 1 : pick(1, 4);
    std::int32_t N = pick(1, 14);
    if (shape == 9) {
        N = pick(62, 75);  // many later slots: the return weights are inexact there
    }
    std::int32_t M = pick(0, N);
    if (shape == 0) M = 0;
    if (shape == 1) M = N;
    if (shape == 2) M = N - 1;
    std::int32_t V = pick(1, 6);
    if (shape == 3) V = N + pick(1, 5);
    std::int32_t D = pick(1, 6);
    if (shape == 6) D = 0;
    if (shape == 4 && M >= 2) {  // fewer doses in stock than opening slots
        V = pick(1, M / 2 > 0 ? M / 2 : 1);
        D = std::max(1, (M - 1) / V);
    }
    if (shape == 5 && M >= 1) {  // exactly as many doses as opening slots
        V = 1;
        D = M;
    }
    if (shape == 9) {
        M = pick(0, 3);
        D = pick(1, 3);
        V = pick(1, 8);
    }
    const double capacity = static_cast<double>(T) * N;
    double L = std::uniform_real_distribution<double>(0.0, capacity)(random);
    if (shape == 8) L = pick(0, 1) == 0 ? 0.0 : capacity;
    return testing::commandLine(T, L, D, V, N, M);
}

TEST(Differential, RandomCommandLinesGiveIdenticalTables) {
    std::mt19937_64 random(20261213);
    for (int i = 0; i < 320; ++i) {
        ModelParameters params = randomCommand(random, i % 10);
        ASSERT_FALSE(findArgumentFault(params)) << describeWithConstants(params);
        expectIdentical(params);
        if (HasFailure()) {
            return;
        }
    }
}

TEST(Differential, ModerateRunsGiveIdenticalTables) {
    expectIdentical(testing::commandLine(10, 100, 20, 10, 20, 2));
    expectIdentical(testing::commandLine(3, 150, 12, 7, 90, 5));  // N - M = 85: return weights differ from 1
    expectIdentical(testing::commandLine(2, 40, 3, 1048576, 20, 1));
    expectIdentical(testing::commandLine(1, 0.5, 64, 65536, 1, 1));
}

TEST(Differential, GeneralConstantsGiveIdenticalTables) {
    std::mt19937_64 random(7);
    for (int i = 0; i < 60; ++i) {
        ModelParameters params = randomCommand(random, i % 10);
        params.returnProbability = std::uniform_real_distribution<double>(0.05, 0.9)(random);
        params.openingSlotWeight = i % 3 == 0 ? 1.0 : std::uniform_real_distribution<double>(0.2, 1.0)(random);
        params.rateRatio = i % 4 == 0 ? 1.0 : std::uniform_real_distribution<double>(0.5, 1.5)(random);
        params.TDem = params.TDem * 0.4;
        if (findArgumentFault(params)) {
            continue;
        }
        expectIdentical(params);
        if (HasFailure()) {
            return;
        }
    }
}

}  // namespace
}  // namespace vialpolicy
