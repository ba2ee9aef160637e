// The slot decision written term by term, one slot at a time: the reference
// form of the stage, against which the program's row-at-a-time form is checked.
#include "policy/reference/SlotDecision.h"

#include <algorithm>

#include "policy/Expectations.h"

namespace vialpolicy {

namespace {

Expectations slotAt(const PolicyTables& P, std::int32_t t, std::int32_t d, std::int64_t m) {
    return {P.slotValue.at(t, d, m), P.greedySlotValue.at(t, d, m), P.slotOpened.at(t, d, m),
            P.greedySlotOpened.at(t, d, m)};
}

Expectations openingAt(const PolicyTables& P, std::int32_t t, std::int32_t d) {
    return {P.expectedVaccinations.at(t, d, 0), P.greedyExpectedVaccinations.at(t, d, 0), P.expectedOpen.at(t, d, 0),
            P.greedyExpectedOpen.at(t, d, 0)};
}

}  // namespace

void evaluateSlotDecision(std::int32_t t, std::int32_t d, std::int32_t n, const ModelParameters& params,
                          const SessionKernels& kernels, PolicyTables& policy) {
    const std::int64_t V = params.VSize;
    const std::int64_t N = params.Timeslot;
    const std::int64_t M = params.hhat;
    PolicyTables& P = policy;

    // The open option's four sums start from the zero of their entries.
    Expectations open;

    // Open, and the vial runs dry at slot m after serving V patients: the
    // patient at m meets the same decision with one vial fewer.
    if (n + V <= N) {
        for (std::int64_t m = n + V; m <= N; ++m) {
            accumulate(open, adding(static_cast<double>(V), 1.0, slotAt(P, t, d - 1, m)),
                       kernels.vialExhaustProb.at(n, m));
        }
    }

    // Open, and only k patients come before the session ends: the rest of the
    // vial is lost and the next session opens with one vial fewer.
    const std::int64_t kLast = std::min(V, N);
    for (std::int64_t k = 1; k <= kLast; ++k) {
        accumulate(open, adding(static_cast<double>(k), 1.0, openingAt(P, t - 1, d - 1)),
                   kernels.laterArrivalsPmf.at(n, k));
    }

    // Close: the j patients turned away are carried into the next opening.
    // The opening tables hold j up to N-M, the most a session can turn away.
    double closeValue = 0.0;
    double closeOpened = 0.0;
    const std::int64_t jLast = std::min<std::int64_t>(kernels.carryCutoff[n], N - M);
    for (std::int64_t j = 1; j <= jLast; ++j) {
        const double c = kernels.carryPmf.at(n, j);
        closeValue = closeValue + P.expectedVaccinations.at(t - 1, d, j) * c;
        closeOpened = closeOpened + P.expectedOpen.at(t - 1, d, j) * c;
    }

    P.openValue.at(t, d, n) = open.value;
    P.greedyOpenValue.at(t, d, n) = open.greedyValue;
    P.openOpened.at(t, d, n) = open.opened;
    P.greedyOpenOpened.at(t, d, n) = open.greedyOpened;
    P.closeValue.at(t, d, n) = closeValue;
    P.closeOpened.at(t, d, n) = closeOpened;

    // The optimal policy closes on a tie; the greedy one always opens.
    if (closeValue >= open.value) {
        P.slotValue.at(t, d, n) = closeValue;
        P.slotOpened.at(t, d, n) = closeOpened;
    } else {
        P.slotValue.at(t, d, n) = open.value;
        P.slotOpened.at(t, d, n) = open.opened;
    }
    P.greedySlotValue.at(t, d, n) = open.greedyValue;
    P.greedySlotOpened.at(t, d, n) = open.greedyOpened;
}

}  // namespace vialpolicy
