// The clinic simulated patient by patient, written from the description of a
// session rather than from the induction: each slot holds a patient
// independently with the session's slot probability; the opening patients are
// served together from as many vials as they need; the doses left in the last
// opened vial serve the later patients in order; a later patient who finds no
// dose makes the clinic open a new vial or close for the rest of the session;
// doses still in a vial at the end of the session are lost, and nobody turned
// away comes back. The simulated means over many horizons must agree with the
// expectations the induction computes for both policies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "support/ModelRuns.h"

namespace vialpolicy {
namespace {

using testing::commandLine;
using testing::describe;

enum class Policy { greedy, optimal };

struct Tally {
    double sum = 0.0;
    double sumOfSquares = 0.0;
    void add(double x) {
        sum += x;
        sumOfSquares += x * x;
    }
    double mean(int count) const { return sum / count; }
    double standardError(int count) const {
        const double m = mean(count);
        const double variance = std::max(0.0, (sumOfSquares - count * m * m) / (count - 1));
        return std::sqrt(variance / count);
    }
};

struct Simulation {
    Tally vaccinations;
    Tally vialsOpened;
};

// A slot filled with probability p, from the top 53 bits of the generator, so
// that p = 0 never and p = 1 always fills it.
bool filled(std::mt19937_64& random, double p) {
    return static_cast<double>(random() >> 11) * 0x1.0p-53 < p;
}

// One horizon from the first session (t = T) with the whole stock. The
// optimal policy opens at a later slot exactly when opening is worth strictly
// more than closing (it closes on a tie); the greedy policy always opens.
void simulateHorizon(const ModelParameters& params, const PolicyTables& tables, Policy policy, double p,
                     std::mt19937_64& random, Simulation& tally) {
    const std::int64_t V = params.VSize;
    std::int64_t d = params.IInv;  // vials not yet opened
    std::int64_t vaccinated = 0;
    std::int64_t opened = 0;
    for (std::int32_t t = params.Nses; t >= 1; --t) {
        // The opening: its patients are served together, as far as the stock reaches.
        std::int64_t arrivals = 0;
        for (std::int32_t slot = 1; slot <= params.hhat; ++slot) {
            arrivals += filled(random, p) ? 1 : 0;
        }
        const std::int64_t served = std::min(arrivals, V * d);
        const std::int64_t vials = (served + V - 1) / V;
        d -= vials;
        opened += vials;
        vaccinated += served;
        std::int64_t dosesLeft = vials * V - served;  // in the last opened vial

        bool closed = false;
        for (std::int32_t n = params.hhat + 1; n <= params.Timeslot; ++n) {
            if (!filled(random, p) || closed) {
                continue;
            }
            if (dosesLeft > 0) {
                --dosesLeft;
                ++vaccinated;
                continue;
            }
            if (d == 0) {
                continue;  // nothing left to give
            }
            const bool open = policy == Policy::greedy || tables.openValue.at(t, d, n) > tables.closeValue.at(t, d, n);
            if (open) {
                --d;
                ++opened;
                ++vaccinated;
                dosesLeft = V - 1;
            } else {
                closed = true;  // this patient and every later one are turned away
            }
        }
        // Doses left at the end of the session are lost.
    }
    tally.vaccinations.add(static_cast<double>(vaccinated));
    tally.vialsOpened.add(static_cast<double>(opened));
}

void expectAgreement(const char* what, const Tally& tally, int count, double computed) {
    const double mean = tally.mean(count);
    const double error = tally.standardError(count);
    std::printf("  %-28s simulated %.5f +- %.5f   computed %.5f\n", what, mean, error, computed);
    EXPECT_NEAR(mean, computed, std::max(4.0 * error, 1e-9)) << what;
}

struct Scenario {
    std::int32_t T;
    double L;
    std::int32_t D;
    std::int32_t V;
    std::int32_t N;
    std::int32_t M;
};

TEST(MonteCarlo, SimulatedClinicAgreesWithBothPolicies) {
    const std::vector<Scenario> scenarios = {
        {2, 3.0, 1, 2, 2, 0},    // one vial kept for the last session when the first runs late
        {2, 4.0, 1, 5, 3, 1},    // vials larger than a session: close at every later slot
        {3, 9.0, 3, 4, 6, 1},    //
        {4, 10.0, 2, 5, 5, 2},   // scarce vials over a long horizon
        {2, 14.0, 2, 2, 8, 6},   // fewer doses than opening slots
        {3, 12.0, 4, 3, 8, 2},   //
        {3, 4.0, 2, 6, 6, 0},    // low demand, large vials, no opening slots
    };
    constexpr int horizons = 100000;
    std::mt19937_64 random(20240611);
    for (const Scenario& s : scenarios) {
        const ModelParameters params = commandLine(s.T, s.L, s.D, s.V, s.N, s.M);
        SCOPED_TRACE(describe(params));
        std::printf("%s\n", describe(params).c_str());
        // The decisions at every slot come from the full tables; the expectations
        // compared are the program's own.
        const ReferenceEvaluation tables = testing::evaluatedByReference(params);
        const ModelEvaluation e = testing::evaluated(params);
        const double p = s.L / (static_cast<double>(s.T) * s.N);

        Simulation optimal;
        Simulation greedy;
        for (int i = 0; i < horizons; ++i) {
            simulateHorizon(params, tables.policy, Policy::optimal, p, random, optimal);
            simulateHorizon(params, tables.policy, Policy::greedy, p, random, greedy);
        }
        expectAgreement("ExpectedVaccinations", optimal.vaccinations, horizons,
                        e.results.expectedVaccinations.at(s.T, s.D));
        expectAgreement("ExpectedOpen", optimal.vialsOpened, horizons, e.results.expectedOpen.at(s.T, s.D));
        expectAgreement("GreedyExpectedVaccinations", greedy.vaccinations, horizons,
                        e.results.greedyExpectedVaccinations.at(s.T, s.D));
        expectAgreement("GreedyExpectedOpen", greedy.vialsOpened, horizons, e.results.greedyExpectedOpen.at(s.T, s.D));
    }
}

}  // namespace
}  // namespace vialpolicy
