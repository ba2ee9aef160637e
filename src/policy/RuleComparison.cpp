#include "policy/RuleComparison.h"

#include <algorithm>
#include <cstddef>

#include "policy/ClinicRuleLists.h"
#include "policy/LastSlotSearch.h"
#include "policy/VialStock.h"

namespace vialpolicy {

namespace {

// Every last opening slot and every minimum use, with their vials opened,
// and the best last opening slot.
RuleComparison compareEvery(const ModelParameters& params, const ModelEvaluation& evaluation,
                            const std::function<void(double)>& progress,
                            const std::function<bool()>& stopRequested) {
    RuleWorkspace workspace;
    allocateRuleWorkspace(workspace, params, static_cast<std::int32_t>(evaluation.kernels.kernelSets.size()));

    // Every rule evaluated, for the progress: the last opening slots and the
    // minimum uses.
    const std::size_t lastSlotCount =
        params.Timeslot >= params.hhat ? static_cast<std::size_t>(params.Timeslot - params.hhat) + 1 : 0;
    const std::size_t total = lastSlotCount + minimumUseFractions.size();
    std::size_t evaluated = 0;

    // In passes of rulesInFlight rules, each pass told to the progress; a
    // rule's values are the same bits whichever rules share its pass.
    const auto evaluateAll = [&](const std::vector<ClinicRule>& rules) {
        std::vector<RuleOutcome> outcomes;
        for (std::size_t first = 0; first < rules.size(); first += rulesInFlight) {
            const std::vector<ClinicRule> pass(
                rules.begin() + static_cast<std::ptrdiff_t>(first),
                rules.begin() + static_cast<std::ptrdiff_t>(std::min(rules.size(), first + rulesInFlight)));
            const std::vector<RuleExpectations> start = evaluateClinicRules(
                pass, params, evaluation.kernels, evaluation.workspace.rearranged, workspace, true,
                stopRequested);
            for (std::size_t i = 0; i < pass.size(); ++i) {
                outcomes.push_back({pass[i], summarisePolicy(start[i].value, start[i].opened, params)});
            }
            evaluated += pass.size();
            if (progress && total > 0) {
                progress(static_cast<double>(evaluated) / static_cast<double>(total));
            }
        }
        return outcomes;
    };

    RuleComparison comparison;
    comparison.lastSlot = evaluateAll(lastOpeningSlotRules(params));
    for (const RuleOutcome& outcome : comparison.lastSlot) {
        // Ascending c: only a strictly better rule replaces the best so far.
        if (&outcome == &comparison.lastSlot.front() || outcome.summary.vaccinations > comparison.best.vaccinations) {
            comparison.bestLastSlot = outcome.rule.lastSlot;
            comparison.best = outcome.summary;
        }
    }
    comparison.minimumUse = evaluateAll(minimumUseRules(minimumUseFractions));
    const StartSummary start = summariseStart(params, evaluation.results);
    comparison.gapToOptimal = start.optimal.vaccinations - comparison.best.vaccinations;
    return comparison;
}

}  // namespace

RuleComparison compareClinicRules(const ModelParameters& params, const ModelEvaluation& evaluation,
                                  const std::function<void(double)>& progress,
                                  const std::function<bool()>& stopRequested) {
    return compareEvery(params, evaluation, progress, stopRequested);
}

RuleComparison compareLastSlotRules(const ModelParameters& params, const ModelEvaluation& evaluation,
                                    const std::function<bool()>& stopRequested,
                                    const std::function<void(double)>& progress) {
    RuleComparison comparison;
    if (params.Timeslot < params.hhat) {
        return comparison;
    }
    RuleWorkspace workspace;
    allocateRuleWorkspace(workspace, params, static_cast<std::int32_t>(evaluation.kernels.kernelSets.size()));
    // The search's share of the progress, then the best rule's pass with its vials opened.
    const double rules = static_cast<double>(params.Timeslot - params.hhat) + 1.0;
    const std::function<void(double)> searched = [&progress, rules](double share) {
        if (progress) {
            progress(share * rules / (rules + 1.0));
        }
    };
    // The search starts from the slot the optimal policy stops opening at in
    // the middle of its steps: the median of its close thresholds over every
    // session and stock.
    std::int32_t around = params.hhat;
    const std::int32_t D = vialStockOf(params).vialsLast;
    if (params.Nses >= 1 && D >= 1) {
        std::vector<std::int32_t> thresholds;
        thresholds.reserve(static_cast<std::size_t>(params.Nses) * static_cast<std::size_t>(D));
        for (std::size_t t = 1; t <= static_cast<std::size_t>(params.Nses); ++t) {
            for (std::size_t d = 1; d <= static_cast<std::size_t>(D); ++d) {
                thresholds.push_back(evaluation.results.optimalClose.at(t, d));
            }
        }
        const auto middle = thresholds.begin() + static_cast<std::ptrdiff_t>(thresholds.size() / 2);
        std::nth_element(thresholds.begin(), middle, thresholds.end());
        around = *middle;
    }
    const LastSlotSearchResult found = searchBestLastSlot(params, evaluation.kernels, evaluation.workspace.rearranged,
                                                          workspace, around, searched, stopRequested);
    if (stopRequested && stopRequested()) {
        return comparison;
    }
    comparison.bestLastSlot = found.lastSlot;
    const RuleExpectations best = evaluateClinicRules({lastOpeningSlotRule(found.lastSlot)}, params,
                                                      evaluation.kernels, evaluation.workspace.rearranged, workspace,
                                                      true, stopRequested)
                                      .front();
    comparison.best = summarisePolicy(best.value, best.opened, params);
    if (progress) {
        progress(1.0);
    }
    comparison.gapToOptimal = summariseStart(params, evaluation.results).optimal.vaccinations -
                              comparison.best.vaccinations;
    return comparison;
}

}  // namespace vialpolicy
