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

// The slot decisions of one (t, d) step under the rule: each slot takes the
// option the rule names. The sums are those of the optimal evaluation's slot
// decision row, term for term (SlotDecisionRow.cpp), for the two
// expectations a rule carries.
VIALPOLICY_VECTOR_CLONES
void ruleSlotRow(const ModelParameters& params, const InductionKernels& kernels, const unsigned char* opens,
                 const RuleExpectations* less, RuleExpectations next, const double* carriedValue,
                 const double* carriedOpened, RuleExpectations* slots) {
    const std::int64_t V = params.VSize;
    const std::int64_t N = params.Timeslot;
    const std::int64_t M = params.hhat;

    for (std::int64_t first = M + 1; first <= N; first += lanes) {
        const std::int64_t count = std::min(lanes, N - first + 1);
        bool anyOpens = false;
        bool anyCloses = false;
        for (std::int64_t i = 0; i < count; ++i) {
            (opens[first + i] != 0 ? anyOpens : anyCloses) = true;
        }

        // Open: the vial runs dry at slot m (ascending m), then only k
        // patients come before the session ends (ascending k).
        LaneGroup openValue;
        LaneGroup openOpened;
        if (anyOpens) {
            for (std::int64_t m = first + V; m <= N; ++m) {
                const LaneGroup w = loadLanes(kernels.vialExhaustByM.row(index(m)) + first);
                addTerm(openValue, static_cast<double>(V) + less[m].value, w);
                addTerm(openOpened, 1.0 + less[m].opened, w);
            }
            const std::int64_t kLast = std::min(V, N - first + 1);
            for (std::int64_t k = 1; k <= kLast; ++k) {
                const LaneGroup u = loadLanes(kernels.laterArrivalsByK.row(index(k)) + first);
                addTerm(openValue, static_cast<double>(k) + next.value, u);
                addTerm(openOpened, 1.0 + next.opened, u);
            }
        }

        // Close: j patients carried into the next opening, in ascending j.
        LaneGroup closeValue;
        LaneGroup closeOpened;
        if (anyCloses) {
            for (std::int64_t j = 1; j <= kernels.closeLastCount; ++j) {
                if (kernels.closeLastSlot[index(j)] < first) {
                    continue;  // no slot of the group tracks j
                }
                const LaneGroup c = loadLanes(kernels.closeWeightByJ.row(index(j)) + first);
                addTerm(closeValue, carriedValue[j], c);
                addTerm(closeOpened, carriedOpened[j], c);
            }
        }

        double stored[4][lanes];
        storeLanes(openValue, stored[0]);
        storeLanes(openOpened, stored[1]);
        storeLanes(closeValue, stored[2]);
        storeLanes(closeOpened, stored[3]);
        for (std::int64_t i = 0; i < count; ++i) {
            const bool closes = opens[first + i] == 0;
            slots[first + i] = closes ? RuleExpectations{stored[2][i], stored[3][i]}
                                      : RuleExpectations{stored[0][i], stored[1][i]};
        }
    }
}

// The continuation sums that start from dLeft vials, as the optimal
// evaluation forms them (OpeningContinuations.cpp), for the two expectations.
VIALPOLICY_VECTOR_CLONES
void ruleContinuations(std::int32_t dLeft, const ModelParameters& params, const SessionKernels& kernels,
                       const InductionKernels& rearranged, const RuleExpectations* slots,
                       RuleExpectations nextOpening, RuleWorkspace& workspace) {
    const std::int64_t N = params.Timeslot;
    const std::int64_t M = params.hhat;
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
        sumOpened = sumOpened + nextOpening.opened * weight;
        value[k] = sumValue;
        opened[k] = sumOpened;
    }

    // m-terms, in ascending m after the k-terms of each r.
    for (std::int64_t first = 0; first <= R; first += lanes) {
        const std::int64_t count = std::min(lanes, R - first + 1);
        LaneGroup sumsValue = loadLanes(value + first);
        LaneGroup sumsOpened = loadLanes(opened + first);
        const LaneGroup dosesLeft = loadLanes(doses + first);
        for (std::int64_t m = M + first + 1; m <= N; ++m) {
            const LaneGroup u = loadLanes(rearranged.leftoverExhaustByM.row(index(m)) + first);
            addTerm(sumsValue, addToLanes(dosesLeft, slots[m].value), u);
            addTerm(sumsOpened, slots[m].opened, u);
        }
        double stored[2][lanes];
        storeLanes(sumsValue, stored[0]);
        storeLanes(sumsOpened, stored[1]);
        for (std::int64_t i = 0; i < count; ++i) {
            value[first + i] = stored[0][i];
            opened[first + i] = stored[1][i];
        }
    }
}

// The opening of (t, d) for every carried count j = 0..min(carriedBound,
// N-M), as the optimal evaluation forms it (OpeningContinuations.cpp), for
// the two expectations; the row holds zeros when it starts.
VIALPOLICY_VECTOR_CLONES
void ruleOpening(std::int32_t d, std::int32_t carriedBound, const ModelParameters& params,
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
                    opened[j] = termOpened * back[j] + opened[j];
                }
                continue;
            }
            for (std::int64_t j = b; j <= J; ++j) {
                value[j] = termValue * back[j] + value[j];
                opened[j] = termOpened * back[j] + opened[j];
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
                                    RuleWorkspace& workspace) {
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
            ruleContinuations(0, params, kernels.kernelSets[set], rearranged[set], noVial,
                              openingOf(workspace, t - 1, 0, 0), workspace);
        },
        [&](int, std::int32_t t, std::int32_t d) {
            const std::size_t set = index(kernels.kernelOfSession[index(t)]);
            const SessionKernels& sessionKernels = kernels.kernelSets[set];
            const std::size_t next = index(t - 1) % 2;
            const std::size_t own = index(t) % 2;
            RuleExpectations* slots = workspace.slots.row(index(d) % 2);
            ruleSlotRow(params, rearranged[set], workspace.opens.row(set), workspace.slots.row(index(d - 1) % 2),
                        openingOf(workspace, t - 1, d - 1, 0), workspace.openingValue.row(next, index(d)),
                        workspace.openingOpened.row(next, index(d)), slots);
            ruleContinuations(d, params, sessionKernels, rearranged[set], slots, openingOf(workspace, t - 1, d, 0),
                              workspace);
            double* value = workspace.openingValue.row(own, index(d));
            double* opened = workspace.openingOpened.row(own, index(d));
            std::fill(value, value + carried, 0.0);
            std::fill(opened, opened + carried, 0.0);
            ruleOpening(d, kernels.openingCarryCutoff[index(t) + 1], params, sessionKernels, rearranged[set],
                        workspace, value, opened);
            if (t == T && d == D) {
                start = {value[0], opened[0]};
            }
        }};
    driveInduction(T, D, 1, InductionProgress{}, steps);
    return start;
}

}  // namespace vialpolicy
