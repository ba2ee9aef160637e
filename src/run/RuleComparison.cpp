/*
 * Evaluates the last-opening-slot rules, picks the one with the most vaccinations and measures its
 * distance from the optimal policy, whose figures come from an induction that has already run.
 * Both public comparisons go through compare; the shorter one leaves out the minimum-use rules and
 * the vials opened, then evaluates the winner again in full. One workspace, sized once, serves all
 * evaluations of a comparison.
 */
#include "run/RuleComparison.h"

#include "model/TableSizing.h"

namespace vialpolicy {

namespace {

RuleOutcome evaluated(const ClinicRule& rule, const ModelParameters& params, const ModelEvaluation& evaluation,
                      RuleWorkspace& workspace, bool withOpened = true) {
    const RuleExpectations start =
        evaluateClinicRule(rule, params, evaluation.kernels, evaluation.workspace.rearranged, workspace, withOpened);
    return {rule, summarisePolicy(start.value, start.opened, params.VSize)};
}

ClinicRule lastOpeningSlot(std::int32_t c) {
    ClinicRule rule;
    rule.kind = ClinicRule::Kind::lastOpeningSlot;
    rule.lastSlot = c;
    return rule;
}

// Every last opening slot, with its vials opened when allOpened (otherwise
// only the best's), and the best of them.
RuleComparison compare(const ModelParameters& params, const ModelEvaluation& evaluation, bool allOpened,
                       bool withMinimumUse) {
    RuleWorkspace workspace;
    TableSizing sizing = creatingSizing();
    sizeRuleWorkspace(workspace, params, static_cast<std::int32_t>(evaluation.kernels.kernelSets.size()), sizing);

    RuleComparison comparison;
    // With hhat = 2 and Timeslot = 20 this tries 19 rules. If hhat is above Timeslot, the list
    // stays empty, which callers have to check before using bestLastSlot.
    for (std::int32_t c = params.hhat; c <= params.Timeslot; ++c) {
        comparison.lastSlot.push_back(evaluated(lastOpeningSlot(c), params, evaluation, workspace, allOpened));
        const RuleOutcome& outcome = comparison.lastSlot.back();
        // Ascending c: only a strictly better rule replaces the best so far.
        if (comparison.lastSlot.size() == 1 || outcome.summary.vaccinations > comparison.best.vaccinations) {
            comparison.bestLastSlot = c;
            comparison.best = outcome.summary;
        }
    }
    // The choice needed just the vaccinations, so one extra evaluation fills in the winner's vials
    // opened. The entries in lastSlot keep their summaries made without them.
    if (!allOpened && !comparison.lastSlot.empty()) {
        comparison.best = evaluated(lastOpeningSlot(comparison.bestLastSlot), params, evaluation, workspace).summary;
    }
    if (withMinimumUse) {
        for (const double f : minimumUseFractions) {
            ClinicRule rule;
            rule.kind = ClinicRule::Kind::minimumUse;
            rule.fraction = f;
            comparison.minimumUse.push_back(evaluated(rule, params, evaluation, workspace));
        }
    }
    const StartSummary start = summariseStart(params, evaluation.results);
    // The gap is taken against the best last slot; the minimum-use rules do not enter it.
    comparison.gapToOptimal = start.optimal.vaccinations - comparison.best.vaccinations;
    return comparison;
}

}  // namespace

std::uint64_t ruleWorkspaceBytes(const ModelParameters& params, std::int32_t kernelSets) {
    RuleWorkspace workspace;
    // Counting goes through the same sizeRuleWorkspace as the real creation, so the two stay in
    // step when a table is added.
    TableSizing sizing = countingSizing();
    sizeRuleWorkspace(workspace, params, kernelSets, sizing);
    return sizing.bytes;
}

RuleComparison compareClinicRules(const ModelParameters& params, const ModelEvaluation& evaluation) {
    return compare(params, evaluation, true, true);
}

RuleComparison compareLastSlotRules(const ModelParameters& params, const ModelEvaluation& evaluation) {
    return compare(params, evaluation, false, false);
}

}  // namespace vialpolicy
