#include "policy/SlotDecisionRow.h"

#include <algorithm>

#include "policy/LaneGroup.h"
#include "policy/VectorClones.h"

namespace vialpolicy {

namespace {

// Slots are taken in groups whose sums stay in registers while all their
// terms are added; the rearranged kernels have a group of zero columns past
// slot N+1, so a group never reads outside them. A slot for which a term is
// not part of its sum has weight exactly 0.0 there: it receives +0.0 and
// keeps its value.
constexpr std::int64_t lanes = sweepLanes;

}  // namespace

VIALPOLICY_VECTOR_CLONES
void evaluateSlotDecisionRow(std::int32_t t, std::int32_t d, const ModelParameters& params,
                             const SweepKernels& sweep, PolicyTables& policy) {
    const std::int64_t V = params.VSize;
    const std::int64_t N = params.Timeslot;
    const std::int64_t M = params.hhat;
    PolicyTables& P = policy;

    // Values read with one vial fewer: at a later slot of this session, or at
    // the next session's opening with nobody carried over.
    const double* slotValueLess = P.slotValue.row(t, d - 1);
    const double* greedySlotValueLess = P.greedySlotValue.row(t, d - 1);
    const double* slotOpenedLess = P.slotOpened.row(t, d - 1);
    const double* greedySlotOpenedLess = P.greedySlotOpened.row(t, d - 1);
    const double nextValue = P.expectedVaccinations.at(t - 1, d - 1, 0);
    const double nextGreedyValue = P.greedyExpectedVaccinations.at(t - 1, d - 1, 0);
    const double nextOpened = P.expectedOpen.at(t - 1, d - 1, 0);
    const double nextGreedyOpened = P.greedyExpectedOpen.at(t - 1, d - 1, 0);
    // Values read after closing: the next session's opening with the same vials and j carried over.
    const double* carriedValue = P.expectedVaccinations.row(t - 1, d);
    const double* carriedOpened = P.expectedOpen.row(t - 1, d);

    for (std::int64_t first = M + 1; first <= N; first += lanes) {
        LaneGroup openValue;
        LaneGroup greedyOpenValue;
        LaneGroup openOpened;
        LaneGroup greedyOpenOpened;

        // Open, and the vial runs dry at slot m after serving V patients;
        // each slot's terms in ascending m.
        for (std::int64_t m = first + V; m <= N; ++m) {
            const LaneGroup w = loadLanes(sweep.vialExhaustByM.row(static_cast<std::size_t>(m)) + first);
            addTerm(openValue, static_cast<double>(V) + slotValueLess[m], w);
            addTerm(greedyOpenValue, static_cast<double>(V) + greedySlotValueLess[m], w);
            addTerm(openOpened, 1 + slotOpenedLess[m], w);
            addTerm(greedyOpenOpened, 1 + greedySlotOpenedLess[m], w);
        }

        // Open, and only k patients come before the session ends; each
        // slot's terms in ascending k, after those above.
        const std::int64_t kLast = std::min(V, N - first + 1);
        for (std::int64_t k = 1; k <= kLast; ++k) {
            const LaneGroup u = loadLanes(sweep.laterArrivalsByK.row(static_cast<std::size_t>(k)) + first);
            addTerm(openValue, static_cast<double>(k) + nextValue, u);
            addTerm(greedyOpenValue, static_cast<double>(k) + nextGreedyValue, u);
            addTerm(openOpened, 1 + nextOpened, u);
            addTerm(greedyOpenOpened, 1 + nextGreedyOpened, u);
        }

        // Close: j patients carried into the next opening, in ascending j.
        LaneGroup closeValue;
        LaneGroup closeOpened;
        for (std::int64_t j = 1; j <= sweep.closeLastCount; ++j) {
            if (sweep.closeLastSlot[static_cast<std::size_t>(j)] < first) {
                continue;  // no slot of the block tracks j
            }
            const LaneGroup c = loadLanes(sweep.closeWeightByJ.row(static_cast<std::size_t>(j)) + first);
            addTerm(closeValue, carriedValue[j], c);
            addTerm(closeOpened, carriedOpened[j], c);
        }

        // The optimal policy closes on a tie; the greedy one always opens.
        double open[lanes];
        double greedyOpen[lanes];
        double opened[lanes];
        double greedyOpened[lanes];
        double close[lanes];
        double closedOpened[lanes];
        storeLanes(openValue, open);
        storeLanes(greedyOpenValue, greedyOpen);
        storeLanes(openOpened, opened);
        storeLanes(greedyOpenOpened, greedyOpened);
        storeLanes(closeValue, close);
        storeLanes(closeOpened, closedOpened);
        const std::int64_t count = std::min(lanes, N - first + 1);
        for (std::int64_t i = 0; i < count; ++i) {
            const std::int64_t n = first + i;
            const bool closes = close[i] >= open[i];
            P.openValue.at(t, d, n) = open[i];
            P.greedyOpenValue.at(t, d, n) = greedyOpen[i];
            P.openOpened.at(t, d, n) = opened[i];
            P.greedyOpenOpened.at(t, d, n) = greedyOpened[i];
            P.closeValue.at(t, d, n) = close[i];
            P.closeOpened.at(t, d, n) = closedOpened[i];
            P.slotValue.at(t, d, n) = closes ? close[i] : open[i];
            P.slotOpened.at(t, d, n) = closes ? closedOpened[i] : opened[i];
            P.greedySlotValue.at(t, d, n) = greedyOpen[i];
            P.greedySlotOpened.at(t, d, n) = greedyOpened[i];
        }
    }
}

}  // namespace vialpolicy
