#include "policy/SlotDecisionRow.h"

#include <algorithm>

#include "policy/VectorClones.h"

namespace vialpolicy {

namespace {

// Slots are taken in groups whose sums stay in registers while all their
// terms are added (zero weights pad a group: see BackwardInduction.h).
constexpr std::int64_t lanes = inductionLanes;

// Evaluates the slots first..first+8*groups-1 (those up to N are kept).
// Groups side by side share every term's factor and keep more independent
// sums in flight. Each group reads the m, k and j ranges of the first one:
// the weights of the later groups outside their own ranges are exactly 0
// (the rearranged tables hold zeros there), so those terms add +0.0.
template <int groups>
[[gnu::always_inline]] inline std::int32_t evaluateGroups(std::int64_t first, const ModelParameters& params,
                                                          const InductionKernels& kernels,
                                                          const SlotDecisionInputs& inputs, Expectations* slots,
                                                          unsigned char* opens, std::int32_t threshold) {
    const std::int64_t V = params.VSize;
    const std::int64_t N = params.Timeslot;
    const Expectations* less = inputs.slotsWithOneVialLess;
    const Expectations& next = inputs.nextOpeningWithOneVialLess;

    // Open, and the vial runs dry at slot m after serving V patients; each
    // slot's terms in ascending m. Then open, and only k patients come
    // before the session ends; each slot's terms in ascending k.
    LaneExpectations open[groups];
    for (std::int64_t m = first + V; m <= N; ++m) {
        const Expectations term = adding(static_cast<double>(V), 1.0, less[m]);
        const double* weights = kernels.vialExhaustByM.row(static_cast<std::size_t>(m)) + first;
        for (int g = 0; g < groups; ++g) {
            accumulate(open[g], term, loadLanes(weights + g * lanes));
        }
    }
    const std::int64_t kLast = std::min(V, N - first + 1);
    for (std::int64_t k = 1; k <= kLast; ++k) {
        const Expectations term = adding(static_cast<double>(k), 1.0, next);
        const double* weights = kernels.laterArrivalsByK.row(static_cast<std::size_t>(k)) + first;
        for (int g = 0; g < groups; ++g) {
            accumulate(open[g], term, loadLanes(weights + g * lanes));
        }
    }

    // Close: j patients carried into the next opening, in ascending j.
    LaneGroup closeValue[groups];
    LaneGroup closeOpened[groups];
    for (std::int64_t j = 1; j <= kernels.closeLastCount; ++j) {
        if (kernels.closeLastSlot[static_cast<std::size_t>(j)] < first) {
            continue;  // no slot of the groups tracks j
        }
        const double carriedValue = inputs.carriedValue[j];
        const double carriedOpened = inputs.carriedOpened[j];
        const double* weights = kernels.closeWeightByJ.row(static_cast<std::size_t>(j)) + first;
        for (int g = 0; g < groups; ++g) {
            const LaneGroup c = loadLanes(weights + g * lanes);
            addTerm(closeValue[g], carriedValue, c);
            addTerm(closeOpened[g], carriedOpened, c);
        }
    }

    for (int g = 0; g < groups; ++g) {
        double openValue[lanes];
        double openGreedyValue[lanes];
        double openOpened[lanes];
        double openGreedyOpened[lanes];
        double close[lanes];
        double closedOpened[lanes];
        storeLanes(open[g].value, openValue);
        storeLanes(open[g].greedyValue, openGreedyValue);
        storeLanes(open[g].opened, openOpened);
        storeLanes(open[g].greedyOpened, openGreedyOpened);
        storeLanes(closeValue[g], close);
        storeLanes(closeOpened[g], closedOpened);
        const std::int64_t groupFirst = first + g * lanes;
        const std::int64_t count = std::min(lanes, N - groupFirst + 1);
        for (std::int64_t i = 0; i < count; ++i) {
            const std::int64_t n = groupFirst + i;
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

}  // namespace

VIALPOLICY_VECTOR_CLONES
std::int32_t evaluateSlotDecisionRow(const ModelParameters& params, const InductionKernels& kernels,
                                     const SlotDecisionInputs& inputs, Expectations* slots, unsigned char* opens) {
    const std::int64_t N = params.Timeslot;
    const std::int64_t M = params.hhat;

    // At the opening slots neither option is evaluated and both values are
    // taken as 0, equal, so the threshold starts at the last of them.
    std::int32_t threshold = static_cast<std::int32_t>(M);

    // Two groups at a time while a second group has a slot, then one.
    std::int64_t first = M + 1;
    for (; first + lanes <= N; first += 2 * lanes) {
        threshold = evaluateGroups<2>(first, params, kernels, inputs, slots, opens, threshold);
    }
    if (first <= N) {
        threshold = evaluateGroups<1>(first, params, kernels, inputs, slots, opens, threshold);
    }
    return threshold;
}

}  // namespace vialpolicy
