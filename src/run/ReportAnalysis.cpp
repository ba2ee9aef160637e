#include "run/ReportAnalysis.h"

#include <string>
#include <utility>
#include <vector>

#include "policy/ClinicRuleLists.h"
#include "policy/ClinicSimulation.h"
#include "policy/RuleComparison.h"
#include "policy/StartSummary.h"
#include "results/SimulationSummary.h"

namespace vialpolicy {

namespace {

PolicySpread playPolicy(const ModelParameters& params, const ModelEvaluation& evaluation,
                        const SimulatedPolicy& policy, std::string key, std::string label, int threads,
                        const std::function<void(std::size_t)>& played) {
    std::vector<HorizonOutcome> outcomes(static_cast<std::size_t>(reportHorizons));
    const bool optimal = policy.kind == SimulatedPolicy::Kind::optimal;
    playHorizons(params, evaluation.profile, optimal ? &evaluation.workspace.decisions : nullptr, policy,
                 reportSeed, outcomes, threads, played);
    std::vector<std::int64_t> vaccinations;
    std::vector<std::int64_t> wasted;
    vaccinations.reserve(outcomes.size());
    wasted.reserve(outcomes.size());
    for (const HorizonOutcome& outcome : outcomes) {
        vaccinations.push_back(outcome.vaccinations);
        wasted.push_back(outcome.dosesWasted(params.VSize));
    }
    return {std::move(key), std::move(label), spreadOf(vaccinations), spreadOf(wasted)};
}

}  // namespace

ReportAnalysis analyseForReport(const ModelParameters& params, const ModelEvaluation& evaluation, int threads,
                                const AnalysisProgress& progress) {
    if (progress) {
        progress(AnalysisPart::rules, 0.0);
    }
    RuleComparison rules = compareClinicRules(params, evaluation, [&progress](double fraction) {
        if (progress) {
            progress(AnalysisPart::rules, fraction);
        }
    });
    return analyseWithRules(params, evaluation, std::move(rules), threads, progress);
}

ReportAnalysis analyseWithRules(const ModelParameters& params, const ModelEvaluation& evaluation, RuleComparison rules,
                                int threads, const AnalysisProgress& progress) {
    ReportAnalysis analysis;
    analysis.rules = std::move(rules);
    analysis.seed = reportSeed;
    analysis.horizons = reportHorizons;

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
