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
#include "results/CardLoss.h"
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

// The card's figures are printed to a hundredth: a loss from the start
// within half of one is no larger as printed.
constexpr double cardStartAllowance = 0.005;

// Whether card a is to be printed before card b: the cards whose loss from
// the planned start is no larger than the best simple card's (the rule,
// or the optimal slot where it is the same throughout a cell), within the
// rounding of the printed figures, come first; then the fewer states in cells beyond the bound,
// the fewer slots the rows say, and the smaller worst loss.
bool printedBefore(const PrintedCard& a, const PrintedCard& b, double allowedStartLoss) {
    const bool aStarts = a.loss->startLoss <= allowedStartLoss;
    const bool bStarts = b.loss->startLoss <= allowedStartLoss;
    if (aStarts != bStarts) {
        return aStarts;
    }
    if (a.loss->markedStates != b.loss->markedStates) {
        return a.loss->markedStates < b.loss->markedStates;
    }
    const auto clauses = [](const PrintedCard& card) {
        std::size_t said = 0;
        for (const auto& row : card.rows) {
            said += cardRowWords(row).slots.size();
        }
        return said;
    };
    if (clauses(a) != clauses(b)) {
        return clauses(a) < clauses(b);
    }
    return a.loss->worstLoss < b.loss->worstLoss;
}

// The wall card as printed, when it prints condensed: a rule of its own,
// one last slot for each band of sessions and band of vials left. Each way
// of choosing the cells' slots gives a card; all of them are evaluated at
// every state the card lists, in passes of the induction as the other
// rules are, and the one that keeps closest to the optimal policy is
// printed (printedBefore), its cells beyond the bound marked.
std::optional<PrintedCard> choosePrintedCard(const ModelParameters& params, const ModelEvaluation& evaluation,
                                             const RuleComparison& rules,
                                             const std::function<bool()>& stopRequested) {
    const std::optional<std::int32_t> rule =
        rules.lastSlot.empty() ? std::nullopt : std::optional(rules.bestLastSlot);
    std::vector<PrintedCard> candidates = printedCardCandidates(params, evaluation.results, rule);
    if (candidates.empty()) {
        return std::nullopt;
    }
    const std::int32_t T = params.Nses;
    const std::int32_t D = cardLargestStock(params);
    std::vector<BandedLastSlotRule> cards;
    for (const PrintedCard& candidate : candidates) {
        cards.push_back(cardRule(candidate.rows));
    }
    // The headline says every session opens for any late patient above
    // openAbove vials: a card with a cell that closes earlier there is not
    // printed.
    const std::int32_t openAbove = cardOpenAbove(evaluation.results, T, D, params.Timeslot);
    const auto trueToHeadline = [openAbove, &params](const PrintedCard& card) {
        for (const auto& row : card.rows) {
            for (const ThresholdBand& band : row) {
                if (band.vialsTo > openAbove && band.lastSlot < params.Timeslot) {
                    return false;
                }
            }
        }
        return true;
    };
    RuleWorkspace workspace;
    allocateRuleWorkspace(workspace, params, bandedRuleChoiceRows(params));
    // In passes of rulesInFlight cards, the simple ones first and then the
    // drawn ones from the fewest rows and slots up, each card's value at
    // every state tallied against the optimal policy's as its step leaves
    // it. The larger cards are evaluated only while the cards so far leave
    // a state beyond the bound (or lose more from the start than the best
    // simple card): the first pass holds every simple card.
    std::vector<CardLossTally> tallies;
    for (const PrintedCard& candidate : candidates) {
        tallies.push_back(startCardLoss(&candidate.rows, T, vialStockOf(params).startVials));
    }
    const RuleStateValue told = [&tallies, &evaluation, T](std::size_t card, std::int32_t t, std::int32_t d,
                                                          double value) {
        const auto at = [](std::int32_t i) { return static_cast<std::size_t>(i); };
        tallyCardState(tallies[card], T - t + 1, d, evaluation.results.expectedVaccinations.at(at(t), at(d)), value);
    };
    std::size_t evaluated = 0;
    double allowedStartLoss = 0.0;
    while (evaluated < cards.size()) {
        const std::size_t first = evaluated;
        const std::size_t last = std::min(cards.size(), first + rulesInFlight);
        const std::vector<BandedLastSlotRule> pass(cards.begin() + static_cast<std::ptrdiff_t>(first),
                                                   cards.begin() + static_cast<std::ptrdiff_t>(last));
        const RuleStateValue toldOfPass = [&told, first](std::size_t card, std::int32_t t, std::int32_t d,
                                                         double value) { told(first + card, t, d, value); };
        const std::vector<RuleExpectations> start =
            evaluateBandedLastSlotRulesAtEveryState(pass, params, evaluation.kernels, evaluation.workspace.rearranged,
                                                    workspace, toldOfPass, stopRequested);
        for (std::size_t i = first; i < last; ++i) {
            PrintedCard& candidate = candidates[i];
            candidate.summary = summarisePolicy(start[i - first].value, start[i - first].opened, params);
            candidate.loss = finishCardLoss(tallies[i], &candidate.rows);
        }
        evaluated = last;
        if (first == 0) {
            // The best simple card: the one that loses the least from the start.
            std::optional<double> simpleStart;
            for (std::size_t i = 0; i < evaluated; ++i) {
                if (candidates[i].choice != CardSlotChoice::designed) {
                    simpleStart = std::min(simpleStart.value_or(candidates[i].loss->startLoss),
                                           candidates[i].loss->startLoss);
                }
            }
            allowedStartLoss = simpleStart ? std::max(*simpleStart, 0.0) + cardStartAllowance : 0.0;
        }
        const bool within = std::any_of(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(evaluated),
                                        [&](const PrintedCard& card) {
                                            return trueToHeadline(card) && card.loss->markedStates == 0 &&
                                                   card.loss->startLoss <= allowedStartLoss;
                                        });
        if (within) {
            break;
        }
    }
    candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(evaluated), candidates.end());
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (trueToHeadline(candidates[i]) &&
            (!best || printedBefore(candidates[i], candidates[*best], allowedStartLoss))) {
            best = i;
        }
    }
    return std::move(candidates[best.value_or(candidates.size() - 1)]);
}

}  // namespace

std::uint64_t reportAnalysisBytes(const ModelParameters& params) {
    return ruleWorkspaceBytes(params, bandedRuleChoiceRows(params));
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
