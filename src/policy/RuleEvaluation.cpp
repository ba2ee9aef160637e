#include "policy/RuleEvaluation.h"

#include <algorithm>
#include <cmath>

#include "policy/InductionDriver.h"
#include "policy/LaneGroup.h"
#include "policy/OpeningServed.h"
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

// What the slot decisions of one step read and write, for each rule of a pass.
struct SlotRowRules {
    const unsigned char* opens[rulesInFlight];      // [n]: 1 where the rule opens
    const RuleExpectations* less[rulesInFlight];    // [m]: slot values with one vial less
    RuleExpectations next[rulesInFlight];           // the next session's opening with one vial less
    const double* carriedValue[rulesInFlight];      // [j]: the next session's opening with j carried
    const double* carriedOpened[rulesInFlight];
    RuleExpectations* slots[rulesInFlight];         // [n]: written
};

// The slot decisions of one (t, d) step for the B rules of a pass: each
// slot takes the option its rule names. Each sum is formed as in the optimal
// evaluation's slot decision row (SlotDecisionRow.cpp), term for term, for
// the two expectations a rule carries; the rules of a pass read each weight
// of the kernels once. A group where no rule of the pass opens forms no open
// sums, one where none closes no close sums: a lane's sums never depend on
// another lane's or another rule's.
template <int B, bool Opened>
[[gnu::always_inline]] inline void slotRowBody(const ModelParameters& params, const InductionKernels& kernels,
                                               const SlotRowRules& rules) {
    const std::int64_t V = params.VSize;
    const std::int64_t N = params.Timeslot;
    const std::int64_t M = params.hhat;

    for (std::int64_t first = M + 1; first <= N; first += lanes) {
        const std::int64_t count = std::min(lanes, N - first + 1);
        bool anyOpens = false;
        bool anyCloses = false;
        for (int b = 0; b < B; ++b) {
            for (std::int64_t i = 0; i < count; ++i) {
                (rules.opens[b][first + i] != 0 ? anyOpens : anyCloses) = true;
            }
        }

        // Open: the vial runs dry at slot m (ascending m), then only k
        // patients come before the session ends (ascending k).
        LaneGroup openValue[B];
        LaneGroup openOpened[B];
        if (anyOpens) {
            for (std::int64_t m = first + V; m <= N; ++m) {
                const LaneGroup w = loadLanes(kernels.vialExhaustByM.row(index(m)) + first);
                for (int b = 0; b < B; ++b) {
                    addTerm(openValue[b], static_cast<double>(V) + rules.less[b][m].value, w);
                    if constexpr (Opened) {
                        addTerm(openOpened[b], 1.0 + rules.less[b][m].opened, w);
                    }
                }
            }
            const std::int64_t kLast = std::min(V, N - first + 1);
            for (std::int64_t k = 1; k <= kLast; ++k) {
                const LaneGroup u = loadLanes(kernels.laterArrivalsByK.row(index(k)) + first);
                for (int b = 0; b < B; ++b) {
                    addTerm(openValue[b], static_cast<double>(k) + rules.next[b].value, u);
                    if constexpr (Opened) {
                        addTerm(openOpened[b], 1.0 + rules.next[b].opened, u);
                    }
                }
            }
        }

        // Close: j patients carried into the next opening, in ascending j.
        LaneGroup closeValue[B];
        LaneGroup closeOpened[B];
        if (anyCloses) {
            for (std::int64_t j = 1; j <= kernels.closeLastCount; ++j) {
                if (kernels.closeLastSlot[index(j)] < first) {
                    continue;  // no slot of the group tracks j
                }
                const LaneGroup c = loadLanes(kernels.closeWeightByJ.row(index(j)) + first);
                for (int b = 0; b < B; ++b) {
                    addTerm(closeValue[b], rules.carriedValue[b][j], c);
                    if constexpr (Opened) {
                        addTerm(closeOpened[b], rules.carriedOpened[b][j], c);
                    }
                }
            }
        }

        for (int b = 0; b < B; ++b) {
            double stored[4][lanes];
            storeLanes(openValue[b], stored[0]);
            storeLanes(openOpened[b], stored[1]);
            storeLanes(closeValue[b], stored[2]);
            storeLanes(closeOpened[b], stored[3]);
            for (std::int64_t i = 0; i < count; ++i) {
                const std::int64_t n = first + i;
                rules.slots[b][n] = rules.opens[b][n] == 0 ? RuleExpectations{stored[2][i], stored[3][i]}
                                                           : RuleExpectations{stored[0][i], stored[1][i]};
            }
        }
    }
}

// What the continuation sums from dLeft vials read and write, for each rule.
struct ContinuationRules {
    const RuleExpectations* slots[rulesInFlight];  // [m]: the final slot values with dLeft vials
    RuleExpectations nextOpening[rulesInFlight];   // the next session's opening with dLeft vials
    double* value[rulesInFlight];                  // [r]: written
    double* opened[rulesInFlight];
};

// The continuation sums that start from dLeft vials, as the optimal
// evaluation forms them (OpeningContinuations.cpp), for the two
// expectations of each rule of a pass; the rules read each weight once.
template <int B, bool Opened>
[[gnu::always_inline]] inline void continuationsBody(const ModelParameters& params, const SessionKernels& kernels,
                                                     const InductionKernels& rearranged, const double* doses,
                                                     const ContinuationRules& rules) {
    const std::int64_t N = params.Timeslot;
    const std::int64_t M = params.hhat;
    const std::int64_t R = rearranged.leftoverLast;

    // k-terms; the running sum after term k is the k-part of r = k.
    for (int b = 0; b < B; ++b) {
        double sumValue = 0.0;
        double sumOpened = 0.0;
        for (std::int64_t k = 0; k <= R; ++k) {
            const double weight = kernels.leftoverArrivalsPmf[index(k)];
            sumValue = sumValue + (static_cast<double>(k) + rules.nextOpening[b].value) * weight;
            rules.value[b][k] = sumValue;
            if constexpr (Opened) {
                sumOpened = sumOpened + rules.nextOpening[b].opened * weight;
                rules.opened[b][k] = sumOpened;
            }
        }
    }

    // m-terms, in ascending m after the k-terms of each r.
    for (std::int64_t first = 0; first <= R; first += lanes) {
        const std::int64_t count = std::min(lanes, R - first + 1);
        const LaneGroup dosesLeft = loadLanes(doses + first);
        LaneGroup sumsValue[B];
        LaneGroup sumsOpened[B];
        for (int b = 0; b < B; ++b) {
            sumsValue[b] = loadLanes(rules.value[b] + first);
            if constexpr (Opened) {
                sumsOpened[b] = loadLanes(rules.opened[b] + first);
            }
        }
        for (std::int64_t m = M + first + 1; m <= N; ++m) {
            const LaneGroup u = loadLanes(rearranged.leftoverExhaustByM.row(index(m)) + first);
            for (int b = 0; b < B; ++b) {
                addTerm(sumsValue[b], addToLanes(dosesLeft, rules.slots[b][m].value), u);
                if constexpr (Opened) {
                    addTerm(sumsOpened[b], rules.slots[b][m].opened, u);
                }
            }
        }
        for (int b = 0; b < B; ++b) {
            double stored[2][lanes];
            storeLanes(sumsValue[b], stored[0]);
            storeLanes(sumsOpened[b], stored[1]);
            for (std::int64_t i = 0; i < count; ++i) {
                rules.value[b][first + i] = stored[0][i];
                if constexpr (Opened) {
                    rules.opened[b][first + i] = stored[1][i];
                }
            }
        }
    }
}

// The opening of (t, d) for every carried count j = 0..min(carriedBound,
// N-M), as the optimal evaluation forms it (OpeningContinuations.cpp), for
// the two expectations of each rule of a pass; each rule's row holds zeros
// when it starts. What an opening serves (x, o, d', r) is worked out once for
// all the rules.
struct OpeningRules {
    const RuleState* state[rulesInFlight];
    double* value[rulesInFlight];   // [j]: written
    double* opened[rulesInFlight];  // [j]: written
};

template <bool Opened>
[[gnu::always_inline]] inline void openingBody(int count, std::int32_t d, std::int32_t carriedBound,
                                               const ModelParameters& params, const SessionKernels& kernels,
                                               const InductionKernels& rearranged, const OpeningRules& rules) {
    const std::int64_t V = params.VSize;
    const std::int64_t N = params.Timeslot;
    const std::int64_t M = params.hhat;
    const std::int64_t dosesInStock = V * d;
    const std::int64_t J = std::min<std::int64_t>(carriedBound, N - M);
    const std::int64_t A = std::min(M, dosesInStock);

    const std::int64_t bLast = rearranged.onlyNoneReturn ? 0 : J;
    for (std::int64_t a = 0; a <= A; ++a) {
        const double w = openingWeight(kernels, a, dosesInStock, M);
        for (std::int64_t b = 0; b <= bLast; ++b) {
            if (rearranged.returnUsed[index(b)] == 0) {
                continue;  // every return weight of b is exactly 0: the terms add +0.0
            }
            // x doses from o vials, r left in the last, d' vials still unopened.
            const OpeningServed served = servedAtOpening(a, b, d, V, rearranged.leftoverLast);
            const std::int64_t x = served.doses;
            const std::int64_t o = served.vials;
            const std::size_t dLeft = served.vialsLeft;
            const std::size_t r = served.leftover;
            const double* __restrict back = rearranged.returnByB.row(index(b));
            for (int rule = 0; rule < count; ++rule) {
                const RuleState& state = *rules.state[rule];
                double* __restrict value = rules.value[rule];
                double* __restrict opened = rules.opened[rule];
                const double termValue = (static_cast<double>(x) + state.continuationValue.at(dLeft, r)) * w;
                const double termOpened = (static_cast<double>(o) + state.continuationOpened.at(dLeft, r)) * w;
                if (rearranged.onlyNoneReturn) {
                    // b = 0 only; entries with the weight of an earlier one are copied below.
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
    }
    if (rearranged.onlyNoneReturn) {
        for (int rule = 0; rule < count; ++rule) {
            for (std::int64_t j = 0; j <= J; ++j) {
                const std::size_t like = index(rearranged.likeCarried[index(j)]);
                rules.value[rule][j] = rules.value[rule][like];
                rules.opened[rule][j] = rules.opened[rule][like];
            }
        }
    }
}

// Each stage compiled for every number of rules in a pass, with the vials
// opened and with the vaccinations alone (their sums never read the vial sums).
template <bool Opened>
[[gnu::always_inline]] inline void slotRowFor(int count, const ModelParameters& params,
                                              const InductionKernels& kernels, const SlotRowRules& rules) {
    switch (count) {
        case 8: slotRowBody<8, Opened>(params, kernels, rules); break;
        case 7: slotRowBody<7, Opened>(params, kernels, rules); break;
        case 6: slotRowBody<6, Opened>(params, kernels, rules); break;
        case 5: slotRowBody<5, Opened>(params, kernels, rules); break;
        case 4: slotRowBody<4, Opened>(params, kernels, rules); break;
        case 3: slotRowBody<3, Opened>(params, kernels, rules); break;
        case 2: slotRowBody<2, Opened>(params, kernels, rules); break;
        default: slotRowBody<1, Opened>(params, kernels, rules); break;
    }
}

VIALPOLICY_VECTOR_CLONES
void ruleSlotRows(int count, bool withOpened, const ModelParameters& params, const InductionKernels& kernels,
                  const SlotRowRules& rules) {
    if (withOpened) {
        slotRowFor<true>(count, params, kernels, rules);
    } else {
        slotRowFor<false>(count, params, kernels, rules);
    }
}

template <bool Opened>
[[gnu::always_inline]] inline void continuationsFor(int count, const ModelParameters& params,
                                                    const SessionKernels& kernels, const InductionKernels& rearranged,
                                                    const double* doses, const ContinuationRules& rules) {
    switch (count) {
        case 8: continuationsBody<8, Opened>(params, kernels, rearranged, doses, rules); break;
        case 7: continuationsBody<7, Opened>(params, kernels, rearranged, doses, rules); break;
        case 6: continuationsBody<6, Opened>(params, kernels, rearranged, doses, rules); break;
        case 5: continuationsBody<5, Opened>(params, kernels, rearranged, doses, rules); break;
        case 4: continuationsBody<4, Opened>(params, kernels, rearranged, doses, rules); break;
        case 3: continuationsBody<3, Opened>(params, kernels, rearranged, doses, rules); break;
        case 2: continuationsBody<2, Opened>(params, kernels, rearranged, doses, rules); break;
        default: continuationsBody<1, Opened>(params, kernels, rearranged, doses, rules); break;
    }
}

VIALPOLICY_VECTOR_CLONES
void ruleContinuations(int count, bool withOpened, const ModelParameters& params, const SessionKernels& kernels,
                       const InductionKernels& rearranged, const double* doses, const ContinuationRules& rules) {
    if (withOpened) {
        continuationsFor<true>(count, params, kernels, rearranged, doses, rules);
    } else {
        continuationsFor<false>(count, params, kernels, rearranged, doses, rules);
    }
}

VIALPOLICY_VECTOR_CLONES
void ruleOpenings(int count, bool withOpened, std::int32_t d, std::int32_t carriedBound,
                  const ModelParameters& params, const SessionKernels& kernels, const InductionKernels& rearranged,
                  const OpeningRules& rules) {
    if (withOpened) {
        openingBody<true>(count, d, carriedBound, params, kernels, rearranged, rules);
    } else {
        openingBody<false>(count, d, carriedBound, params, kernels, rearranged, rules);
    }
}

RuleExpectations openingOf(const RuleState& state, std::int32_t t, std::int32_t d, std::size_t j) {
    return {state.openingValue.at(index(t) % 2, index(d), j), state.openingOpened.at(index(t) % 2, index(d), j)};
}

// One pass of the induction for rules[0..count).
void evaluatePass(const ClinicRule* rules, int count, const ModelParameters& params, const KernelTables& kernels,
                  const std::vector<InductionKernels>& rearranged, RuleWorkspace& workspace, bool withOpened,
                  RuleExpectations* start) {
    const std::int32_t T = params.Nses;
    const std::int32_t D = params.IInv;
    for (int b = 0; b < count; ++b) {
        RuleState& state = workspace.rule[index(b)];
        // The rule's choice at every later slot, for each kernel set (the
        // minimum-use rule reads the session's slot probability).
        for (std::size_t set = 0; set < kernels.kernelSets.size(); ++set) {
            unsigned char* opens = state.opens.row(set);
            for (std::int32_t n = params.hhat + 1; n <= params.Timeslot; ++n) {
                opens[n] = ruleOpens(rules[b], n, kernels.kernelSets[set].slotProb, params) ? 1 : 0;
            }
        }
        // Session 0, after the horizon, and every opening without a vial hold
        // zeros; the entries of an earlier pass are cleared.
        std::fill(state.openingValue.values.begin(), state.openingValue.values.end(), 0.0);
        std::fill(state.openingOpened.values.begin(), state.openingOpened.values.end(), 0.0);
    }
    const double* doses = workspace.doses.data();
    const auto continuationsOf = [&](std::int32_t t, std::int32_t dLeft, std::size_t slotRow) {
        ContinuationRules c{};
        for (int b = 0; b < count; ++b) {
            RuleState& state = workspace.rule[index(b)];
            c.slots[b] = state.slots.row(slotRow);
            c.nextOpening[b] = openingOf(state, t - 1, dLeft, 0);
            c.value[b] = state.continuationValue.row(index(dLeft));
            c.opened[b] = state.continuationOpened.row(index(dLeft));
        }
        return c;
    };

    const InductionSteps steps{
        [&](int, std::int32_t t) {
            const std::size_t set = index(kernels.kernelOfSession[index(t)]);
            for (int b = 0; b < count; ++b) {
                RuleExpectations* noVial = workspace.rule[index(b)].slots.row(0);
                std::fill(noVial, noVial + workspace.rule[index(b)].slots.columns, RuleExpectations{});
            }
            ruleContinuations(count, withOpened, params, kernels.kernelSets[set], rearranged[set], doses,
                              continuationsOf(t, 0, 0));
        },
        [&](int, std::int32_t t, std::int32_t d) {
            const std::size_t set = index(kernels.kernelOfSession[index(t)]);
            const SessionKernels& sessionKernels = kernels.kernelSets[set];
            const std::size_t next = index(t - 1) % 2;
            const std::size_t own = index(t) % 2;
            SlotRowRules row{};
            for (int b = 0; b < count; ++b) {
                RuleState& state = workspace.rule[index(b)];
                row.opens[b] = state.opens.row(set);
                row.less[b] = state.slots.row(index(d - 1) % 2);
                row.next[b] = openingOf(state, t - 1, d - 1, 0);
                row.carriedValue[b] = state.openingValue.row(next, index(d));
                row.carriedOpened[b] = state.openingOpened.row(next, index(d));
                row.slots[b] = state.slots.row(index(d) % 2);
            }
            ruleSlotRows(count, withOpened, params, rearranged[set], row);
            ruleContinuations(count, withOpened, params, sessionKernels, rearranged[set], doses,
                              continuationsOf(t, d, index(d) % 2));
            OpeningRules opening{};
            for (int b = 0; b < count; ++b) {
                RuleState& state = workspace.rule[index(b)];
                const std::size_t carried = state.openingValue.last;
                opening.state[b] = &state;
                opening.value[b] = state.openingValue.row(own, index(d));
                opening.opened[b] = state.openingOpened.row(own, index(d));
                std::fill(opening.value[b], opening.value[b] + carried, 0.0);
                std::fill(opening.opened[b], opening.opened[b] + carried, 0.0);
            }
            ruleOpenings(count, withOpened, d, kernels.openingCarryCutoff[index(t) + 1], params, sessionKernels,
                         rearranged[set], opening);
            if (t == T && d == D) {
                for (int b = 0; b < count; ++b) {
                    start[b] = {opening.value[b][0], withOpened ? opening.opened[b][0] : 0.0};
                }
            }
        }};
    driveInduction(T, D, 1, InductionProgress{}, steps);
}

}  // namespace

void sizeRuleWorkspace(RuleWorkspace& workspace, const ModelParameters& params, std::int32_t kernelSets,
                       TableSizing& sizing) {
    const std::uint64_t vials = static_cast<std::uint64_t>(params.IInv) + 1;       // d = 0..D
    const std::uint64_t slots = static_cast<std::uint64_t>(params.Timeslot) + 2;   // n = 0..N+1
    const std::uint64_t carried = static_cast<std::uint64_t>(params.Timeslot - params.hhat) + 1;  // j = 0..N-M
    const std::uint64_t leftover = continuationColumns(params);
    if (sizing.create) {
        workspace.rule.resize(index(rulesInFlight));
    }
    for (int b = 0; b < rulesInFlight; ++b) {
        RuleState scratch;
        RuleState& state = sizing.create ? workspace.rule[index(b)] : scratch;
        sizeTable(state.openingValue, 2, vials, carried, sizing);
        sizeTable(state.openingOpened, 2, vials, carried, sizing);
        sizeTable(state.slots, 2, slots, sizing);
        sizeTable(state.continuationValue, vials, leftover, sizing);
        sizeTable(state.continuationOpened, vials, leftover, sizing);
        sizeTable(state.opens, static_cast<std::uint64_t>(kernelSets), slots, sizing);
    }
    sizeVector(workspace.doses, leftover, sizing);
    if (sizing.create) {
        for (std::size_t r = 0; r < workspace.doses.size(); ++r) {
            workspace.doses[r] = static_cast<double>(r);
        }
    }
}

std::vector<RuleExpectations> evaluateClinicRules(const std::vector<ClinicRule>& rules, const ModelParameters& params,
                                                  const KernelTables& kernels,
                                                  const std::vector<InductionKernels>& rearranged,
                                                  RuleWorkspace& workspace, bool withOpened) {
    std::vector<RuleExpectations> start(rules.size());
    if (params.Nses < 1 || params.IInv < 1) {
        return start;
    }
    for (std::size_t first = 0; first < rules.size(); first += index(rulesInFlight)) {
        const int count = static_cast<int>(std::min(rules.size() - first, index(rulesInFlight)));
        evaluatePass(rules.data() + first, count, params, kernels, rearranged, workspace, withOpened,
                     start.data() + first);
    }
    return start;
}

RuleExpectations evaluateClinicRule(const ClinicRule& rule, const ModelParameters& params,
                                    const KernelTables& kernels, const std::vector<InductionKernels>& rearranged,
                                    RuleWorkspace& workspace, bool withOpened) {
    return evaluateClinicRules({rule}, params, kernels, rearranged, workspace, withOpened).front();
}

}  // namespace vialpolicy
