#include "policy/RuleComparison.h"

#include "model/TableSizing.h"

namespace vialpolicy {

namespace {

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
    const auto evaluateAll = [&](const std::vector<ClinicRule>& rules, bool withOpened) {
        const std::vector<RuleExpectations> start = evaluateClinicRules(
            rules, params, evaluation.kernels, evaluation.workspace.rearranged, workspace, withOpened);
        std::vector<RuleOutcome> outcomes;
        for (std::size_t i = 0; i < rules.size(); ++i) {
            outcomes.push_back({rules[i], summarisePolicy(start[i].value, start[i].opened, params.VSize)});
        }
        return outcomes;
    };

    RuleComparison comparison;
    std::vector<ClinicRule> lastSlots;
    for (std::int32_t c = params.hhat; c <= params.Timeslot; ++c) {
        lastSlots.push_back(lastOpeningSlot(c));
    }
    comparison.lastSlot = evaluateAll(lastSlots, allOpened);
    for (const RuleOutcome& outcome : comparison.lastSlot) {
        // Ascending c: only a strictly better rule replaces the best so far.
        if (&outcome == &comparison.lastSlot.front() || outcome.summary.vaccinations > comparison.best.vaccinations) {
            comparison.bestLastSlot = outcome.rule.lastSlot;
            comparison.best = outcome.summary;
        }
    }
    if (!allOpened && !comparison.lastSlot.empty()) {
        comparison.best = evaluateAll({lastOpeningSlot(comparison.bestLastSlot)}, true).front().summary;
    }
    if (withMinimumUse) {
        std::vector<ClinicRule> minimumUses;
        for (const double f : minimumUseFractions) {
            ClinicRule rule;
            rule.kind = ClinicRule::Kind::minimumUse;
            rule.fraction = f;
            minimumUses.push_back(rule);
        }
        comparison.minimumUse = evaluateAll(minimumUses, true);
    }
    const StartSummary start = summariseStart(params, evaluation.results);
    comparison.gapToOptimal = start.optimal.vaccinations - comparison.best.vaccinations;
    return comparison;
}

}  // namespace

std::uint64_t ruleWorkspaceBytes(const ModelParameters& params, std::int32_t kernelSets) {
    RuleWorkspace workspace;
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
