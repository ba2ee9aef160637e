// The program's own sweep against the term-by-term reference: every entry of
// every policy table, and so every byte of the result files, must agree.
#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <sstream>
#include <string>

#include "run/CommandLine.h"
#include "support/ModelRuns.h"

namespace vialpolicy {
namespace {

std::string describeWithConstants(const ModelParameters& p) {
    std::ostringstream text;
    text.precision(17);
    text << p.Nses << ' ' << p.TDem << ' ' << p.IInv << ' ' << p.VSize << ' ' << p.Timeslot << ' ' << p.hhat
         << " w=" << p.openingSlotWeight << " r=" << p.rateRatio << " q=" << p.returnProbability;
    if (!p.sessionDemand.empty()) {
        text << " shares=";
        for (const double share : p.sessionDemand) {
            text << share << ',';
        }
    }
    return text.str();
}

// Every value of every output, with one worker and with sessions side by side.
void expectIdentical(const ModelParameters& params, std::initializer_list<int> workers = {1, 2}) {
    SCOPED_TRACE(describeWithConstants(params));
    const ReferenceEvaluation reference = testing::evaluatedByReference(params);
    for (int w : workers) {
        SCOPED_TRACE(::testing::Message() << "workers=" << w);
        const ModelEvaluation program = testing::evaluated(params, w, true);
        EXPECT_TRUE(testing::sameResults(program.results, reference.results));
        // The choice kept at every later slot is the reference's: open where
        // opening is worth strictly more than closing.
        const PolicyTables& P = reference.policy;
        for (std::int32_t t = 1; t <= params.Nses; ++t) {
            for (std::int32_t d = 1; d <= params.IInv; ++d) {
                for (std::int32_t n = params.hhat + 1; n <= params.Timeslot; ++n) {
                    ASSERT_EQ(program.workspace.decisions.opens(t, d, n),
                              !(P.closeValue.at(t, d, n) >= P.openValue.at(t, d, n)))
                        << "t=" << t << " d=" << d << " n=" << n;
                }
            }
        }
    }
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

// Long horizons with many vial counts, where the program keeps only the
// sessions in flight and reuses its rows many times over.
TEST(Differential, LongHorizonsWithManyVialsGiveIdenticalTables) {
    expectIdentical(testing::commandLine(60, 300, 120, 5, 12, 11), {1, 2, 3});    // one later slot
    expectIdentical(testing::commandLine(55, 400, 110, 3, 12, 8), {1, 2, 3});     // four later slots
    expectIdentical(testing::commandLine(50, 700, 100, 10, 20, 2), {1, 2, 3});    // eighteen later slots
    expectIdentical(testing::commandLine(52, 1800, 150, 20, 40, 5), {1, 2, 4});   // busy: closing pays
    expectIdentical(testing::commandLine(64, 50, 100, 2, 16, 0), {1, 2, 3});      // low demand, no opening slots
}

TEST(Differential, GeneralConstantsGiveIdenticalTables) {
    std::mt19937_64 random(7);
    int spread = 0;  // runs with a share for each session
    for (int i = 0; i < 60; ++i) {
        ModelParameters params = randomCommand(random, i % 10);
        params.returnProbability = std::uniform_real_distribution<double>(0.05, 0.9)(random);
        params.openingSlotWeight = i % 3 == 0 ? 1.0 : std::uniform_real_distribution<double>(0.2, 1.0)(random);
        params.rateRatio = i % 4 == 0 ? 1.0 : std::uniform_real_distribution<double>(0.5, 1.5)(random);
        params.TDem = params.TDem * 0.4;
        if (params.rateRatio == 1.0) {
            // A share for each session, some of them none (a day without
            // a clinic), spreading the demand unevenly.
            for (std::int32_t t = 0; t < params.Nses; ++t) {
                const bool none = std::uniform_int_distribution<int>(0, 4)(random) == 0;
                params.sessionDemand.push_back(none ? 0.0 : std::uniform_real_distribution<double>(0.1, 3.0)(random));
            }
            params.sessionDemand.back() += 0.5;  // at least one above 0
        }
        if (findArgumentFault(params)) {
            continue;
        }
        spread += params.sessionDemand.empty() ? 0 : 1;
        expectIdentical(params);
        if (HasFailure()) {
            return;
        }
    }
    EXPECT_GE(spread, 10);
}

}  // namespace
}  // namespace vialpolicy
