// Small clinics whose expectations are worked out on paper from the clinic
// itself (who arrives, who is served, what a vial holds), not from the
// induction's formulas. With the fixed constants every slot of a session is
// filled with probability p = L / (T * N), opening and later slots alike, and
// nobody turned away comes back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "support/ModelRuns.h"

namespace vialpolicy {
namespace {

using testing::commandLine;
using testing::describe;

constexpr double tolerance = 1e-12;

// The reference's full tables, which show each option at each slot; the
// program's own evaluation must give the same outputs to the bit.
ReferenceEvaluation evaluated(const ModelParameters& params) {
    ReferenceEvaluation reference = testing::evaluatedByReference(params);
    EXPECT_TRUE(testing::sameResults(testing::evaluated(params).results, reference.results));
    return reference;
}

// One session (T = 1), one vial of 2 doses, N = 3 slots of which slot 1 opens
// the session, L = 1.5 so p = 0.5.
//   Slot 1 filled (1/2): the vial is opened at the opening, 1 dose is left and
//     serves one of slots 2, 3 if anybody comes (3/4): 1 + 3/4 = 7/4 vaccinations.
//   Slot 1 empty (1/2): the first later arrival opens the vial (there is no
//     later session, so closing gains nothing) and its 2 doses serve everybody
//     of slots 2, 3: 2 * 1/2 = 1 vaccination, the vial opened with chance 3/4.
//   Vaccinations 1/2 * 7/4 + 1/2 * 1 = 11/8; vials 1/2 * 1 + 1/2 * 3/4 = 7/8.
// At slot 2 opening gives 1 + P(slot 3) = 3/2, at slot 3 it gives 1.
TEST(HandWorkedPolicies, OneSessionOneVial) {
    const ReferenceEvaluation e = evaluated(commandLine(1, 1.5, 1, 2, 3, 1));
    const PolicyTables& P = e.policy;
    EXPECT_NEAR(P.expectedVaccinations.at(1, 1, 0), 11.0 / 8.0, tolerance);
    EXPECT_NEAR(P.greedyExpectedVaccinations.at(1, 1, 0), 11.0 / 8.0, tolerance);
    EXPECT_NEAR(P.expectedOpen.at(1, 1, 0), 7.0 / 8.0, tolerance);
    EXPECT_NEAR(P.greedyExpectedOpen.at(1, 1, 0), 7.0 / 8.0, tolerance);
    EXPECT_NEAR(P.openValue.at(1, 1, 2), 1.5, tolerance);
    EXPECT_NEAR(P.openValue.at(1, 1, 3), 1.0, tolerance);
    EXPECT_NEAR(P.openOpened.at(1, 1, 2), 1.0, tolerance);
    EXPECT_EQ(P.closeValue.at(1, 1, 2), 0.0);
    EXPECT_EQ(P.closeValue.at(1, 1, 3), 0.0);
    EXPECT_EQ(P.optimalClose.at(1, 1), 3);
}

struct SingleSessionCase {
    double L;
    std::int32_t D;
    std::int32_t V;
    std::int32_t N;
    std::int32_t M;
};

// In the only session of the horizon every arriving patient is served while a
// dose is left: the opening serves its patients from as many vials as needed,
// the leftover doses and then new vials serve the later arrivals in order, and
// closing never pays. Of X ~ Binomial(N, p) arrivals, min(V d, X) are
// vaccinated, and the vials are opened one after the other as they run dry:
// ceil(min(V d, X) / V) = min(d, ceil(X / V)) of them.
TEST(HandWorkedPolicies, OneSessionServesEveryArrivalWhileDosesLast) {
    const std::vector<SingleSessionCase> cases = {
        {1.5, 1, 2, 3, 1},          // the session above
        {2.0, 3, 2, 4, 1},          // more vials than needed
        {3.0, 2, 2, 6, 5},          // fewer doses than opening slots
        {2.5, 2, 7, 5, 0},          // vials larger than the session, no opening slots
        {4.0, 3, 2, 5, 5},          // every slot an opening slot
        {0.0, 2, 3, 4, 2},          // nobody comes
        {6.0, 2, 4, 6, 3},          // every slot filled
        {3.5, 4, 1, 7, 3},          // single-dose vials
        {1.0, 2048, 1048576, 2, 1}, // the doses in stock pass 2^31
    };
    for (const SingleSessionCase& c : cases) {
        const ModelParameters params = commandLine(1, c.L, c.D, c.V, c.N, c.M);
        SCOPED_TRACE(describe(params));
        const ReferenceEvaluation e = evaluated(params);
        const double p = c.L / c.N;
        for (std::int32_t d = 1; d <= c.D; ++d) {
            double vaccinations = 0.0;
            double vials = 0.0;
            double choose = 1.0;  // C(N, x)
            for (std::int32_t x = 0; x <= c.N; ++x) {
                if (x > 0) {
                    choose = choose * (c.N - x + 1) / x;
                }
                const double chance = choose * std::pow(p, x) * std::pow(1.0 - p, c.N - x);
                const std::int64_t served = std::min<std::int64_t>(std::int64_t{c.V} * d, x);
                vaccinations += chance * served;
                vials += chance * ((served + c.V - 1) / c.V);
            }
            EXPECT_NEAR(e.policy.expectedVaccinations.at(1, d, 0), vaccinations, tolerance) << "d=" << d;
            EXPECT_NEAR(e.policy.greedyExpectedVaccinations.at(1, d, 0), vaccinations, tolerance) << "d=" << d;
            EXPECT_NEAR(e.policy.expectedOpen.at(1, d, 0), vials, tolerance) << "d=" << d;
            EXPECT_NEAR(e.policy.greedyExpectedOpen.at(1, d, 0), vials, tolerance) << "d=" << d;
            EXPECT_EQ(e.policy.optimalClose.at(1, d), c.N) << "d=" << d;
        }
    }
}

// Two sessions of 2 later slots (no opening slot), vials of 2 doses, p = 3/4
// (L = 3), one or two vials.
//   Last session (t = 1), d >= 1: X1 ~ Binomial(2, 3/4) arrivals, all served by
//   one vial: 3/2 vaccinations, the vial opened with chance 1 - 1/16 = 15/16.
//   First session (t = 2), d = 1, a patient finds no dose:
//     at slot 1, opening serves him and slot 2 (3/4): 7/4, and the last session
//       has no vial; closing keeps the vial for the last session: 3/2. Open.
//     at slot 2, opening gives 1; closing gives 3/2. Close.
//   So: slot 1 filled (3/4): 7/4 vaccinations, 1 vial; otherwise (1/4) the vial
//   goes to the last session: 3/2 vaccinations, 15/16 vials.
//   Optimal: 3/4 * 7/4 + 1/4 * 3/2 = 27/16; vials 3/4 + 1/4 * 15/16 = 63/64.
//   Greedy opens for whoever comes first: E[X2] = 3/2, plus 3/2 when nobody
//   comes (1/16): 51/32; vials 15/16 + 1/16 * 15/16 = 255/256.
//   First session, d = 2: opening at slot 1 gives 7/4 + 3/2, at slot 2
//   1 + 3/2, closing 3/2: always open. Vaccinations 3/2 + 3/2 = 3, vials
//   15/16 + 15/16 = 15/8, the same for greedy.
TEST(HandWorkedPolicies, TwoSessionsScarceVialsCloseLateInTheFirst) {
    const ReferenceEvaluation e = evaluated(commandLine(2, 3.0, 2, 2, 2, 0));
    const PolicyTables& P = e.policy;
    for (std::int32_t d = 1; d <= 2; ++d) {
        EXPECT_NEAR(P.expectedVaccinations.at(1, d, 0), 1.5, tolerance) << "d=" << d;
        EXPECT_NEAR(P.expectedOpen.at(1, d, 0), 15.0 / 16.0, tolerance) << "d=" << d;
        EXPECT_NEAR(P.greedyExpectedVaccinations.at(1, d, 0), 1.5, tolerance) << "d=" << d;
        EXPECT_NEAR(P.greedyExpectedOpen.at(1, d, 0), 15.0 / 16.0, tolerance) << "d=" << d;
        EXPECT_EQ(P.optimalClose.at(1, d), 2) << "d=" << d;
    }
    EXPECT_NEAR(P.expectedVaccinations.at(2, 1, 0), 27.0 / 16.0, tolerance);
    EXPECT_NEAR(P.expectedOpen.at(2, 1, 0), 63.0 / 64.0, tolerance);
    EXPECT_NEAR(P.greedyExpectedVaccinations.at(2, 1, 0), 51.0 / 32.0, tolerance);
    EXPECT_NEAR(P.greedyExpectedOpen.at(2, 1, 0), 255.0 / 256.0, tolerance);
    EXPECT_NEAR(P.expectedVaccinations.at(2, 2, 0), 3.0, tolerance);
    EXPECT_NEAR(P.expectedOpen.at(2, 2, 0), 15.0 / 8.0, tolerance);
    EXPECT_NEAR(P.greedyExpectedVaccinations.at(2, 2, 0), 3.0, tolerance);
    EXPECT_NEAR(P.greedyExpectedOpen.at(2, 2, 0), 15.0 / 8.0, tolerance);

    // The two options at each slot of the first session.
    EXPECT_NEAR(P.openValue.at(2, 1, 1), 7.0 / 4.0, tolerance);
    EXPECT_NEAR(P.closeValue.at(2, 1, 1), 1.5, tolerance);
    EXPECT_NEAR(P.openValue.at(2, 1, 2), 1.0, tolerance);
    EXPECT_NEAR(P.closeValue.at(2, 1, 2), 1.5, tolerance);
    EXPECT_NEAR(P.slotValue.at(2, 1, 2), 1.5, tolerance);
    EXPECT_NEAR(P.slotOpened.at(2, 1, 2), 15.0 / 16.0, tolerance);
    EXPECT_NEAR(P.greedySlotValue.at(2, 1, 2), 1.0, tolerance);
    EXPECT_NEAR(P.openValue.at(2, 2, 1), 13.0 / 4.0, tolerance);
    EXPECT_NEAR(P.openValue.at(2, 2, 2), 5.0 / 2.0, tolerance);
    EXPECT_NEAR(P.closeValue.at(2, 2, 2), 1.5, tolerance);
    EXPECT_EQ(P.optimalClose.at(2, 1), 1);
    EXPECT_EQ(P.optimalClose.at(2, 2), 2);
}

// Two sessions of 3 slots, slot 1 the opening slot, vials of 5 doses (more
// than a session can use), p = 2/3 (L = 4), one or two vials.
//   Last session, d >= 1: one vial serves all X ~ Binomial(3, 2/3): 2
//   vaccinations, the vial opened with chance 26/27.
//   First session, d = 1:
//     slot 1 filled (2/3): the vial is opened at the opening and serves the
//       session: 1 + 4/3 = 7/3, and the last session has no vial.
//     slot 1 empty (1/3): a patient at slot 2 finds no dose: opening gives
//       1 + 2/3, closing keeps the vial for the last session: 2. At slot 3:
//       1 against 2. Close at both, so the vial goes to the last session.
//     Optimal: 2/3 * 7/3 + 1/3 * 2 = 20/9; vials 2/3 + 1/3 * 26/27 = 80/81.
//     Greedy, slot 1 empty: serves the later arrivals (4/3) when there are any
//     (8/9), else the last session gets the vial (1/9): 2/3 * 7/3 + 1/3 *
//     (4/3 + 1/9 * 2) = 56/27; vials 2/3 + 1/3 * (8/9 + 1/9 * 26/27) = 728/729.
//   First session, d = 2: opening is worth at least 1 + 2 > 2, so both policies
//   serve every arrival of both sessions: 4 vaccinations, 52/27 vials.
TEST(HandWorkedPolicies, TwoSessionsLargeVialsCloseAtEveryLaterSlot) {
    const ReferenceEvaluation e = evaluated(commandLine(2, 4.0, 2, 5, 3, 1));
    const PolicyTables& P = e.policy;
    for (std::int32_t d = 1; d <= 2; ++d) {
        EXPECT_NEAR(P.expectedVaccinations.at(1, d, 0), 2.0, tolerance) << "d=" << d;
        EXPECT_NEAR(P.expectedOpen.at(1, d, 0), 26.0 / 27.0, tolerance) << "d=" << d;
        EXPECT_EQ(P.optimalClose.at(1, d), 3) << "d=" << d;
    }
    EXPECT_NEAR(P.expectedVaccinations.at(2, 1, 0), 20.0 / 9.0, tolerance);
    EXPECT_NEAR(P.expectedOpen.at(2, 1, 0), 80.0 / 81.0, tolerance);
    EXPECT_NEAR(P.greedyExpectedVaccinations.at(2, 1, 0), 56.0 / 27.0, tolerance);
    EXPECT_NEAR(P.greedyExpectedOpen.at(2, 1, 0), 728.0 / 729.0, tolerance);
    EXPECT_NEAR(P.expectedVaccinations.at(2, 2, 0), 4.0, tolerance);
    EXPECT_NEAR(P.expectedOpen.at(2, 2, 0), 52.0 / 27.0, tolerance);
    EXPECT_NEAR(P.greedyExpectedVaccinations.at(2, 2, 0), 4.0, tolerance);
    EXPECT_NEAR(P.greedyExpectedOpen.at(2, 2, 0), 52.0 / 27.0, tolerance);

    EXPECT_NEAR(P.openValue.at(2, 1, 2), 5.0 / 3.0, tolerance);
    EXPECT_NEAR(P.closeValue.at(2, 1, 2), 2.0, tolerance);
    EXPECT_NEAR(P.openValue.at(2, 1, 3), 1.0, tolerance);
    EXPECT_NEAR(P.closeValue.at(2, 1, 3), 2.0, tolerance);
    EXPECT_NEAR(P.closeOpened.at(2, 1, 3), 26.0 / 27.0, tolerance);
    EXPECT_NEAR(P.openValue.at(2, 2, 2), 11.0 / 3.0, tolerance);
    EXPECT_NEAR(P.openValue.at(2, 2, 3), 3.0, tolerance);
    // Closing is strictly better at every later slot: the threshold is the
    // last opening slot.
    EXPECT_EQ(P.optimalClose.at(2, 1), 1);
    EXPECT_EQ(P.optimalClose.at(2, 2), 3);
}

// A tie between opening and closing, worked on paper: two sessions of two
// slots, no opening slot, p = 1/2 (L = 2), one vial of 2 doses.
//   Last session: the first arrival opens the vial and everyone is served:
//   1 vaccination, the vial opened unless nobody comes: 3/4.
//   First session: a patient at slot 1 (1/2): opening serves slot 1 and, half
//   the time, slot 2: 3/2, against 1 for keeping the vial; open. Slot 1 empty,
//   a patient at slot 2 (1/4): opening gives 1 now and nothing later, closing
//   gives the last session's 1: a tie, and the optimal policy closes, so the
//   vial is opened with chance 3/4 instead of 1. Nobody (1/4): the last session.
//   Vaccinations 1/2 * 3/2 + 1/4 + 1/4 = 5/4 for both policies; vials opened
//   1/2 + 1/4 * 3/4 + 1/4 * 3/4 = 7/8 (optimal) and 1/2 + 1/4 + 3/16 = 15/16
//   (greedy). The threshold counts the tie at slot 2 as opening: 2, not 1.
TEST(HandWorkedPolicies, TieClosesAndCountsAsOpeningForTheThreshold) {
    const ReferenceEvaluation e = evaluated(commandLine(2, 2.0, 1, 2, 2, 0));
    const PolicyTables& P = e.policy;
    EXPECT_EQ(P.openValue.at(2, 1, 2), 1.0);
    EXPECT_EQ(P.closeValue.at(2, 1, 2), 1.0);
    EXPECT_EQ(P.slotOpened.at(2, 1, 2), 0.75);
    EXPECT_EQ(P.expectedVaccinations.at(2, 1, 0), 1.25);
    EXPECT_EQ(P.greedyExpectedVaccinations.at(2, 1, 0), 1.25);
    EXPECT_EQ(P.expectedOpen.at(2, 1, 0), 0.875);
    EXPECT_EQ(P.greedyExpectedOpen.at(2, 1, 0), 0.9375);
    EXPECT_EQ(P.optimalClose.at(2, 1), 2);
    EXPECT_EQ(P.optimalClose.at(1, 1), 2);
}

}  // namespace
}  // namespace vialpolicy
