#include "policy/RuleComparison.h"

#include <algorithm>
#include <cstddef>

#include "policy/ClinicRuleLists.h"

namespace vialpolicy {

namespace {

// Every last opening slot, with its vials opened when allOpened (otherwise
// only the best's), and the best of them.
RuleComparison compare(const ModelParameters& params, const ModelEvaluation& evaluation, bool allOpened,
                       bool withMinimumUse, const std::function<void(double)>& progress,
                       const std::function<bool()>& stopRequested) {
    RuleWorkspace workspace;
    allocateRuleWorkspace(workspace, params, static_cast<std::int32_t>(evaluation.kernels.kernelSets.size()));

    // Every rule evaluated, for the progress: the last opening slots, the
    // best of them again when only its vaccinations were formed, and the
    // minimum uses.
    const std::size_t lastSlotCount =
        params.Timeslot >= params.hhat ? static_cast<std::size_t>(params.Timeslot - params.hhat) + 1 : 0;
    const std::size_t total = lastSlotCount + (allOpened ? 0 : 1) + (withMinimumUse ? minimumUseFractions.size() : 0);
    std::size_t evaluated = 0;

    // In passes of rulesInFlight rules, each pass told to the progress; a
    // rule's values are the same bits whichever rules share its pass.
    const auto evaluateAll = [&](const std::vector<ClinicRule>& rules, bool withOpened) {
        std::vector<RuleOutcome> outcomes;
        for (std::size_t first = 0; first < rules.size(); first += rulesInFlight) {
            const std::vector<ClinicRule> pass(
                rules.begin() + static_cast<std::ptrdiff_t>(first),
                rules.begin() + static_cast<std::ptrdiff_t>(std::min(rules.size(), first + rulesInFlight)));
            const std::vector<RuleExpectations> start = evaluateClinicRules(
                pass, params, evaluation.kernels, evaluation.workspace.rearranged, workspace, withOpened,
                stopRequested);
            for (std::size_t i = 0; i < pass.size(); ++i) {
                outcomes.push_back({pass[i], summarisePolicy(start[i].value, start[i].opened, params.VSize)});
            }
            evaluated += pass.size();
            if (progress && total > 0) {
                progress(static_cast<double>(evaluated) / static_cast<double>(total));
            }
        }
        return outcomes;
    };

    RuleComparison comparison;
    comparison.lastSlot = evaluateAll(lastOpeningSlotRules(params), allOpened);
    for (const RuleOutcome& outcome : comparison.lastSlot) {
        // Ascending c: only a strictly better rule replaces the best so far.
        if (&outcome == &comparison.lastSlot.front() || outcome.summary.vaccinations > comparison.best.vaccinations) {
            comparison.bestLastSlot = outcome.rule.lastSlot;
            comparison.best = outcome.summary;
        }
    }
    if (!allOpened && !comparison.lastSlot.empty()) {
        comparison.best = evaluateAll({lastOpeningSlotRule(comparison.bestLastSlot)}, true).front().summary;
    }
    if (withMinimumUse) {
        comparison.minimumUse = evaluateAll(minimumUseRules(minimumUseFractions), true);
    }
    const StartSummary start = summariseStart(params, evaluation.results);
    comparison.gapToOptimal = start.optimal.vaccinations - comparison.best.vaccinations;
    return comparison;
}

}  // namespace

RuleComparison compareClinicRules(const ModelParameters& params, const ModelEvaluation& evaluation,
                                  const std::function<void(double)>& progress,
                                  const std::function<bool()>& stopRequested) {
    return compare(params, evaluation, true, true, progress, stopRequested);
}

RuleComparison compareLastSlotRules(const ModelParameters& params, const ModelEvaluation& evaluation,
                                    const std::function<bool()>& stopRequested,
                                    const std::function<void(double)>& progress) {
    return compare(params, evaluation, false, false, progress, stopRequested);
}

}  // namespace vialpolicy
