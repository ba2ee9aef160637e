// The slot decision written term by term, one slot at a time: the reference
// form of the stage, against which the fast row-at-a-time form is checked.
#include "policy/SlotDecision.h"

#include <algorithm>

namespace vialpolicy {

void evaluateSlotDecision(std::int32_t t, std::int32_t d, std::int32_t n, const ModelParameters& params,
                          const SessionKernels& kernels, PolicyTables& policy) {
    const std::int64_t V = params.VSize;
    const std::int64_t N = params.Timeslot;
    const std::int64_t M = params.hhat;
    PolicyTables& P = policy;

    double& openValue = P.openValue.at(t, d, n);
    double& greedyOpenValue = P.greedyOpenValue.at(t, d, n);
    double& openOpened = P.openOpened.at(t, d, n);
    double& greedyOpenOpened = P.greedyOpenOpened.at(t, d, n);
    double& closeValue = P.closeValue.at(t, d, n);
    double& closeOpened = P.closeOpened.at(t, d, n);

    // Open, and the vial runs dry at slot m after serving V patients: the
    // patient at m meets the same decision with one vial fewer.
    if (n + V <= N) {
        for (std::int64_t m = n + V; m <= N; ++m) {
            const double w = kernels.vialExhaustProb.at(n, m);
            openValue = openValue + (static_cast<double>(V) + P.slotValue.at(t, d - 1, m)) * w;
            greedyOpenValue = greedyOpenValue + (static_cast<double>(V) + P.greedySlotValue.at(t, d - 1, m)) * w;
            openOpened = openOpened + (1 + P.slotOpened.at(t, d - 1, m)) * w;
            greedyOpenOpened = greedyOpenOpened + (1 + P.greedySlotOpened.at(t, d - 1, m)) * w;
        }
    }

    // Open, and only k patients come before the session ends: the rest of the
    // vial is lost and the next session opens with one vial fewer.
    const std::int64_t kLast = std::min(V, N);
    for (std::int64_t k = 1; k <= kLast; ++k) {
        const double u = kernels.laterArrivalsPmf.at(n, k);
        openValue = openValue + (static_cast<double>(k) + P.expectedVaccinations.at(t - 1, d - 1, 0)) * u;
        greedyOpenValue = greedyOpenValue + (static_cast<double>(k) + P.greedyExpectedVaccinations.at(t - 1, d - 1, 0)) * u;
        openOpened = openOpened + (1 + P.expectedOpen.at(t - 1, d - 1, 0)) * u;
        greedyOpenOpened = greedyOpenOpened + (1 + P.greedyExpectedOpen.at(t - 1, d - 1, 0)) * u;
    }

    // Close: the j patients turned away are carried into the next opening.
    // The opening tables hold j up to N-M, the most a session can turn away.
    const std::int64_t jLast = std::min<std::int64_t>(kernels.carryCutoff[n], N - M);
    for (std::int64_t j = 1; j <= jLast; ++j) {
        const double c = kernels.carryPmf.at(n, j);
        closeValue = closeValue + P.expectedVaccinations.at(t - 1, d, j) * c;
        closeOpened = closeOpened + P.expectedOpen.at(t - 1, d, j) * c;
    }

    // The optimal policy closes on a tie; the greedy one always opens.
    if (closeValue >= openValue) {
        P.slotValue.at(t, d, n) = closeValue;
        P.slotOpened.at(t, d, n) = closeOpened;
    } else {
        P.slotValue.at(t, d, n) = openValue;
        P.slotOpened.at(t, d, n) = openOpened;
    }
    P.greedySlotValue.at(t, d, n) = greedyOpenValue;
    P.greedySlotOpened.at(t, d, n) = greedyOpenOpened;
}

}  // namespace vialpolicy
