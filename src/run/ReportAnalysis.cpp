#include "run/ReportAnalysis.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "policy/ClinicRuleLists.h"
#include "policy/ClinicSimulation.h"
#include "policy/RuleComparison.h"
#include "policy/RuleEvaluation.h"
#include "policy/StartSummary.h"
#include "results/SimulationSummary.h"
#include "results/ThresholdCard.h"

namespace vialpolicy {

namespace {

PolicySpread playPolicy(const ModelParameters& params, const ModelEvaluation& evaluation,
                        const SimulatedPolicy& policy, std::string key, std::string label, int threads,
                        const std::function<void(std::size_t)>& played) {
    std::vector<HorizonOutcome> outcomes(static_cast<std::size_t>(reportHorizons));
    const bool optimal = policy.kind == SimulatedPolicy::Kind::optimal;
    // With deliveries the stock runs out and comes back: each session's stock too.
    const bool delivered = !params.deliveries.empty();
    std::vector<std::uint64_t> stockOuts;
    std::vector<OpeningStockSums> openingStock;
    playHorizons(params, evaluation.profile, optimal ? &evaluation.workspace.decisions : nullptr, policy,
                 reportSeed, outcomes, threads, played, {}, delivered ? &stockOuts : nullptr,
                 delivered ? &openingStock : nullptr);
    std::vector<std::int64_t> vaccinations;
    std::vector<std::int64_t> wasted;
    vaccinations.reserve(outcomes.size());
    wasted.reserve(outcomes.size());
    for (const HorizonOutcome& outcome : outcomes) {
        vaccinations.push_back(outcome.vaccinations);
        wasted.push_back(outcome.dosesWasted(params.VSize));
    }
    return {std::move(key), std::move(label), spreadOf(vaccinations), spreadOf(wasted), std::move(stockOuts),
            std::move(openingStock)};
}

constexpr std::int32_t printedCardCells = cardPrintRows * cardPrintColumns;

// The wall card as printed, when it prints condensed: a rule of its own,
// one last slot for each band of sessions and band of vials left. Each way
// of choosing the cells' slots gives a card; all of them are evaluated in
// one pass of the induction, as the other rules are, and the one that
// vaccinates the most is printed (on a tie the first).
std::optional<PrintedCard> choosePrintedCard(const ModelParameters& params, const ModelEvaluation& evaluation,
                                             const RuleComparison& rules,
                                             const std::function<bool()>& stopRequested) {
    const std::optional<std::int32_t> rule =
        rules.lastSlot.empty() ? std::nullopt : std::optional(rules.bestLastSlot);
    std::vector<PrintedCard> candidates = printedCardCandidates(params, evaluation.results, rule);
    if (candidates.empty()) {
        return std::nullopt;
    }
    std::vector<BandedLastSlotRule> cards;
    std::int32_t cells = 0;
    for (const PrintedCard& candidate : candidates) {
        cards.push_back(cardRule(candidate.rows));
        cells = std::max(cells, static_cast<std::int32_t>(cards.back().lastSlot.size()));
    }
    RuleWorkspace workspace;
    allocateRuleWorkspace(workspace, params, cells);
    const std::vector<RuleExpectations> start = evaluateBandedLastSlotRules(
        cards, params, evaluation.kernels, evaluation.workspace.rearranged, workspace, stopRequested);
    std::size_t best = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        candidates[i].summary = summarisePolicy(start[i].value, start[i].opened, params);
        if (start[i].value > start[best].value) {
            best = i;
        }
    }
    return std::move(candidates[best]);
}

}  // namespace

std::uint64_t reportAnalysisBytes(const ModelParameters& params) {
    return ruleWorkspaceBytes(params, printedCardCells);
}

ReportAnalysis analyseForReport(const ModelParameters& params, const ModelEvaluation& evaluation, int threads,
                                const AnalysisProgress& progress, const std::function<bool()>& stopRequested) {
    if (progress) {
        progress(AnalysisPart::rules, 0.0);
    }
    RuleComparison rules = compareClinicRules(
        params, evaluation,
        [&progress](double fraction) {
            if (progress) {
                progress(AnalysisPart::rules, fraction);
            }
        },
        stopRequested);
    return analyseWithRules(params, evaluation, std::move(rules), threads, progress, stopRequested);
}

ReportAnalysis analyseWithRules(const ModelParameters& params, const ModelEvaluation& evaluation, RuleComparison rules,
                                int threads, const AnalysisProgress& progress,
                                const std::function<bool()>& stopRequested) {
    ReportAnalysis analysis;
    analysis.rules = std::move(rules);
    analysis.seed = reportSeed;
    analysis.horizons = reportHorizons;
    analysis.printedCard = choosePrintedCard(params, evaluation, analysis.rules, stopRequested);

    // The horizons of every policy count towards one share.
    const double toPlay = static_cast<double>(analysis.rules.lastSlot.empty() ? 2 * reportHorizons
                                                                              : 3 * reportHorizons);
    std::size_t playedBefore = 0;
    const auto played = [&](std::size_t count) {
        if (progress) {
            progress(AnalysisPart::horizons, static_cast<double>(playedBefore + count) / toPlay);
        }
    };
    if (progress) {
        progress(AnalysisPart::horizons, 0.0);
    }
    analysis.spreads.push_back(playPolicy(params, evaluation, {SimulatedPolicy::Kind::optimal, {}}, "optimal",
                                          "Optimal policy", threads, played));
    playedBefore += static_cast<std::size_t>(reportHorizons);
    analysis.spreads.push_back(playPolicy(params, evaluation, {SimulatedPolicy::Kind::greedy, {}}, "greedy",
                                          "Always open", threads, played));
    playedBefore += static_cast<std::size_t>(reportHorizons);
    if (!analysis.rules.lastSlot.empty()) {
        const SimulatedPolicy lastSlot{SimulatedPolicy::Kind::rule, lastOpeningSlotRule(analysis.rules.bestLastSlot)};
        analysis.spreads.push_back(playPolicy(params, evaluation, lastSlot, "last-slot",
                                              "Open up to slot " + std::to_string(analysis.rules.bestLastSlot),
                                              threads, played));
    }
    return analysis;
}

WithoutKeeping analyseWithoutKeeping(const ModelParameters& params, const ModelEvaluation& evaluation,
                                     const std::function<void(double)>& progress) {
    WithoutKeeping without;
    without.summary = summariseStart(params, evaluation.results);
    if (params.Timeslot >= params.hhat) {
        const RuleComparison rules = compareLastSlotRules(params, evaluation, {}, progress);
        without.bestLastSlot = LastSlotSummary{rules.bestLastSlot, rules.best};
    }
    return without;
}

}  // namespace vialpolicy
