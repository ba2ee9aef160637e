#include "policy/SlotDecisionRow.h"

#include <algorithm>

#include "policy/VectorClones.h"

namespace vialpolicy {

namespace {

// Slots are taken in groups whose sums stay in registers while all their
// terms are added (zero weights pad a group: see BackwardInduction.h).
constexpr std::int64_t lanes = inductionLanes;

}  // namespace

VIALPOLICY_VECTOR_CLONES
std::int32_t evaluateSlotDecisionRow(const ModelParameters& params, const InductionKernels& kernels,
                                     const SlotDecisionInputs& inputs, Expectations* slots, unsigned char* opens) {
    const std::int64_t V = params.VSize;
    const std::int64_t N = params.Timeslot;
    const std::int64_t M = params.hhat;
    const Expectations* less = inputs.slotsWithOneVialLess;
    const Expectations& next = inputs.nextOpeningWithOneVialLess;

    // At the opening slots neither option is evaluated and both values are
    // taken as 0, equal, so the threshold starts at the last of them.
    std::int32_t threshold = static_cast<std::int32_t>(M);

    for (std::int64_t first = M + 1; first <= N; first += lanes) {
        // Open, and the vial runs dry at slot m after serving V patients; each
        // slot's terms in ascending m. Then open, and only k patients come
        // before the session ends; each slot's terms in ascending k.
        LaneExpectations open;
        for (std::int64_t m = first + V; m <= N; ++m) {
            const LaneGroup w = loadLanes(kernels.vialExhaustByM.row(static_cast<std::size_t>(m)) + first);
            accumulate(open, adding(static_cast<double>(V), 1.0, less[m]), w);
        }
        const std::int64_t kLast = std::min(V, N - first + 1);
        for (std::int64_t k = 1; k <= kLast; ++k) {
            const LaneGroup u = loadLanes(kernels.laterArrivalsByK.row(static_cast<std::size_t>(k)) + first);
            accumulate(open, adding(static_cast<double>(k), 1.0, next), u);
        }

        // Close: j patients carried into the next opening, in ascending j.
        LaneGroup closeValue;
        LaneGroup closeOpened;
        for (std::int64_t j = 1; j <= kernels.closeLastCount; ++j) {
            if (kernels.closeLastSlot[static_cast<std::size_t>(j)] < first) {
                continue;  // no slot of the group tracks j
            }
            const LaneGroup c = loadLanes(kernels.closeWeightByJ.row(static_cast<std::size_t>(j)) + first);
            addTerm(closeValue, inputs.carriedValue[j], c);
            addTerm(closeOpened, inputs.carriedOpened[j], c);
        }

        double openValue[lanes];
        double openGreedyValue[lanes];
        double openOpened[lanes];
        double openGreedyOpened[lanes];
        double close[lanes];
        double closedOpened[lanes];
        storeLanes(open.value, openValue);
        storeLanes(open.greedyValue, openGreedyValue);
        storeLanes(open.opened, openOpened);
        storeLanes(open.greedyOpened, openGreedyOpened);
        storeLanes(closeValue, close);
        storeLanes(closeOpened, closedOpened);
        const std::int64_t count = std::min(lanes, N - first + 1);
        for (std::int64_t i = 0; i < count; ++i) {
            const std::int64_t n = first + i;
            // The optimal policy closes on a tie; the greedy one always opens.
            const bool closes = close[i] >= openValue[i];
            Expectations& slot = slots[n];
            slot.value = closes ? close[i] : openValue[i];
            slot.opened = closes ? closedOpened[i] : openOpened[i];
            slot.greedyValue = openGreedyValue[i];
            slot.greedyOpened = openGreedyOpened[i];
            if (slot.value == openValue[i]) {
                threshold = static_cast<std::int32_t>(n);
            }
            if (opens != nullptr) {
                opens[n] = closes ? 0 : 1;
            }
        }
    }
    return threshold;
}

}  // namespace vialpolicy
