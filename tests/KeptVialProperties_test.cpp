// What keeping opened vials must and must not change, held on the
// term-by-term reference: K = 0 is the model without kept vials, single-dose
// vials keep nothing, a K beyond the horizon keeps nothing more than K = T-1,
// keeping longer never loses vaccinations, the optimal policy never does
// worse than always opening, and a last-slot rule can do worse by keeping.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include "policy/ClinicRules.h"
#include "run/ArgumentAcceptance.h"
#include "run/CommandLine.h"
#include "support/EnumeratedClinic.h"
#include "support/ModelRuns.h"
#include "support/RandomClinics.h"

namespace vialpolicy {
namespace {

using testing::describeWithConstants;
using testing::randomCommand;

bool sameBits(const Table3<double>& a, const Table3<double>& b) {
    return a.values.size() == b.values.size() &&
           std::memcmp(a.values.data(), b.values.data(), a.values.size() * sizeof(double)) == 0;
}

// Every slot table and every opening entry without a kept vial, bit for bit.
bool sameTablesWithoutKeptVial(const PolicyTables& a, const PolicyTables& b) {
    bool same = true;
    for (Table3<double> PolicyTables::*table :
         {&PolicyTables::slotValue, &PolicyTables::openValue, &PolicyTables::closeValue, &PolicyTables::slotOpened,
          &PolicyTables::openOpened, &PolicyTables::closeOpened, &PolicyTables::greedySlotValue,
          &PolicyTables::greedyOpenValue, &PolicyTables::greedySlotOpened, &PolicyTables::greedyOpenOpened}) {
        same = same && sameBits(a.*table, b.*table);
    }
    for (ReferenceOpeningTable PolicyTables::*table :
         {&PolicyTables::expectedVaccinations, &PolicyTables::expectedOpen, &PolicyTables::greedyExpectedVaccinations,
          &PolicyTables::greedyExpectedOpen}) {
        same = same && sameBits((a.*table).carried, (b.*table).carried);
    }
    return same;
}

ModelParameters withKeep(ModelParameters params, std::int32_t K) {
    params.keepOpen = K;
    return params;
}

// Seeded clinics of every shape, half of them with the model options.
std::vector<ModelParameters> drawClinics(std::uint64_t seed, int count) {
    std::mt19937_64 random(seed);
    std::vector<ModelParameters> clinics;
    for (int i = 0; static_cast<int>(clinics.size()) < count; ++i) {
        ModelParameters params = randomCommand(random, i % 10);
        if (i % 2 == 1) {
            testing::randomiseConstants(random, i, params);
        }
        if (params.Timeslot <= 20 && !findArgumentFault(params)) {
            clinics.push_back(params);
        }
    }
    return clinics;
}

TEST(KeptVialProperties, KeepingNothingIsTheModelWithoutKeptVials) {
    // The program's evaluation knows no kept vial at K = 0; the reference
    // with the new state must give its bytes.
    for (const ModelParameters& params : drawClinics(31, 60)) {
        SCOPED_TRACE(describeWithConstants(params));
        const ReferenceEvaluation reference = testing::evaluatedByReference(withKeep(params, 0));
        EXPECT_TRUE(testing::sameResults(testing::evaluated(params).results, reference.results));
    }
}

TEST(KeptVialProperties, SingleDoseVialsKeepNothing) {
    std::mt19937_64 random(32);
    for (const ModelParameters& drawn : drawClinics(32, 40)) {
        ModelParameters params = drawn;
        params.VSize = 1;
        if (findArgumentFault(params)) {
            continue;
        }
        SCOPED_TRACE(describeWithConstants(params));
        const ReferenceEvaluation none = testing::evaluatedByReference(params);
        for (const std::int32_t K : {1, 2, std::uniform_int_distribution<std::int32_t>(3, 19)(random)}) {
            const ReferenceEvaluation kept = testing::evaluatedByReference(withKeep(params, K));
            EXPECT_TRUE(testing::sameResults(kept.results, none.results)) << "K=" << K;
            EXPECT_TRUE(sameTablesWithoutKeptVial(kept.policy, none.policy)) << "K=" << K;
        }
    }
}

TEST(KeptVialProperties, KeepingBeyondTheHorizonKeepsNothingMore) {
    for (const ModelParameters& params : drawClinics(33, 40)) {
        SCOPED_TRACE(describeWithConstants(params));
        const std::int32_t T = params.Nses;
        const ReferenceEvaluation longest = testing::evaluatedByReference(withKeep(params, T - 1));
        for (const std::int32_t K : {T, T + 1, T + 17}) {
            const ReferenceEvaluation kept = testing::evaluatedByReference(withKeep(params, K));
            EXPECT_TRUE(testing::sameResults(kept.results, longest.results)) << "K=" << K;
            EXPECT_TRUE(sameTablesWithoutKeptVial(kept.policy, longest.policy)) << "K=" << K;
            // And every opening with a kept vial, the vial having passed at
            // most the sessions already passed.
            for (ReferenceOpeningTable PolicyTables::*table :
                 {&PolicyTables::expectedVaccinations, &PolicyTables::expectedOpen,
                  &PolicyTables::greedyExpectedVaccinations, &PolicyTables::greedyExpectedOpen}) {
                for (std::int32_t t = 0; t <= T; ++t) {
                    for (std::int32_t d = 0; d <= params.IInv; ++d) {
                        for (std::int64_t e = 1; e < params.VSize; ++e) {
                            for (std::int64_t g = 1; g <= T - std::max(t, 1); ++g) {
                                ASSERT_EQ(std::bit_cast<std::uint64_t>((kept.policy.*table).at(t, d, 0, e, g)),
                                          std::bit_cast<std::uint64_t>((longest.policy.*table).at(t, d, 0, e, g)))
                                    << "K=" << K << " t=" << t << " d=" << d << " e=" << e << " g=" << g;
                            }
                        }
                    }
                }
            }
        }
    }
}

// a >= b, but for the rounding of sums of the same positive terms in
// different orders.
bool notBelow(double a, double b) { return a >= b - 1e-12 * std::max(std::fabs(a), std::fabs(b)); }

TEST(KeptVialProperties, KeepingLongerNeverLosesVaccinationsAndOptimalNeverBelowGreedy) {
    int gains = 0;  // clinics where keeping one session more is worth something
    for (const ModelParameters& drawn : drawClinics(34, 40)) {
        ModelParameters params = drawn;
        params.Nses = std::max(params.Nses, 2);
        params.VSize = std::max(params.VSize, 2);
        if (!params.sessionDemand.empty()) {
            params.sessionDemand.resize(static_cast<std::size_t>(params.Nses), 1.0);
        }
        if (findArgumentFault(params)) {
            continue;
        }
        SCOPED_TRACE(describeWithConstants(params));
        const std::int32_t T = params.Nses;
        ReferenceEvaluation shorter = testing::evaluatedByReference(params);
        bool gained = false;
        for (std::int32_t K = 1; K <= T; ++K) {
            ReferenceEvaluation longer = testing::evaluatedByReference(withKeep(params, K));
            const ResultTables& a = shorter.results;
            const ResultTables& b = longer.results;
            for (std::int32_t t = 1; t <= T; ++t) {
                for (std::int32_t d = 1; d <= params.IInv; ++d) {
                    SCOPED_TRACE(::testing::Message() << "K=" << K << " t=" << t << " d=" << d);
                    EXPECT_PRED2(notBelow, b.expectedVaccinations.at(t, d), a.expectedVaccinations.at(t, d));
                    EXPECT_PRED2(notBelow, b.greedyExpectedVaccinations.at(t, d),
                                 a.greedyExpectedVaccinations.at(t, d));
                    EXPECT_PRED2(notBelow, b.expectedVaccinations.at(t, d), b.greedyExpectedVaccinations.at(t, d));
                    gained = gained || b.expectedVaccinations.at(t, d) > a.expectedVaccinations.at(t, d) + 1e-6;
                }
            }
            // With a kept vial too, at every opening.
            const PolicyTables& P = longer.policy;
            for (std::int32_t t = 1; t <= T; ++t) {
                for (std::int32_t d = 0; d <= params.IInv; ++d) {
                    for (std::int64_t e = 1; e < params.VSize; ++e) {
                        for (std::int64_t g = 1; g <= std::min(K, T - t); ++g) {
                            EXPECT_PRED2(notBelow, P.expectedVaccinations.at(t, d, 0, e, g),
                                         P.greedyExpectedVaccinations.at(t, d, 0, e, g))
                                << "K=" << K << " t=" << t << " d=" << d << " e=" << e << " g=" << g;
                        }
                    }
                }
            }
            std::swap(shorter, longer);
            if (HasFailure()) {
                return;
            }
        }
        gains += gained ? 1 : 0;
    }
    EXPECT_GE(gains, 10);
}

// "2 4 2 2 3 1": two sessions of three slots, the first an opening slot, two
// vials of two doses. The rule that never opens at a later slot (c = 1)
// opens at the opening only; with a vial kept from the first session, the
// second session's opening patient takes its last dose and no new vial is
// opened then, so that a later patient finds none and is turned away.
TEST(KeptVialProperties, LastSlotRuleCanDoWorseByKeeping) {
    ClinicRule rule;
    rule.lastSlot = 1;
    double value[2] = {0.0, 0.0};
    for (const std::int32_t K : {0, 1}) {
        const ModelParameters params = withKeep(testing::commandLine(2, 4, 2, 2, 3, 1), K);
        ReferenceEvaluation ruled;
        evaluateReference(ruled, params, {}, &rule);
        value[K] = ruled.results.expectedVaccinations.at(2, 2);
        // The clinic itself, every pattern played.
        const testing::ClinicExpectation played =
            testing::sumOverPatterns(testing::tinyClinic(params), [](int, int n) { return n <= 1; }, 2, 2);
        EXPECT_NEAR(played.vaccinations, value[K], 1e-14) << "K=" << K;
        EXPECT_NEAR(played.opened, ruled.results.expectedOpen.at(2, 2), 1e-14) << "K=" << K;
    }
    // p = 2/3 in every slot. K = 0: a session vaccinates its opening patient
    // and, if one came, the first later one: (2/3)(1 + 8/9) = 34/27 each.
    // K = 1: a first session whose opening patient came and no later one
    // (2/27) leaves a dose for the second. There an opening patient takes it
    // and nobody later is served (1 in place of 1 + 8/9), and with no
    // opening patient it serves the first later one (8/9 in place of 0):
    // (2/3)(-8/9) + (1/3)(8/9) = -8/27 when a dose is kept.
    EXPECT_NEAR(value[0], 68.0 / 27.0, 1e-14);
    EXPECT_NEAR(value[1], 68.0 / 27.0 - (2.0 / 27.0) * (8.0 / 27.0), 1e-14);
    EXPECT_LT(value[1], value[0]);
}

}  // namespace
}  // namespace vialpolicy
