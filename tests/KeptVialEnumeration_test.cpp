// The term-by-term reference with kept vials against the clinic itself: on
// tiny clinics every arrival pattern is played slot by slot
// (support/EnumeratedClinic.h), and the expectations it gives, for the
// optimal policy, the greedy one and every last opening slot c, must be the
// reference's up to the order of summation. K = 0 holds the enumeration to
// the model without kept vials as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>

#include "model/ArrivalProfile.h"
#include "model/KernelTables.h"
#include "run/ArgumentAcceptance.h"
#include "run/CommandLine.h"
#include "support/EnumeratedClinic.h"
#include "support/ModelRuns.h"
#include "support/RandomClinics.h"

namespace vialpolicy {
namespace {

using testing::ClinicTree;
using testing::TinyClinic;
using testing::TreeValue;

// Sums of the same positive terms in different orders.
bool agrees(double a, double b) { return std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b)); }

std::string describeTiny(const ModelParameters& params) {
    std::ostringstream text;
    text << testing::describeWithConstants(params) << " K=" << params.keepOpen;
    return text.str();
}

// The close option sums the patients turned away only up to a tracked count
// and the opening takes carried patients only up to one: exact when every
// count a session can turn away is tracked. Patients who come back are
// compared only there.
bool carriedCountsAllTracked(const ModelParameters& params) {
    ArrivalProfile profile;
    allocateArrivalProfile(profile, params);
    computeArrivalProfile(profile, params);
    KernelTables kernels;
    allocateKernelTables(kernels, profile, params, KernelSharing::perSession);
    computeKernelTables(kernels, params);
    const std::int32_t N = params.Timeslot;
    const std::int32_t M = params.hhat;
    for (std::int32_t t = 1; t <= params.Nses; ++t) {
        const SessionKernels& k = kernels.of(t);
        if (k.carryCutoff[static_cast<std::size_t>(M)] < N - M) {
            return false;
        }
        for (std::int32_t n = M + 1; n <= N; ++n) {
            if (k.carryCutoff[static_cast<std::size_t>(n)] < N - n + 1) {
                return false;
            }
        }
    }
    return true;
}

// A clinic small enough to play every pattern of: T <= 3, N <= 5, V <= 4.
// Shape i picks K = i % 4, no demand or a full one, and the model options.
ModelParameters drawTinyClinic(std::mt19937_64& random, int i) {
    const auto pick = [&random](std::int32_t low, std::int32_t high) {
        return std::uniform_int_distribution<std::int32_t>(low, high)(random);
    };
    const auto uniform = [&random](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    for (;;) {
        const std::int32_t T = pick(1, 3);
        const std::int32_t N = pick(1, 5);
        ModelParameters params =
            testing::commandLine(T, 0.0, pick(0, 4), pick(1, 4), N, i % 7 == 3 ? 0 : pick(0, N));
        const double capacity = static_cast<double>(T) * N;
        params.TDem = i % 10 == 0 ? 0.0 : i % 10 == 1 ? capacity : uniform(0.0, capacity);
        params.keepOpen = i % 4;
        switch ((i / 4) % 5) {
            case 1:
                params.openingSlotWeight = uniform(0.3, 1.6);
                break;
            case 2:
                params.rateRatio = uniform(0.6, 1.5);
                break;
            case 3:
                for (std::int32_t s = 0; s < T; ++s) {
                    params.sessionDemand.push_back(pick(0, 3) == 0 ? 0.0 : uniform(0.2, 2.0));
                }
                params.sessionDemand.front() += 0.3;
                break;
            case 4:
                // Patients come back: enough demand that every count turned
                // away is tracked, few enough slots to enumerate the returns.
                params.returnProbability = uniform(0.1, 0.9);
                params.TDem = uniform(0.45, 1.0) * capacity;
                if (T * N + (T - 1) * (N - params.hhat) > 16) {
                    continue;
                }
                break;
            default:
                break;
        }
        if (!findArgumentFault(params)) {
            return params;
        }
    }
}

struct Counts {
    int withKeptStates = 0;  // clinics where a vial can be kept
    int withReturns = 0;
    int nearTies = 0;   // opening states whose vials opened are not compared
    int decisions = 0;  // decisions met, each compared with the reference's options
};

// The optimal policy: the result tables, every opening state with a kept
// vial or carried patients, and every decision met.
void expectOptimalAgrees(const TinyClinic& clinic, const ReferenceEvaluation& ref,
                         bool carried, Counts& counts) {
    ClinicTree tree = testing::optimalTree(clinic);
    const PolicyTables& P = ref.policy;
    const auto expectState = [&](int t, int d, int j, int e, int g) {
        const TreeValue v = testing::valueAtOpening(tree, t, d, e, g, j);
        SCOPED_TRACE(::testing::Message() << "optimal t=" << t << " d=" << d << " j=" << j << " e=" << e << " g=" << g);
        EXPECT_PRED2(agrees, v.vaccinations, P.expectedVaccinations.at(t, d, j, e, g));
        if (!v.nearTie) {
            EXPECT_PRED2(agrees, v.opened, P.expectedOpen.at(t, d, j, e, g));
        }
        counts.nearTies += v.nearTie ? 1 : 0;
    };
    for (int t = 1; t <= clinic.T; ++t) {
        for (int d = 0; d <= clinic.D; ++d) {
            expectState(t, d, 0, 0, 0);
            EXPECT_EQ(P.expectedVaccinations.at(t, d, 0, 0, 0), ref.results.expectedVaccinations.at(t, d));
            for (int e = 1; e <= clinic.V - 1; ++e) {
                for (int g = 1; g <= std::min(clinic.K, clinic.T - t); ++g) {
                    expectState(t, d, 0, e, g);
                }
            }
            for (int j = 1; carried && t < clinic.T && j <= clinic.N - clinic.M; ++j) {
                expectState(t, d, j, 0, 0);
            }
        }
    }
    for (const auto& [key, seen] : tree.decisions) {
        const auto [t, d, n] = key;
        SCOPED_TRACE(::testing::Message() << "decision t=" << t << " d=" << d << " n=" << n);
        EXPECT_TRUE(seen.sameEverywhere);
        EXPECT_PRED2(agrees, seen.open, P.openValue.at(t, d, n));
        EXPECT_PRED2(agrees, seen.close, P.closeValue.at(t, d, n));
        if (!seen.nearTie) {
            EXPECT_EQ(seen.opens, !(P.closeValue.at(t, d, n) >= P.openValue.at(t, d, n)));
        }
        ++counts.decisions;
    }
}

// A fixed policy (always open, or open up to slot c): every opening state
// through the tree and, when asked, the result tables as plain sums over
// patterns.
void expectFixedAgrees(const TinyClinic& clinic, const testing::FixedPolicy& opens, const ReferenceOpeningTable& value,
                       const ReferenceOpeningTable& opened, const std::string& what, bool overPatterns) {
    ClinicTree tree = testing::fixedTree(clinic, opens);
    for (int t = 1; t <= clinic.T; ++t) {
        for (int d = 0; d <= clinic.D; ++d) {
            SCOPED_TRACE(::testing::Message() << what << " t=" << t << " d=" << d);
            if (overPatterns) {
                const testing::ClinicExpectation sum = testing::sumOverPatterns(clinic, opens, t, d);
                EXPECT_PRED2(agrees, sum.vaccinations, value.at(t, d, 0, 0, 0));
                EXPECT_PRED2(agrees, sum.opened, opened.at(t, d, 0, 0, 0));
            }
            const TreeValue start = testing::valueAtOpening(tree, t, d, 0, 0, 0);
            EXPECT_PRED2(agrees, start.vaccinations, value.at(t, d, 0, 0, 0));
            EXPECT_PRED2(agrees, start.opened, opened.at(t, d, 0, 0, 0));
            for (int e = 1; e <= clinic.V - 1; ++e) {
                for (int g = 1; g <= std::min(clinic.K, clinic.T - t); ++g) {
                    const TreeValue v = testing::valueAtOpening(tree, t, d, e, g, 0);
                    EXPECT_PRED2(agrees, v.vaccinations, value.at(t, d, 0, e, g)) << "e=" << e << " g=" << g;
                    EXPECT_PRED2(agrees, v.opened, opened.at(t, d, 0, e, g)) << "e=" << e << " g=" << g;
                }
            }
        }
    }
}

TEST(KeptVialEnumeration, TwoHundredTinyClinicsPlayAsTheReferenceCounts) {
    std::mt19937_64 random(20261215);
    Counts counts;
    int perK[4] = {0, 0, 0, 0};
    for (int i = 0; i < 200; ++i) {
        ModelParameters params = drawTinyClinic(random, i);
        const bool carried = params.returnProbability > 0.0 && carriedCountsAllTracked(params);
        if (!carried) {
            params.returnProbability = 0.0;  // not every count is tracked: the clinic without returns
        }
        SCOPED_TRACE(describeTiny(params));
        const ReferenceEvaluation ref = testing::evaluatedByReference(params);
        const TinyClinic clinic = testing::tinyClinic(params);
        ++perK[params.keepOpen];
        counts.withReturns += carried ? 1 : 0;
        counts.withKeptStates += (params.keepOpen >= 1 && params.VSize >= 2 && params.Nses >= 2) ? 1 : 0;

        expectOptimalAgrees(clinic, ref, carried, counts);
        expectFixedAgrees(clinic, [](int, int) { return true; }, ref.policy.greedyExpectedVaccinations,
                          ref.policy.greedyExpectedOpen, "greedy", true);
        // Every last opening slot through the tree, one of them (in turn) over
        // the patterns as well.
        const std::int32_t summed = params.hhat + i % (params.Timeslot - params.hhat + 1);
        for (std::int32_t c = params.hhat; c <= params.Timeslot; ++c) {
            ClinicRule rule;
            rule.lastSlot = c;
            ReferenceEvaluation ruled;
            evaluateReference(ruled, params, {}, &rule);
            expectFixedAgrees(clinic, [c](int, int n) { return n <= c; }, ruled.policy.expectedVaccinations,
                              ruled.policy.expectedOpen, "last slot " + std::to_string(c), c == summed);
        }
        if (HasFailure()) {
            return;
        }
    }
    // The draw reaches what it is meant to.
    for (const int k : perK) {
        EXPECT_GE(k, 40);
    }
    EXPECT_GE(counts.withKeptStates, 40);
    EXPECT_GE(counts.withReturns, 15);
    EXPECT_GE(counts.decisions, 1000);
    EXPECT_LE(counts.nearTies, 10);  // the vials opened are compared nearly everywhere
}

}  // namespace
}  // namespace vialpolicy
