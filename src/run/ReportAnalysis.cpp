#include "run/ReportAnalysis.h"

#include <string>
#include <vector>

#include "policy/ClinicSimulation.h"
#include "policy/RuleComparison.h"
#include "results/SimulationSummary.h"

namespace vialpolicy {

namespace {

PolicySpread playPolicy(const ModelParameters& params, const ModelEvaluation& evaluation,
                        const SimulatedPolicy& policy, std::string key, std::string label, int threads) {
    std::vector<HorizonOutcome> outcomes(static_cast<std::size_t>(reportHorizons));
    const bool optimal = policy.kind == SimulatedPolicy::Kind::optimal;
    playHorizons(params, evaluation.profile, optimal ? &evaluation.workspace.decisions : nullptr, policy,
                 reportSeed, outcomes, threads);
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

ReportAnalysis analyseForReport(const ModelParameters& params, const ModelEvaluation& evaluation, int threads) {
    ReportAnalysis analysis;
    analysis.rules = compareClinicRules(params, evaluation);
    analysis.seed = reportSeed;
    analysis.horizons = reportHorizons;

    analysis.spreads.push_back(
        playPolicy(params, evaluation, {SimulatedPolicy::Kind::optimal, {}}, "optimal", "Optimal policy", threads));
    analysis.spreads.push_back(
        playPolicy(params, evaluation, {SimulatedPolicy::Kind::greedy, {}}, "greedy", "Greedy policy", threads));
    if (!analysis.rules.lastSlot.empty()) {
        SimulatedPolicy lastSlot{SimulatedPolicy::Kind::rule, {}};
        lastSlot.rule.kind = ClinicRule::Kind::lastOpeningSlot;
        lastSlot.rule.lastSlot = analysis.rules.bestLastSlot;
        analysis.spreads.push_back(playPolicy(params, evaluation, lastSlot, "last-slot",
                                              "Open up to slot " + std::to_string(analysis.rules.bestLastSlot),
                                              threads));
    }
    return analysis;
}

}  // namespace vialpolicy
