// Properties that any correct evaluation of the clinic must have, checked
// over many random small clinics: the optimal policy is at least as good as
// always opening and never worse with more vials; nobody is vaccinated
// beyond the doses in stock or the patients expected; no more vials are
// opened than there are; and the close threshold sits where the options say.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

#include "run/ArgumentAcceptance.h"
#include "run/CommandLine.h"
#include "support/ModelRuns.h"

namespace vialpolicy {
namespace {

using testing::commandLine;
using testing::describe;

// The induction sums probabilities that add up to 1 only up to rounding.
double slack(double value) { return 1e-9 * std::max(1.0, std::abs(value)); }

// Random valid clinics, small enough to evaluate by the hundred; some with
// vials larger than a session, no opening slots or no later slots.
ModelParameters randomClinic(std::mt19937_64& random, int shape) {
    auto pick = [&random](std::int32_t low, std::int32_t high) {
        return std::uniform_int_distribution<std::int32_t>(low, high)(random);
    };
    const std::int32_t T = pick(1, 4);
    const std::int32_t N = pick(1, 10);
    std::int32_t M = pick(0, N);
    if (shape == 0) M = 0;
    if (shape == 1) M = N;
    std::int32_t V = pick(1, 5);
    if (shape == 2) V = N + pick(1, 3);
    const std::int32_t D = pick(1, 6);
    const double L = std::uniform_real_distribution<double>(0.0, static_cast<double>(T) * N)(random);
    return commandLine(T, L, D, V, N, M);
}

TEST(PolicyInvariants, RandomClinics) {
    std::mt19937_64 random(4711);
    for (int i = 0; i < 150; ++i) {
        const ModelParameters params = randomClinic(random, i % 5);
        SCOPED_TRACE(describe(params));
        ASSERT_FALSE(findArgumentFault(params));
        // The full tables of the term-by-term evaluation show every option;
        // the program's own evaluation gives the same outputs to the bit.
        const ReferenceEvaluation e = testing::evaluatedByReference(params);
        EXPECT_TRUE(testing::sameResults(testing::evaluated(params).results, e.results));
        const PolicyTables& P = e.policy;
        const std::int32_t T = params.Nses;
        const std::int32_t D = params.IInv;
        const std::int32_t V = params.VSize;
        const std::int32_t N = params.Timeslot;
        const std::int32_t M = params.hhat;

        for (std::int32_t t = 1; t <= T; ++t) {
            // Expected arrivals over the t sessions still to come.
            const double arrivals = params.TDem / T * t;
            for (std::int32_t d = 1; d <= D; ++d) {
                SCOPED_TRACE(::testing::Message() << "t=" << t << " d=" << d);
                const double ev = P.expectedVaccinations.at(t, d, 0);
                const double gev = P.greedyExpectedVaccinations.at(t, d, 0);
                const double eo = P.expectedOpen.at(t, d, 0);
                const double geo = P.greedyExpectedOpen.at(t, d, 0);

                EXPECT_GE(ev, gev - slack(gev));
                EXPECT_GE(ev, P.expectedVaccinations.at(t, d - 1, 0) - slack(ev));
                for (double vaccinations : {ev, gev}) {
                    EXPECT_GE(vaccinations, 0.0);
                    EXPECT_LE(vaccinations, static_cast<double>(V) * d + slack(vaccinations));
                    EXPECT_LE(vaccinations, arrivals + slack(arrivals));
                }
                for (double vials : {eo, geo}) {
                    EXPECT_GE(vials, 0.0);
                    EXPECT_LE(vials, d + slack(vials));
                }
                // No vial gives more than V vaccinations.
                EXPECT_LE(ev, V * eo + slack(ev));
                EXPECT_LE(gev, V * geo + slack(gev));

                // Patients turned away never come back, so how many were carried
                // into an opening changes nothing.
                const std::int32_t carried = std::min(e.kernels.openingCarryCutoff[t + 1], N - M);
                for (std::int32_t j = 1; j <= (t < T ? carried : 0); ++j) {
                    EXPECT_NEAR(P.expectedVaccinations.at(t, d, j), ev, slack(ev)) << "j=" << j;
                    EXPECT_NEAR(P.expectedOpen.at(t, d, j), eo, slack(eo)) << "j=" << j;
                }

                // The optimal choice at each later slot, and the threshold: the last
                // slot at which opening is at least as good as closing.
                std::int32_t lastOpen = M;
                for (std::int32_t n = M + 1; n <= N; ++n) {
                    const double open = P.openValue.at(t, d, n);
                    const double close = P.closeValue.at(t, d, n);
                    EXPECT_EQ(P.slotValue.at(t, d, n), std::max(open, close)) << "n=" << n;
                    EXPECT_EQ(P.greedySlotValue.at(t, d, n), P.greedyOpenValue.at(t, d, n)) << "n=" << n;
                    EXPECT_GE(open, 1.0 - slack(1.0)) << "n=" << n;  // the patient at n is served
                    if (open >= close) {
                        lastOpen = n;
                    }
                }
                EXPECT_EQ(P.optimalClose.at(t, d), lastOpen);
                EXPECT_GE(P.optimalClose.at(t, d), M);
                EXPECT_LE(P.optimalClose.at(t, d), N);
                if (t == 1) {
                    // Nothing is vaccinated after the horizon, so opening always pays.
                    EXPECT_EQ(P.optimalClose.at(t, d), N);
                }
            }
        }
        if (HasFailure()) {
            return;
        }
    }
}

}  // namespace
}  // namespace vialpolicy
