#include "policy/SlotDecisionRow.h"

#include <algorithm>

namespace vialpolicy {

namespace {

// Adds the same term factor times each slot's own weight to four rows of
// sums, for slots first..last. The slots are independent, so the compiler may
// process several in one vector instruction; each slot's sum still receives
// one product and one addition, exactly as on its own.
void addWeighted4(double* __restrict s1, double* __restrict s2, double* __restrict s3, double* __restrict s4,
                  double c1, double c2, double c3, double c4, const double* __restrict weight, std::int64_t first,
                  std::int64_t last) {
    for (std::int64_t n = first; n <= last; ++n) {
        const double w = weight[n];
        s1[n] = s1[n] + c1 * w;
        s2[n] = s2[n] + c2 * w;
        s3[n] = s3[n] + c3 * w;
        s4[n] = s4[n] + c4 * w;
    }
}

void addWeighted2(double* __restrict s1, double* __restrict s2, double c1, double c2,
                  const double* __restrict weight, std::int64_t first, std::int64_t last) {
    for (std::int64_t n = first; n <= last; ++n) {
        const double w = weight[n];
        s1[n] = s1[n] + c1 * w;
        s2[n] = s2[n] + c2 * w;
    }
}

}  // namespace

void evaluateSlotDecisionRow(std::int32_t t, std::int32_t d, const ModelParameters& params,
                             const SweepKernels& sweep, PolicyTables& policy) {
    const std::int64_t V = params.VSize;
    const std::int64_t N = params.Timeslot;
    const std::int64_t M = params.hhat;
    PolicyTables& P = policy;

    double* openValue = P.openValue.row(t, d);
    double* greedyOpenValue = P.greedyOpenValue.row(t, d);
    double* openOpened = P.openOpened.row(t, d);
    double* greedyOpenOpened = P.greedyOpenOpened.row(t, d);
    double* closeValue = P.closeValue.row(t, d);
    double* closeOpened = P.closeOpened.row(t, d);

    // Open, vial used up at slot m: every slot n <= m-V has slot m among its
    // terms, and they all add the same value read at m. Ascending m keeps
    // each slot's terms in order.
    const double* slotValueLess = P.slotValue.row(t, d - 1);
    const double* greedySlotValueLess = P.greedySlotValue.row(t, d - 1);
    const double* slotOpenedLess = P.slotOpened.row(t, d - 1);
    const double* greedySlotOpenedLess = P.greedySlotOpened.row(t, d - 1);
    for (std::int64_t m = M + 1 + V; m <= N; ++m) {
        addWeighted4(openValue, greedyOpenValue, openOpened, greedyOpenOpened,
                     static_cast<double>(V) + slotValueLess[m], static_cast<double>(V) + greedySlotValueLess[m],
                     1 + slotOpenedLess[m], 1 + greedySlotOpenedLess[m], sweep.vialExhaustByM.row(m), M + 1, m - V);
    }

    // Open, vial not used up: k patients served, then the next session opens
    // with one vial fewer. Slot n has weight for k <= N-n+1 only.
    const double nextValue = P.expectedVaccinations.at(t - 1, d - 1, 0);
    const double nextGreedyValue = P.greedyExpectedVaccinations.at(t - 1, d - 1, 0);
    const double nextOpened = P.expectedOpen.at(t - 1, d - 1, 0);
    const double nextGreedyOpened = P.greedyExpectedOpen.at(t - 1, d - 1, 0);
    const std::int64_t kLast = std::min(V, N);
    for (std::int64_t k = 1; k <= kLast; ++k) {
        addWeighted4(openValue, greedyOpenValue, openOpened, greedyOpenOpened, static_cast<double>(k) + nextValue,
                     static_cast<double>(k) + nextGreedyValue, 1 + nextOpened, 1 + nextGreedyOpened,
                     sweep.laterArrivalsByK.row(static_cast<std::size_t>(k)), M + 1, N - k + 1);
    }

    // Close: j patients carried into the next opening with the same vials.
    const double* carriedValue = P.expectedVaccinations.row(t - 1, d);
    const double* carriedOpened = P.expectedOpen.row(t - 1, d);
    for (std::int64_t j = 1; j <= sweep.closeLastCount; ++j) {
        addWeighted2(closeValue, closeOpened, carriedValue[j], carriedOpened[j],
                     sweep.closeWeightByJ.row(static_cast<std::size_t>(j)), M + 1, sweep.closeLastSlot[j]);
    }

    double* slotValue = P.slotValue.row(t, d);
    double* slotOpened = P.slotOpened.row(t, d);
    double* greedySlotValue = P.greedySlotValue.row(t, d);
    double* greedySlotOpened = P.greedySlotOpened.row(t, d);
    for (std::int64_t n = M + 1; n <= N; ++n) {
        // The optimal policy closes on a tie; the greedy one always opens.
        const bool close = closeValue[n] >= openValue[n];
        slotValue[n] = close ? closeValue[n] : openValue[n];
        slotOpened[n] = close ? closeOpened[n] : openOpened[n];
        greedySlotValue[n] = greedyOpenValue[n];
        greedySlotOpened[n] = greedyOpenOpened[n];
    }
}

}  // namespace vialpolicy
