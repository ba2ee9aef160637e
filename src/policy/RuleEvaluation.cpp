#include "policy/RuleEvaluation.h"

#include <algorithm>
#include <cmath>

#include "policy/InductionDriver.h"
#include "policy/LaneGroup.h"
#include "policy/VectorClones.h"

namespace vialpolicy {

namespace {

constexpr std::int64_t lanes = inductionLanes;

std::size_t index(std::int64_t value) { return static_cast<std::size_t>(value); }

// Columns of a continuation row: r = 0..min(V-1, N-M), then one group of
// lanes, so that a group reads inside the row.
std::uint64_t continuationColumns(const ModelParameters& params) {
    return static_cast<std::uint64_t>(std::min<std::int64_t>(params.VSize - 1, params.Timeslot - params.hhat)) + 1 +
           static_cast<std::uint64_t>(lanes);
}

// A rule's sums are two per lane group; a few neighbouring groups advance
// together so that enough independent sums are in flight to keep the vector
// unit busy. A group that joins the others earlier than its own first term
// (a larger slot, or a larger leftover count) receives terms of weight
// exactly +0.0 there, and later-than-its-last terms likewise, which leave its
// sums unchanged (see BackwardInduction.h); each lane's own terms still come
// in their order.
constexpr int groupsInFlight = 4;

// The open sums of the groups of slots first, first+8, ...: the vial runs dry
// at slot m (ascending m), then only k patients come before the session ends
// (ascending k). Each sum as in the optimal evaluation's slot decision row
// (SlotDecisionRow.cpp), for the two expectations a rule carries.
template <int G, bool Opened>
[[gnu::always_inline]] inline void openSums(const ModelParameters& params, const InductionKernels& kernels, std::int64_t first,
                     const RuleExpectations* less, RuleExpectations next, LaneGroup* value, LaneGroup* opened) {
    const std::int64_t V = params.VSize;
    const std::int64_t N = params.Timeslot;
    for (std::int64_t m = first + V; m <= N; ++m) {
        const double* row = kernels.vialExhaustByM.row(index(m)) + first;
        const double termValue = static_cast<double>(V) + less[m].value;
        const double termOpened = 1.0 + less[m].opened;
        for (int g = 0; g < G; ++g) {
            const LaneGroup w = loadLanes(row + g * lanes);
            addTerm(value[g], termValue, w);
            if constexpr (Opened) {
                addTerm(opened[g], termOpened, w);
            }
        }
    }
    const std::int64_t kLast = std::min(V, N - first + 1);
    for (std::int64_t k = 1; k <= kLast; ++k) {
        const double* row = kernels.laterArrivalsByK.row(index(k)) + first;
        const double termValue = static_cast<double>(k) + next.value;
        const double termOpened = 1.0 + next.opened;
        for (int g = 0; g < G; ++g) {
            const LaneGroup u = loadLanes(row + g * lanes);
            addTerm(value[g], termValue, u);
            if constexpr (Opened) {
                addTerm(opened[g], termOpened, u);
            }
        }
    }
}

// The close sums of the same groups: j patients carried into the next
// opening, in ascending j.
template <int G, bool Opened>
[[gnu::always_inline]] inline void closeSums(const InductionKernels& kernels, std::int64_t first, const double* carriedValue,
                      const double* carriedOpened, LaneGroup* value, LaneGroup* opened) {
    for (std::int64_t j = 1; j <= kernels.closeLastCount; ++j) {
        if (kernels.closeLastSlot[index(j)] < first) {
            continue;  // no slot of the groups tracks j
        }
        const double* row = kernels.closeWeightByJ.row(index(j)) + first;
        for (int g = 0; g < G; ++g) {
            const LaneGroup c = loadLanes(row + g * lanes);
            addTerm(value[g], carriedValue[j], c);
            if constexpr (Opened) {
                addTerm(opened[g], carriedOpened[j], c);
            }
        }
    }
}

template <int G, bool Opened>
[[gnu::always_inline]] inline void slotGroups(const ModelParameters& params, const InductionKernels& kernels, const unsigned char* opens,
                       std::int64_t first, const RuleExpectations* less, RuleExpectations next,
                       const double* carriedValue, const double* carriedOpened, RuleExpectations* slots) {
    const std::int64_t N = params.Timeslot;
    const std::int64_t count = std::min<std::int64_t>(G * lanes, N - first + 1);
    bool anyOpens = false;
    bool anyCloses = false;
    for (std::int64_t i = 0; i < count; ++i) {
        (opens[first + i] != 0 ? anyOpens : anyCloses) = true;
    }
    LaneGroup openValue[G];
    LaneGroup openOpened[G];
    LaneGroup closeValue[G];
    LaneGroup closeOpened[G];
    if (anyOpens) {
        openSums<G, Opened>(params, kernels, first, less, next, openValue, openOpened);
    }
    if (anyCloses) {
        closeSums<G, Opened>(kernels, first, carriedValue, carriedOpened, closeValue, closeOpened);
    }
    for (int g = 0; g < G; ++g) {
        double stored[4][lanes];
        storeLanes(openValue[g], stored[0]);
        storeLanes(openOpened[g], stored[1]);
        storeLanes(closeValue[g], stored[2]);
        storeLanes(closeOpened[g], stored[3]);
        for (std::int64_t i = 0; i < lanes && g * lanes + i < count; ++i) {
            const std::int64_t n = first + g * lanes + i;
            slots[n] = opens[n] == 0 ? RuleExpectations{stored[2][i], stored[3][i]}
                                     : RuleExpectations{stored[0][i], stored[1][i]};
        }
    }
}

// The slot decisions of one (t, d) step under the rule: each slot takes the
// option the rule names. Groups of slots where the rule opens everywhere
// and groups where it closes everywhere go separately, so that neither
// forms the sums of an option it does not take.
template <bool Opened>
[[gnu::always_inline]] inline void ruleSlotRowBody(const ModelParameters& params, const InductionKernels& kernels, const unsigned char* opens,
                 const RuleExpectations* less, RuleExpectations next, const double* carriedValue,
                 const double* carriedOpened, RuleExpectations* slots) {
    const std::int64_t N = params.Timeslot;
    const std::int64_t M = params.hhat;
    std::int64_t first = M + 1;
    while (first <= N) {
        // Up to groupsInFlight groups that each hold a slot of the session and
        // share the rule's choice pattern (all open, all close, or mixed).
        const auto kindOf = [&](std::int64_t start) {
            int kind = 0;
            for (std::int64_t n = start; n < start + lanes && n <= N; ++n) {
                kind |= opens[n] != 0 ? 1 : 2;
            }
            return kind;
        };
        const int kind = kindOf(first);
        int G = 1;
        while (G < groupsInFlight && first + G * lanes <= N && kindOf(first + G * lanes) == kind) {
            ++G;
        }
        switch (G) {
            case 4: slotGroups<4, Opened>(params, kernels, opens, first, less, next, carriedValue, carriedOpened, slots); break;
            case 3: slotGroups<3, Opened>(params, kernels, opens, first, less, next, carriedValue, carriedOpened, slots); break;
            case 2: slotGroups<2, Opened>(params, kernels, opens, first, less, next, carriedValue, carriedOpened, slots); break;
            default: slotGroups<1, Opened>(params, kernels, opens, first, less, next, carriedValue, carriedOpened, slots); break;
        }
        first += G * lanes;
    }
}

template <int G, bool Opened>
[[gnu::always_inline]] inline void continuationGroups(std::int64_t first, std::int64_t R, const ModelParameters& params,
                               const InductionKernels& rearranged, const RuleExpectations* slots, const double* doses,
                               double* value, double* opened) {
    const std::int64_t N = params.Timeslot;
    const std::int64_t M = params.hhat;
    LaneGroup sumsValue[G];
    LaneGroup sumsOpened[G];
    LaneGroup dosesLeft[G];
    for (int g = 0; g < G; ++g) {
        sumsValue[g] = loadLanes(value + first + g * lanes);
        sumsOpened[g] = loadLanes(opened + first + g * lanes);
        dosesLeft[g] = loadLanes(doses + first + g * lanes);
    }
    for (std::int64_t m = M + first + 1; m <= N; ++m) {
        const double* row = rearranged.leftoverExhaustByM.row(index(m)) + first;
        const double slotValue = slots[m].value;
        const double slotOpened = slots[m].opened;
        for (int g = 0; g < G; ++g) {
            const LaneGroup u = loadLanes(row + g * lanes);
            addTerm(sumsValue[g], addToLanes(dosesLeft[g], slotValue), u);
            if constexpr (Opened) {
                addTerm(sumsOpened[g], slotOpened, u);
            }
        }
    }
    const std::int64_t count = std::min<std::int64_t>(G * lanes, R - first + 1);
    for (int g = 0; g < G; ++g) {
        double stored[2][lanes];
        storeLanes(sumsValue[g], stored[0]);
        storeLanes(sumsOpened[g], stored[1]);
        for (std::int64_t i = 0; i < lanes && g * lanes + i < count; ++i) {
            value[first + g * lanes + i] = stored[0][i];
            opened[first + g * lanes + i] = stored[1][i];
        }
    }
}

// The continuation sums that start from dLeft vials, as the optimal
// evaluation forms them (OpeningContinuations.cpp), for the two expectations.
template <bool Opened>
[[gnu::always_inline]] inline void ruleContinuationsBody(std::int32_t dLeft, const ModelParameters& params, const SessionKernels& kernels,
                       const InductionKernels& rearranged, const RuleExpectations* slots,
                       RuleExpectations nextOpening, RuleWorkspace& workspace) {
    const std::int64_t R = rearranged.leftoverLast;
    double* value = workspace.continuationValue.row(index(dLeft));
    double* opened = workspace.continuationOpened.row(index(dLeft));
    const double* doses = workspace.doses.data();

    // k-terms; the running sum after term k is the k-part of r = k.
    double sumValue = 0.0;
    double sumOpened = 0.0;
    for (std::int64_t k = 0; k <= R; ++k) {
        const double weight = kernels.leftoverArrivalsPmf[index(k)];
        sumValue = sumValue + (static_cast<double>(k) + nextOpening.value) * weight;
        if constexpr (Opened) {
            sumOpened = sumOpened + nextOpening.opened * weight;
        }
        value[k] = sumValue;
        opened[k] = sumOpened;
    }

    // m-terms, in ascending m after the k-terms of each r; the groups of
    // counts r start together at the first group's first m.
    for (std::int64_t first = 0; first <= R;) {
        const std::int64_t groups = std::min<std::int64_t>(groupsInFlight, (R - first) / lanes + 1);
        switch (groups) {
            case 4: continuationGroups<4, Opened>(first, R, params, rearranged, slots, doses, value, opened); break;
            case 3: continuationGroups<3, Opened>(first, R, params, rearranged, slots, doses, value, opened); break;
            case 2: continuationGroups<2, Opened>(first, R, params, rearranged, slots, doses, value, opened); break;
            default: continuationGroups<1, Opened>(first, R, params, rearranged, slots, doses, value, opened); break;
        }
        first += groups * lanes;
    }
}

// The opening of (t, d) for every carried count j = 0..min(carriedBound,
// N-M), as the optimal evaluation forms it (OpeningContinuations.cpp), for
// the two expectations; the row holds zeros when it starts.
template <bool Opened>
[[gnu::always_inline]] inline void ruleOpeningBody(std::int32_t d, std::int32_t carriedBound, const ModelParameters& params,
                 const SessionKernels& kernels, const InductionKernels& rearranged, const RuleWorkspace& workspace,
                 double* __restrict value, double* __restrict opened) {
    const std::int64_t V = params.VSize;
    const std::int64_t N = params.Timeslot;
    const std::int64_t M = params.hhat;
    const std::int64_t dosesInStock = V * d;
    const std::int64_t J = std::min<std::int64_t>(carriedBound, N - M);
    const std::int64_t A = std::min(M, dosesInStock);

    const std::int64_t bLast = rearranged.onlyNoneReturn ? 0 : J;
    for (std::int64_t a = 0; a <= A; ++a) {
        const double w = (dosesInStock < M && a >= A) ? kernels.openingArrivalsTail[index(a)]
                                                      : kernels.openingArrivalsPmf[index(a)];
        for (std::int64_t b = 0; b <= bLast; ++b) {
            if (rearranged.returnUsed[index(b)] == 0) {
                continue;  // every return weight of b is exactly 0: the terms add +0.0
            }
            const std::int64_t x = std::min(a + b, dosesInStock);
            const std::int64_t o = static_cast<std::int64_t>(std::ceil(static_cast<double>(x) / static_cast<double>(V)));
            const std::size_t dLeft = static_cast<std::size_t>(d - o);
            const std::size_t r = static_cast<std::size_t>(std::min(o * V - x, rearranged.leftoverLast));
            const double termValue = (static_cast<double>(x) + workspace.continuationValue.at(dLeft, r)) * w;
            const double termOpened = (static_cast<double>(o) + workspace.continuationOpened.at(dLeft, r)) * w;
            const double* __restrict back = rearranged.returnByB.row(index(b));
            if (rearranged.onlyNoneReturn) {
                for (const std::int64_t j : rearranged.distinctCarried) {
                    if (j > J) {
                        break;
                    }
                    value[j] = termValue * back[j] + value[j];
                    if constexpr (Opened) {
                        opened[j] = termOpened * back[j] + opened[j];
                    }
                }
                continue;
            }
            for (std::int64_t j = b; j <= J; ++j) {
                value[j] = termValue * back[j] + value[j];
                if constexpr (Opened) {
                    opened[j] = termOpened * back[j] + opened[j];
                }
            }
        }
    }
    if (rearranged.onlyNoneReturn) {
        for (std::int64_t j = 0; j <= J; ++j) {
            const std::size_t like = index(rearranged.likeCarried[index(j)]);
            value[j] = value[like];
            opened[j] = opened[like];
        }
    }
}

// Each stage compiled twice: with the vials opened, and with the
// vaccinations alone (their sums never read the vial sums).
VIALPOLICY_VECTOR_CLONES
void ruleSlotRow(bool withOpened, const ModelParameters& params, const InductionKernels& kernels,
                 const unsigned char* opens, const RuleExpectations* less, RuleExpectations next,
                 const double* carriedValue, const double* carriedOpened, RuleExpectations* slots) {
    if (withOpened) {
        ruleSlotRowBody<true>(params, kernels, opens, less, next, carriedValue, carriedOpened, slots);
    } else {
        ruleSlotRowBody<false>(params, kernels, opens, less, next, carriedValue, carriedOpened, slots);
    }
}

VIALPOLICY_VECTOR_CLONES
void ruleContinuations(bool withOpened, std::int32_t dLeft, const ModelParameters& params,
                       const SessionKernels& kernels, const InductionKernels& rearranged,
                       const RuleExpectations* slots, RuleExpectations nextOpening, RuleWorkspace& workspace) {
    if (withOpened) {
        ruleContinuationsBody<true>(dLeft, params, kernels, rearranged, slots, nextOpening, workspace);
    } else {
        ruleContinuationsBody<false>(dLeft, params, kernels, rearranged, slots, nextOpening, workspace);
    }
}

VIALPOLICY_VECTOR_CLONES
void ruleOpening(bool withOpened, std::int32_t d, std::int32_t carriedBound, const ModelParameters& params,
                 const SessionKernels& kernels, const InductionKernels& rearranged, const RuleWorkspace& workspace,
                 double* value, double* opened) {
    if (withOpened) {
        ruleOpeningBody<true>(d, carriedBound, params, kernels, rearranged, workspace, value, opened);
    } else {
        ruleOpeningBody<false>(d, carriedBound, params, kernels, rearranged, workspace, value, opened);
    }
}

RuleExpectations openingOf(const RuleWorkspace& workspace, std::int32_t t, std::int32_t d, std::size_t j) {
    return {workspace.openingValue.at(index(t) % 2, index(d), j), workspace.openingOpened.at(index(t) % 2, index(d), j)};
}

}  // namespace

void sizeRuleWorkspace(RuleWorkspace& workspace, const ModelParameters& params, std::int32_t kernelSets,
                       TableSizing& sizing) {
    const std::uint64_t vials = static_cast<std::uint64_t>(params.IInv) + 1;       // d = 0..D
    const std::uint64_t slots = static_cast<std::uint64_t>(params.Timeslot) + 2;   // n = 0..N+1
    const std::uint64_t carried = static_cast<std::uint64_t>(params.Timeslot - params.hhat) + 1;  // j = 0..N-M
    const std::uint64_t leftover = continuationColumns(params);
    sizeTable(workspace.openingValue, 2, vials, carried, sizing);
    sizeTable(workspace.openingOpened, 2, vials, carried, sizing);
    sizeTable(workspace.slots, 2, slots, sizing);
    sizeTable(workspace.continuationValue, vials, leftover, sizing);
    sizeTable(workspace.continuationOpened, vials, leftover, sizing);
    sizeVector(workspace.doses, leftover, sizing);
    sizeTable(workspace.opens, static_cast<std::uint64_t>(kernelSets), slots, sizing);
    if (sizing.create) {
        for (std::size_t r = 0; r < workspace.doses.size(); ++r) {
            workspace.doses[r] = static_cast<double>(r);
        }
    }
}

RuleExpectations evaluateClinicRule(const ClinicRule& rule, const ModelParameters& params,
                                    const KernelTables& kernels, const std::vector<InductionKernels>& rearranged,
                                    RuleWorkspace& workspace, bool withOpened) {
    const std::int32_t T = params.Nses;
    const std::int32_t D = params.IInv;
    if (T < 1 || D < 1) {
        return {};
    }
    // The rule's choice at every later slot, for each kernel set (the
    // minimum-use rule reads the session's slot probability).
    for (std::size_t set = 0; set < kernels.kernelSets.size(); ++set) {
        unsigned char* opens = workspace.opens.row(set);
        for (std::int32_t n = params.hhat + 1; n <= params.Timeslot; ++n) {
            opens[n] = ruleOpens(rule, n, kernels.kernelSets[set].slotProb, params) ? 1 : 0;
        }
    }
    // Session 0, after the horizon, and every opening without a vial hold
    // zeros; the entries of an earlier rule are cleared.
    std::fill(workspace.openingValue.values.begin(), workspace.openingValue.values.end(), 0.0);
    std::fill(workspace.openingOpened.values.begin(), workspace.openingOpened.values.end(), 0.0);

    const std::size_t carried = workspace.openingValue.last;
    RuleExpectations start;
    const InductionSteps steps{
        [&](int, std::int32_t t) {
            const std::size_t set = index(kernels.kernelOfSession[index(t)]);
            RuleExpectations* noVial = workspace.slots.row(0);
            std::fill(noVial, noVial + workspace.slots.columns, RuleExpectations{});
            ruleContinuations(withOpened, 0, params, kernels.kernelSets[set], rearranged[set], noVial,
                              openingOf(workspace, t - 1, 0, 0), workspace);
        },
        [&](int, std::int32_t t, std::int32_t d) {
            const std::size_t set = index(kernels.kernelOfSession[index(t)]);
            const SessionKernels& sessionKernels = kernels.kernelSets[set];
            const std::size_t next = index(t - 1) % 2;
            const std::size_t own = index(t) % 2;
            RuleExpectations* slots = workspace.slots.row(index(d) % 2);
            ruleSlotRow(withOpened, params, rearranged[set], workspace.opens.row(set), workspace.slots.row(index(d - 1) % 2),
                        openingOf(workspace, t - 1, d - 1, 0), workspace.openingValue.row(next, index(d)),
                        workspace.openingOpened.row(next, index(d)), slots);
            ruleContinuations(withOpened, d, params, sessionKernels, rearranged[set], slots, openingOf(workspace, t - 1, d, 0),
                              workspace);
            double* value = workspace.openingValue.row(own, index(d));
            double* opened = workspace.openingOpened.row(own, index(d));
            std::fill(value, value + carried, 0.0);
            std::fill(opened, opened + carried, 0.0);
            ruleOpening(withOpened, d, kernels.openingCarryCutoff[index(t) + 1], params, sessionKernels, rearranged[set],
                        workspace, value, opened);
            if (t == T && d == D) {
                start = {value[0], withOpened ? opened[0] : 0.0};
            }
        }};
    driveInduction(T, D, 1, InductionProgress{}, steps);
    return start;
}

}  // namespace vialpolicy
