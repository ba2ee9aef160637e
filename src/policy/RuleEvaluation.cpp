#include "policy/RuleEvaluation.h"

#include <algorithm>

#include "policy/InductionDriver.h"
#include "policy/PolicyPass.h"
#include "policy/RulePassSteps.h"
#include "policy/SessionBoundary.h"
#include "policy/VialStock.h"

namespace vialpolicy {

namespace {

std::size_t index(std::int64_t value) { return static_cast<std::size_t>(value); }

// The passes compiled: 1, 2, 4 or 8 rules side by side. A pass of another
// number of rules runs as the next of these, the last rule repeated: the
// repeats' values are not read, and a rule's values are the same bits
// whichever rules share its pass.
int compiledPassSize(int count) {
    int size = 1;
    while (size < count) {
        size *= 2;
    }
    return size;
}

// The most rules a pass can take with the rules the workspace holds: a
// compiled size, so that the pass never reads a rule's records it lacks.
std::size_t passSizeFor(const RuleWorkspace& workspace) {
    std::size_t size = 1;
    while (size * 2 <= std::min(workspace.rule.size(), index(rulesInFlight))) {
        size *= 2;
    }
    return size;
}

// The head of a session (d = 0) or its step d, for every rule of a pass of
// `count` (a compiled size) rules.
void ruleSessionStep(int count, bool withOpened, std::int32_t d, const SessionPlace& place,
                     const ModelParameters& params, const OpeningStates& states, const double* doses,
                     PassPolicy* rules) {
    switch (count) {
        case 8: rulePassSteps8(withOpened, d, place, params, states, doses, rules); break;
        case 4: rulePassSteps4(withOpened, d, place, params, states, doses, rules); break;
        case 2: rulePassSteps2(withOpened, d, place, params, states, doses, rules); break;
        default: rulePassSteps1(withOpened, d, place, params, states, doses, rules); break;
    }
}

// What each policy of a pass chooses at the later slots: rows of fixed
// choices, the same rows for each policy (choiceAt(b, row, n): policy b's
// choice at later slot n in row `row`), and the row that decides for policy
// b at step (t, d) of a session of kernel set `set` (rowAt(b, t, d, set)).
// A rule that reads the session's slot probability has a row per kernel
// set; a rule of the session and the vials left, a row per cell of its
// bands. The stages read the row of the step alone, so that every policy
// is formed by the same operations whatever its rows.
struct PassChoices {
    std::size_t rows = 0;
    std::function<FixedChoice(int, std::size_t, std::int32_t)> choiceAt;
    std::function<std::size_t(int, std::int32_t, std::int32_t, std::size_t)> rowAt;
};

// One pass of the induction for policies 0..count-1 of choices.
void evaluatePass(const PassChoices& choices, int count, const ModelParameters& params, const KernelTables& kernels,
                  const std::vector<InductionKernels>& rearranged, RuleWorkspace& workspace, bool withOpened,
                  RuleExpectations* start, const std::function<bool()>& stopRequested) {
    const std::int32_t T = params.Nses;
    const OpeningStates states = openingStatesOf(params);
    const VialStock stock = vialStockOf(params);
    const std::int32_t D = stock.vialsLast;
    const int compiled = compiledPassSize(count);
    for (int b = 0; b < compiled; ++b) {
        RuleState& state = workspace.rule[index(b)];
        state.openings.rows = &workspace.rows;  // where the workspace is now
        const int policy = std::min(b, count - 1);
        // The policy's choice at every later slot, in each of its rows.
        for (std::size_t row = 0; row < choices.rows; ++row) {
            unsigned char* opens = state.opens.row(row);
            for (std::int32_t n = params.hhat + 1; n <= params.Timeslot; ++n) {
                opens[n] = choices.choiceAt(policy, row, n);
            }
        }
        // Session 0, after the horizon, and every opening without a vial or
        // a kept one hold zeros; the entries of an earlier pass are cleared.
        std::fill(state.openings.value.values.begin(), state.openings.value.values.end(), 0.0);
        std::fill(state.openings.opened.values.begin(), state.openings.opened.values.end(), 0.0);
    }
    // Session t of a pass, at step d (0: its head).
    const auto sessionStep = [&](std::int32_t t, std::int32_t d) {
        const std::size_t set = index(kernels.kernelOfSession[index(t)]);
        SessionPlace place;
        place.t = t;
        place.own = index(t) % 2;
        place.next = index(t - 1) % 2;
        place.continuationRows = continuationRows(params);
        place.carriedBound = kernels.openingCarryCutoff[index(t) + 1];
        place.stock = &stock;
        place.kernels = &kernels.kernelSets[set];
        place.rearranged = &rearranged[set];
        PassPolicy policies[rulesInFlight];
        for (int b = 0; b < compiled; ++b) {
            RuleState& state = workspace.rule[index(b)];
            policies[b].openings = &state.openings;
            policies[b].work = &state.work;
            policies[b].step = &state.step;
            policies[b].fixedOpens = state.opens.row(choices.rowAt(std::min(b, count - 1), t, d, set));
        }
        ruleSessionStep(compiled, withOpened, d, place, params, states, workspace.doses.data(), policies);
        if (t == T && d == stock.startVials) {
            for (int b = 0; b < count; ++b) {
                const RuleState& state = workspace.rule[index(b)];
                const PolicyExpectations first = state.openings.at(place.own, d, states.carried(0));
                start[b] = {first.value, withOpened ? first.opened : 0.0};
            }
        }
    };
    const InductionSteps steps{[&](int, std::int32_t t) { sessionStep(t, 0); },
                               [&](int, std::int32_t t, std::int32_t d) { sessionStep(t, d); },
                               [&](std::int32_t t, std::int32_t d) { return lastStepRead(stock, t, d); }};
    driveInduction(T, D, inductionSchedule(T, D, 1), InductionProgress{{}, {}, stopRequested}, steps);
}

// Policies 0..total-1 of choiceAt(i, p, n), each choosing at later slot n of
// a session whose later slots hold a patient with probability p, in passes
// of up to rulesInFlight: a row of choices for each kernel set.
std::vector<RuleExpectations> evaluateInPasses(
    std::size_t total, const std::function<FixedChoice(std::size_t, double, std::int32_t)>& choiceAt,
    const ModelParameters& params, const KernelTables& kernels, const std::vector<InductionKernels>& rearranged,
    RuleWorkspace& workspace, bool withOpened, const std::function<bool()>& stopRequested) {
    std::vector<RuleExpectations> start(total);
    if (params.Nses < 1 || vialStockOf(params).vialsLast < 1) {
        return start;
    }
    const std::size_t inFlight = passSizeFor(workspace);
    for (std::size_t first = 0; first < total; first += inFlight) {
        const int count = static_cast<int>(std::min(total - first, inFlight));
        PassChoices pass;
        pass.rows = kernels.kernelSets.size();
        pass.choiceAt = [&](int b, std::size_t set, std::int32_t n) {
            return choiceAt(first + index(b), kernels.kernelSets[set].slotProb, n);
        };
        pass.rowAt = [](int, std::int32_t, std::int32_t, std::size_t set) { return set; };
        evaluatePass(pass, count, params, kernels, rearranged, workspace, withOpened, start.data() + first,
                     stopRequested);
    }
    return start;
}

template <typename Shape>
void describeRuleChoices(const ModelParameters& params, std::int32_t choiceRows, Shape& shape) {
    const std::uint64_t slots = static_cast<std::uint64_t>(params.Timeslot) + 2;  // n = 0..N+1
    shape(&RuleState::opens, static_cast<std::uint64_t>(choiceRows), slots);
}

template <typename Shape>
void describeRuleDoses(const ModelParameters& params, Shape& shape) {
    describeDosesLeft(params, &RuleWorkspace::doses, shape);
}

// Each rule's openings: sessions t-1 and t, every vial count in a block of its own.
template <typename Shape>
void describeRuleOpenings(const ModelParameters& params, Shape& shape) {
    describeOpeningTable(params, 2 * openingBlocksPerPlace(params, 0), 0, shape);
}

}  // namespace

std::uint64_t ruleWorkspaceBytes(const ModelParameters& params, std::int32_t choiceRows, int rules) {
    std::uint64_t state = describedBytes([&](auto& shape) { describeRuleOpenings(params, shape); });
    state = saturatingAdd(state, describedBytes([&](auto& shape) { describePolicySessionWork(params, shape); }));
    state = saturatingAdd(state, describedBytes([&](auto& shape) { describePolicyStepWork(params, shape); }));
    state = saturatingAdd(state, describedBytes([&](auto& shape) { describeRuleChoices(params, choiceRows, shape); }));
    std::uint64_t shared = describedBytes([&](auto& shape) { describeRuleDoses(params, shape); });
    shared = saturatingAdd(shared, describedBytes([&](auto& shape) { describeOpeningRows(params, 2, 0, shape); }));
    return saturatingAdd(saturatingMultiply(static_cast<std::uint64_t>(rules), state), shared);
}

void allocateRuleWorkspace(RuleWorkspace& workspace, const ModelParameters& params, std::int32_t choiceRows,
                           int rules) {
    workspace.rule.resize(index(rules));
    for (RuleState& state : workspace.rule) {
        createDescribed(state.openings, [&](auto& shape) { describeRuleOpenings(params, shape); });
        state.openings.rows = &workspace.rows;
        createDescribed(state.work, [&](auto& shape) { describePolicySessionWork(params, shape); });
        createDescribed(state.step, [&](auto& shape) { describePolicyStepWork(params, shape); });
        createDescribed(state, [&](auto& shape) { describeRuleChoices(params, choiceRows, shape); });
    }
    createDescribed(workspace, [&](auto& shape) { describeRuleDoses(params, shape); });
    fillDosesLeft(workspace.doses);
    createDescribed(workspace.rows, [&](auto& shape) { describeOpeningRows(params, 2, 0, shape); });
    workspace.rows.blocksPerPlace = index(static_cast<std::int64_t>(openingBlocksPerPlace(params, 0)));
    mapOpeningRowsInOrder(workspace.rows);
}

std::vector<RuleExpectations> evaluateClinicRules(const std::vector<ClinicRule>& rules, const ModelParameters& params,
                                                  const KernelTables& kernels,
                                                  const std::vector<InductionKernels>& rearranged,
                                                  RuleWorkspace& workspace, bool withOpened,
                                                  const std::function<bool()>& stopRequested) {
    const auto choiceAt = [&](std::size_t i, double p, std::int32_t n) {
        return ruleOpens(rules[i], n, p, params) ? opensAtSlot : closesAtSlot;
    };
    return evaluateInPasses(rules.size(), choiceAt, params, kernels, rearranged, workspace, withOpened,
                            stopRequested);
}

std::vector<double> evaluateLastSlotRanges(const std::vector<LastSlotRange>& ranges, const ModelParameters& params,
                                           const KernelTables& kernels,
                                           const std::vector<InductionKernels>& rearranged,
                                           RuleWorkspace& workspace, const std::function<bool()>& stopRequested) {
    const auto choiceAt = [&](std::size_t i, double, std::int32_t n) {
        return n <= ranges[i].lowest ? opensAtSlot : n > ranges[i].highest ? closesAtSlot : betterAtSlot;
    };
    const std::vector<RuleExpectations> start =
        evaluateInPasses(ranges.size(), choiceAt, params, kernels, rearranged, workspace, false, stopRequested);
    std::vector<double> vaccinations;
    vaccinations.reserve(start.size());
    for (const RuleExpectations& e : start) {
        vaccinations.push_back(e.value);
    }
    return vaccinations;
}

std::vector<RuleExpectations> evaluateBandedLastSlotRules(const std::vector<BandedLastSlotRule>& rules,
                                                          const ModelParameters& params, const KernelTables& kernels,
                                                          const std::vector<InductionKernels>& rearranged,
                                                          RuleWorkspace& workspace,
                                                          const std::function<bool()>& stopRequested) {
    std::vector<RuleExpectations> start(rules.size());
    if (params.Nses < 1 || vialStockOf(params).vialsLast < 1) {
        return start;
    }
    const std::int32_t T = params.Nses;
    const std::size_t inFlight = passSizeFor(workspace);
    for (std::size_t first = 0; first < rules.size(); first += inFlight) {
        const int count = static_cast<int>(std::min(rules.size() - first, inFlight));
        PassChoices pass;
        for (int b = 0; b < count; ++b) {
            pass.rows = std::max(pass.rows, rules[first + index(b)].lastSlot.size());
        }
        // A rule's rows past its own cells are never read.
        pass.choiceAt = [&rules, first](int b, std::size_t cell, std::int32_t n) {
            const BandedLastSlotRule& rule = rules[first + index(b)];
            return cell < rule.lastSlot.size() && n <= rule.lastSlot[cell] ? opensAtSlot : closesAtSlot;
        };
        // t counts sessions to go; the bands count sessions in calendar order.
        pass.rowAt = [&rules, first, T](int b, std::int32_t t, std::int32_t d, std::size_t) {
            return bandedCell(rules[first + index(b)], T - t + 1, d);
        };
        evaluatePass(pass, count, params, kernels, rearranged, workspace, true, start.data() + first, stopRequested);
    }
    return start;
}

std::vector<double> evaluateSteppedLastSlotRanges(const std::vector<SteppedLastSlotRanges>& policies,
                                                  const ModelParameters& params, const KernelTables& kernels,
                                                  const std::vector<InductionKernels>& rearranged,
                                                  RuleWorkspace& workspace,
                                                  const std::function<bool()>& stopRequested) {
    std::vector<double> vaccinations(policies.size(), 0.0);
    if (params.Nses < 1 || vialStockOf(params).vialsLast < 1) {
        return vaccinations;
    }
    std::vector<RuleExpectations> start(policies.size());
    const std::size_t inFlight = passSizeFor(workspace);
    for (std::size_t first = 0; first < policies.size(); first += inFlight) {
        const int count = static_cast<int>(std::min(policies.size() - first, inFlight));
        PassChoices pass;
        for (int b = 0; b < count; ++b) {
            pass.rows = std::max(pass.rows, policies[first + index(b)].ranges.size());
        }
        // A policy's rows past its own ranges are never read.
        pass.choiceAt = [&policies, first](int b, std::size_t row, std::int32_t n) {
            const std::vector<LastSlotRange>& ranges = policies[first + index(b)].ranges;
            if (row >= ranges.size()) {
                return closesAtSlot;
            }
            return n <= ranges[row].lowest ? opensAtSlot : n > ranges[row].highest ? closesAtSlot : betterAtSlot;
        };
        pass.rowAt = [&policies, first](int b, std::int32_t t, std::int32_t d, std::size_t) {
            const SteppedLastSlotRanges& policy = policies[first + index(b)];
            return policy.rangeAt ? policy.rangeAt(t, d) : std::size_t{0};
        };
        evaluatePass(pass, count, params, kernels, rearranged, workspace, false, start.data() + first,
                     stopRequested);
    }
    for (std::size_t i = 0; i < start.size(); ++i) {
        vaccinations[i] = start[i].value;
    }
    return vaccinations;
}

RuleExpectations evaluateBandedLastSlotRule(const BandedLastSlotRule& rule, const ModelParameters& params,
                                           const KernelTables& kernels,
                                           const std::vector<InductionKernels>& rearranged,
                                           RuleWorkspace& workspace, const std::function<bool()>& stopRequested) {
    return evaluateBandedLastSlotRules({rule}, params, kernels, rearranged, workspace, stopRequested).front();
}

RuleExpectations evaluateClinicRule(const ClinicRule& rule, const ModelParameters& params,
                                    const KernelTables& kernels, const std::vector<InductionKernels>& rearranged,
                                    RuleWorkspace& workspace, bool withOpened) {
    // One rule always yields one entry, even on the early return with zeros, so front has an
    // element to read.
    return evaluateClinicRules({rule}, params, kernels, rearranged, workspace, withOpened).front();
}

}  // namespace vialpolicy
