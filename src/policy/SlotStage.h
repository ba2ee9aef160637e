// The slot stage, written once for every pass (PolicyPass.h): the decision
// at every later slot n = M+1..N of one (session, vials) step, when the
// patient at slot n finds no opened dose left, for each policy of the pass.
// Each policy's two options are formed the same way; only what decides
// between them differs. All slots of the step advance together in groups of
// lanes; the exactness of that arrangement is argued in BackwardInduction.h.
#pragma once

#include <algorithm>
#include <cstdint>

#include "model/ModelParameters.h"
#include "policy/Expectations.h"
#include "policy/InductionKernels.h"
#include "policy/LaneGroup.h"
#include "policy/PolicyPass.h"

namespace vialpolicy {

// What one policy's slot stage of step (t, d) reads and writes.
struct PolicySlotRow {
    const PolicyExpectations* slotsWithOneVialLess = nullptr;  // [m]: slot m of session t with d-1 vials
    // [k], k = 1..min(V, N): session t-1 opens with d-1 vials after a vial
    // opened at a later slot served k patients and was not emptied: nobody
    // carried, and its V-k doses kept where vials are kept.
    const PolicyExpectations* afterNewVial = nullptr;
    const double* carriedValue = nullptr;   // [j]: session t-1 opens with d vials and j carried (policies that may close)
    const double* carriedOpened = nullptr;  // the same, vials opened
    // No vial left (d = 0, evaluated where vials are delivered later):
    // opening is impossible and every policy closes, the greedy one too.
    bool noVial = false;
    const unsigned char* fixedOpens = nullptr;  // fixed choice: [n], a FixedChoice
    PolicyExpectations* slots = nullptr;        // [n], n = M+1..N: the option the policy takes, written
    unsigned char* keptOpens = nullptr;  // optimal choice, when given: [n] = 1 where it opens, 0 where it closes
    // Optimal choice, written: the last slot n = 1..N at which the chosen
    // value equals the value of opening (at the opening slots both are taken
    // as 0, so it is at least M).
    std::int32_t closeThreshold = 0;
};

namespace slotstage {

inline constexpr std::int64_t lanes = inductionLanes;

// The optimal policy's choice between the two options: close on a tie; a
// comparison with a value that is not a number fails, and the vial is opened.
[[gnu::always_inline]] inline bool closesOnValues(const PolicyExpectations& opening,
                                                  const PolicyExpectations& closing) {
    return closing.value >= opening.value;
}

// Evaluates the slots first..first+8*Groups-1 (those up to N are kept) for
// every policy of the pass. Groups side by side share every term's factor
// and keep more independent sums in flight. Each group reads the m, k and j
// ranges of the first one: the weights of the later groups outside their
// own ranges are exactly 0 (the rearranged tables hold zeros there), so
// those terms add +0.0.
template <class Pass, int Groups>
[[gnu::always_inline]] inline void evaluateGroups(std::int64_t first, const ModelParameters& params,
                                                  const InductionKernels& kernels, PolicySlotRow* policy) {
    constexpr int P = Pass::policies;
    const std::int64_t V = params.VSize;
    const std::int64_t N = params.Timeslot;

    // An option that no policy of the pass takes at any slot of the groups is
    // not formed: a lane's sums never depend on another lane's or another
    // policy's, so no value that is read changes.
    bool anyOpens = false;
    bool anyCloses = false;
    const bool noVial = policy[0].noVial;  // the same step for every policy of the pass
    for (int p = 0; p < P && !noVial; ++p) {
        switch (Pass::choiceOf(p)) {
            case SlotChoice::optimal:
                anyOpens = true;
                anyCloses = true;
                break;
            case SlotChoice::alwaysOpen:
                anyOpens = true;
                break;
            case SlotChoice::fixed: {
                const std::int64_t count = std::min(Groups * lanes, N - first + 1);
                for (std::int64_t i = 0; i < count; ++i) {
                    const unsigned char choice = policy[p].fixedOpens[first + i];
                    anyOpens = anyOpens || choice != closesAtSlot;
                    anyCloses = anyCloses || choice != opensAtSlot;
                }
                break;
            }
        }
    }

    // Open, and the vial runs dry at slot m after serving V patients; each
    // slot's terms in ascending m. Then open, and only k patients come
    // before the session ends; each slot's terms in ascending k.
    LaneGroup openValue[Groups][P];
    LaneGroup openOpened[Groups][P];
    if (anyOpens) {
        for (std::int64_t m = first + V; m <= N; ++m) {
            const double* weights = kernels.vialExhaustByM.row(static_cast<std::size_t>(m)) + first;
            for (int g = 0; g < Groups; ++g) {
                const LaneGroup w = loadLanes(weights + g * lanes);
                for (int p = 0; p < P; ++p) {
                    const PolicyExpectations term = adding(static_cast<double>(V), 1.0, policy[p].slotsWithOneVialLess[m]);
                    addTerm(openValue[g][p], term.value, w);
                    if constexpr (Pass::carriesOpened) {
                        addTerm(openOpened[g][p], term.opened, w);
                    }
                }
            }
        }
        const std::int64_t kLast = std::min(V, N - first + 1);
        for (std::int64_t k = 1; k <= kLast; ++k) {
            const double* weights = kernels.laterArrivalsByK.row(static_cast<std::size_t>(k)) + first;
            for (int g = 0; g < Groups; ++g) {
                const LaneGroup u = loadLanes(weights + g * lanes);
                for (int p = 0; p < P; ++p) {
                    const PolicyExpectations term = adding(static_cast<double>(k), 1.0, policy[p].afterNewVial[k]);
                    addTerm(openValue[g][p], term.value, u);
                    if constexpr (Pass::carriesOpened) {
                        addTerm(openOpened[g][p], term.opened, u);
                    }
                }
            }
        }
    }

    // Close: j patients carried into the next opening, in ascending j. A
    // policy that always opens has no close option, unless no vial is left.
    LaneGroup closeValue[Groups][P];
    LaneGroup closeOpened[Groups][P];
    anyCloses = anyCloses || noVial;
    if (anyCloses) {
        for (std::int64_t j = 1; j <= kernels.closeLastCount; ++j) {
            if (kernels.closeLastSlot[static_cast<std::size_t>(j)] < first) {
                continue;  // no slot of the groups tracks j
            }
            const double* weights = kernels.closeWeightByJ.row(static_cast<std::size_t>(j)) + first;
            for (int g = 0; g < Groups; ++g) {
                const LaneGroup c = loadLanes(weights + g * lanes);
                for (int p = 0; p < P; ++p) {
                    if (Pass::choiceOf(p) != SlotChoice::alwaysOpen || noVial) {
                        addTerm(closeValue[g][p], policy[p].carriedValue[j], c);
                        if constexpr (Pass::carriesOpened) {
                            addTerm(closeOpened[g][p], policy[p].carriedOpened[j], c);
                        }
                    }
                }
            }
        }
    }

    // Each policy takes its option at each slot.
    for (int g = 0; g < Groups; ++g) {
        const std::int64_t groupFirst = first + g * lanes;
        const std::int64_t count = std::min(lanes, N - groupFirst + 1);
        for (int p = 0; p < P; ++p) {
            double open[2][lanes];
            double close[2][lanes];
            storeLanes(openValue[g][p], open[0]);
            storeLanes(openOpened[g][p], open[1]);
            storeLanes(closeValue[g][p], close[0]);
            storeLanes(closeOpened[g][p], close[1]);
            PolicySlotRow& row = policy[p];
            for (std::int64_t i = 0; i < count; ++i) {
                const std::int64_t n = groupFirst + i;
                const PolicyExpectations opening{open[0][i], open[1][i]};
                const PolicyExpectations closing{close[0][i], close[1][i]};
                if (noVial) {
                    row.slots[n] = closing;  // no close threshold is taken without a vial
                    continue;
                }
                switch (Pass::choiceOf(p)) {
                    case SlotChoice::optimal: {
                        const bool closes = closesOnValues(opening, closing);
                        const PolicyExpectations chosen = closes ? closing : opening;
                        row.slots[n] = chosen;
                        if (chosen.value == opening.value) {
                            row.closeThreshold = static_cast<std::int32_t>(n);
                        }
                        if (row.keptOpens != nullptr) {
                            row.keptOpens[n] = closes ? 0 : 1;
                        }
                        break;
                    }
                    case SlotChoice::alwaysOpen:
                        row.slots[n] = opening;
                        break;
                    case SlotChoice::fixed: {
                        const unsigned char choice = row.fixedOpens[n];
                        const bool closes =
                            choice == closesAtSlot || (choice == betterAtSlot && closesOnValues(opening, closing));
                        row.slots[n] = closes ? closing : opening;
                        break;
                    }
                }
            }
        }
    }
}

}  // namespace slotstage

// The slot stage of step (t, d) for every policy of the pass: writes each
// policy's slots[n] for n = M+1..N, and, for a policy that chooses the
// optimal option, its close threshold and, when asked, its choices.
template <class Pass>
[[gnu::always_inline]] inline void evaluateSlotStage(const ModelParameters& params, const InductionKernels& kernels,
                                                     PolicySlotRow* policy) {
    constexpr std::int64_t lanes = slotstage::lanes;
    constexpr int Groups = Pass::groupsAtOnce;
    const std::int64_t N = params.Timeslot;
    const std::int64_t M = params.hhat;

    // At the opening slots neither option is evaluated and both values are
    // taken as 0, equal, so the threshold starts at the last of them.
    for (int p = 0; p < Pass::policies; ++p) {
        policy[p].closeThreshold = static_cast<std::int32_t>(M);
    }

    // Several groups at a time while the last of them has a slot, then one.
    std::int64_t first = M + 1;
    if constexpr (Groups > 1) {
        for (; first + (Groups - 1) * lanes <= N; first += Groups * lanes) {
            slotstage::evaluateGroups<Pass, Groups>(first, params, kernels, policy);
        }
    }
    for (; first <= N; first += lanes) {
        slotstage::evaluateGroups<Pass, 1>(first, params, kernels, policy);
    }
}

}  // namespace vialpolicy
