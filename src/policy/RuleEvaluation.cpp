#include "policy/RuleEvaluation.h"

#include <algorithm>

#include "policy/InductionDriver.h"
#include "policy/OpeningStage.h"
#include "policy/PolicyPass.h"
#include "policy/SlotStage.h"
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

// Runs a stage for a pass of `count` rules, each with its vials opened or
// with its vaccinations alone: every number of rules in a pass is a pass of
// its own, compiled with the stage.
template <bool Opened, class Stage>
[[gnu::always_inline]] inline void forRulePass(int count, const Stage& stage) {
    switch (count) {
        case 8: stage.template run<RulePass<8, Opened>>(); break;
        case 7: stage.template run<RulePass<7, Opened>>(); break;
        case 6: stage.template run<RulePass<6, Opened>>(); break;
        case 5: stage.template run<RulePass<5, Opened>>(); break;
        case 4: stage.template run<RulePass<4, Opened>>(); break;
        case 3: stage.template run<RulePass<3, Opened>>(); break;
        case 2: stage.template run<RulePass<2, Opened>>(); break;
        default: stage.template run<RulePass<1, Opened>>(); break;
    }
}

template <class Stage>
[[gnu::always_inline]] inline void forRulePass(int count, bool withOpened, const Stage& stage) {
    if (withOpened) {
        forRulePass<true>(count, stage);
    } else {
        forRulePass<false>(count, stage);
    }
}

struct SlotStageOfRules {
    const ModelParameters& params;
    const InductionKernels& kernels;
    PolicySlotRow* rules;
    template <class Pass>
    [[gnu::always_inline]] void run() const {
        evaluateSlotStage<Pass>(params, kernels, rules);
    }
};

struct ContinuationsOfRules {
    const ModelParameters& params;
    const SessionKernels& kernels;
    const InductionKernels& rearranged;
    const double* doses;
    PolicyContinuations* rules;
    template <class Pass>
    [[gnu::always_inline]] void run() const {
        formContinuations<Pass>(params, kernels, rearranged, doses, rules);
    }
};

struct OpeningStageOfRules {
    std::int32_t d;
    std::int32_t carriedBound;
    const ModelParameters& params;
    const SessionKernels& kernels;
    const InductionKernels& rearranged;
    PolicyOpening* rules;
    template <class Pass>
    [[gnu::always_inline]] void run() const {
        evaluateOpeningStage<Pass>(d, carriedBound, params, kernels, rearranged, rules);
    }
};

VIALPOLICY_VECTOR_CLONES
void ruleSlotStage(int count, bool withOpened, const ModelParameters& params, const InductionKernels& kernels,
                   PolicySlotRow* rules) {
    forRulePass(count, withOpened, SlotStageOfRules{params, kernels, rules});
}

VIALPOLICY_VECTOR_CLONES
void ruleContinuations(int count, bool withOpened, const ModelParameters& params, const SessionKernels& kernels,
                       const InductionKernels& rearranged, const double* doses, PolicyContinuations* rules) {
    forRulePass(count, withOpened, ContinuationsOfRules{params, kernels, rearranged, doses, rules});
}

VIALPOLICY_VECTOR_CLONES
void ruleOpeningStage(int count, bool withOpened, std::int32_t d, std::int32_t carriedBound,
                      const ModelParameters& params, const SessionKernels& kernels,
                      const InductionKernels& rearranged, PolicyOpening* rules) {
    forRulePass(count, withOpened, OpeningStageOfRules{d, carriedBound, params, kernels, rearranged, rules});
}

RuleExpectations openingOf(const RuleState& state, std::int32_t t, std::int32_t d, std::size_t j) {
    return {state.openingValue.at(index(t) % 2, index(d), j), state.openingOpened.at(index(t) % 2, index(d), j)};
}

// One pass of the induction for rules[0..count).
void evaluatePass(const ClinicRule* rules, int count, const ModelParameters& params, const KernelTables& kernels,
                  const std::vector<InductionKernels>& rearranged, RuleWorkspace& workspace, bool withOpened,
                  RuleExpectations* start, const std::function<bool()>& stopRequested) {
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
    // Each rule's continuations from dLeft vials, from its slot values in row slotRow.
    const auto continueFrom = [&](std::int32_t t, std::int32_t dLeft, std::size_t slotRow,
                                  const SessionKernels& sessionKernels, const InductionKernels& sessionRearranged) {
        PolicyContinuations continuations[rulesInFlight];
        for (int b = 0; b < count; ++b) {
            RuleState& state = workspace.rule[index(b)];
            continuations[b] = {state.slots.row(slotRow), openingOf(state, t - 1, dLeft, 0),
                                state.continuationValue.row(index(dLeft)),
                                state.continuationOpened.row(index(dLeft))};
        }
        ruleContinuations(count, withOpened, params, sessionKernels, sessionRearranged, doses, continuations);
    };

    const InductionSteps steps{
        [&](int, std::int32_t t) {
            const std::size_t set = index(kernels.kernelOfSession[index(t)]);
            for (int b = 0; b < count; ++b) {
                RuleExpectations* noVial = workspace.rule[index(b)].slots.row(0);
                std::fill(noVial, noVial + workspace.rule[index(b)].slots.columns, RuleExpectations{});
            }
            continueFrom(t, 0, 0, kernels.kernelSets[set], rearranged[set]);
        },
        [&](int, std::int32_t t, std::int32_t d) {
            const std::size_t set = index(kernels.kernelOfSession[index(t)]);
            const SessionKernels& sessionKernels = kernels.kernelSets[set];
            const std::size_t next = index(t - 1) % 2;
            const std::size_t own = index(t) % 2;
            PolicySlotRow slotRows[rulesInFlight];
            for (int b = 0; b < count; ++b) {
                RuleState& state = workspace.rule[index(b)];
                PolicySlotRow& row = slotRows[b];
                row.fixedOpens = state.opens.row(set);
                row.slotsWithOneVialLess = state.slots.row(index(d - 1) % 2);
                row.nextOpeningWithOneVialLess = openingOf(state, t - 1, d - 1, 0);
                row.carriedValue = state.openingValue.row(next, index(d));
                row.carriedOpened = state.openingOpened.row(next, index(d));
                row.slots = state.slots.row(index(d) % 2);
            }
            ruleSlotStage(count, withOpened, params, rearranged[set], slotRows);
            continueFrom(t, d, index(d) % 2, sessionKernels, rearranged[set]);
            PolicyOpening openings[rulesInFlight];
            for (int b = 0; b < count; ++b) {
                RuleState& state = workspace.rule[index(b)];
                openings[b] = {&state.continuationValue, &state.continuationOpened,
                               state.openingValue.row(own, index(d)), state.openingOpened.row(own, index(d))};
            }
            ruleOpeningStage(count, withOpened, d, kernels.openingCarryCutoff[index(t) + 1], params, sessionKernels,
                             rearranged[set], openings);
            if (t == T && d == D) {
                for (int b = 0; b < count; ++b) {
                    start[b] = {openings[b].value[0], withOpened ? openings[b].opened[0] : 0.0};
                }
            }
        }};
    driveInduction(T, D, 1, InductionProgress{{}, {}, stopRequested}, steps);
}

}  // namespace

namespace {

template <typename Shape>
void describeRuleState(const ModelParameters& params, std::int32_t kernelSets, Shape& shape) {
    const std::uint64_t vials = static_cast<std::uint64_t>(params.IInv) + 1;       // d = 0..D
    const std::uint64_t slots = static_cast<std::uint64_t>(params.Timeslot) + 2;   // n = 0..N+1
    const std::uint64_t carried = static_cast<std::uint64_t>(params.Timeslot - params.hhat) + 1;  // j = 0..N-M
    const std::uint64_t leftover = continuationColumns(params);
    shape(&RuleState::openingValue, 2, vials, carried);
    shape(&RuleState::openingOpened, 2, vials, carried);
    shape(&RuleState::slots, 2, slots);
    shape(&RuleState::continuationValue, vials, leftover);
    shape(&RuleState::continuationOpened, vials, leftover);
    shape(&RuleState::opens, static_cast<std::uint64_t>(kernelSets), slots);
}

template <typename Shape>
void describeRuleDoses(const ModelParameters& params, Shape& shape) {
    shape(&RuleWorkspace::doses, continuationColumns(params));
}

}  // namespace

std::uint64_t ruleWorkspaceBytes(const ModelParameters& params, std::int32_t kernelSets) {
    const std::uint64_t state = describedBytes([&](auto& shape) { describeRuleState(params, kernelSets, shape); });
    const std::uint64_t doses = describedBytes([&](auto& shape) { describeRuleDoses(params, shape); });
    return saturatingAdd(saturatingMultiply(static_cast<std::uint64_t>(rulesInFlight), state), doses);
}

void allocateRuleWorkspace(RuleWorkspace& workspace, const ModelParameters& params, std::int32_t kernelSets) {
    workspace.rule.resize(index(rulesInFlight));
    for (RuleState& state : workspace.rule) {
        createDescribed(state, [&](auto& shape) { describeRuleState(params, kernelSets, shape); });
    }
    createDescribed(workspace, [&](auto& shape) { describeRuleDoses(params, shape); });
    for (std::size_t r = 0; r < workspace.doses.size(); ++r) {
        workspace.doses[r] = static_cast<double>(r);
    }
}

std::vector<RuleExpectations> evaluateClinicRules(const std::vector<ClinicRule>& rules, const ModelParameters& params,
                                                  const KernelTables& kernels,
                                                  const std::vector<InductionKernels>& rearranged,
                                                  RuleWorkspace& workspace, bool withOpened,
                                                  const std::function<bool()>& stopRequested) {
    std::vector<RuleExpectations> start(rules.size());
    if (params.Nses < 1 || params.IInv < 1) {
        return start;
    }
    for (std::size_t first = 0; first < rules.size(); first += index(rulesInFlight)) {
        const int count = static_cast<int>(std::min(rules.size() - first, index(rulesInFlight)));
        evaluatePass(rules.data() + first, count, params, kernels, rearranged, workspace, withOpened,
                     start.data() + first, stopRequested);
    }
    return start;
}

RuleExpectations evaluateClinicRule(const ClinicRule& rule, const ModelParameters& params,
                                    const KernelTables& kernels, const std::vector<InductionKernels>& rearranged,
                                    RuleWorkspace& workspace, bool withOpened) {
    return evaluateClinicRules({rule}, params, kernels, rearranged, workspace, withOpened).front();
}

}  // namespace vialpolicy
