// The program's own sweep against the term-by-term reference: every entry of
// every policy table, and so every byte of the result files, must agree.
#include <gtest/gtest.h>

#include <initializer_list>
#include <random>

#include "run/ArgumentAcceptance.h"
#include "run/CommandLine.h"
#include "support/ModelRuns.h"
#include "support/RandomClinics.h"

namespace vialpolicy {
namespace {

using testing::describeWithConstants;
using testing::randomCommand;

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
    expectIdentical(testing::commandLine(60, 300, 120, 5, 12, 11), {1, 2, 3, 15});  // one later slot
    expectIdentical(testing::commandLine(55, 400, 110, 3, 12, 8), {1, 2, 3});     // four later slots
    expectIdentical(testing::commandLine(50, 700, 100, 10, 20, 2), {1, 2, 3});    // eighteen later slots
    expectIdentical(testing::commandLine(52, 1800, 150, 20, 40, 5), {1, 2, 4, 7, 15});  // busy: closing pays
    expectIdentical(testing::commandLine(64, 50, 100, 2, 16, 0), {1, 2, 3});      // low demand, no opening slots
}

TEST(Differential, GeneralConstantsGiveIdenticalTables) {
    std::mt19937_64 random(7);
    int spread = 0;  // runs with a share for each session
    for (int i = 0; i < 60; ++i) {
        ModelParameters params = randomCommand(random, i % 10);
        testing::randomiseConstants(random, i, params);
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
