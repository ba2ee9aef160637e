// Advice made for an estimate of the demand, evaluated at other true demands:
// each figure against an evaluation of the same policy made independently at
// that demand (the calculator's own run there, the term-by-term reference,
// the banded rule's pass, the tiny clinic played over every arrival
// pattern), and the robust rule against the best worst share found by
// evaluating every last opening slot at every demand.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "policy/BandedLastSlotRule.h"
#include "policy/ClinicRuleLists.h"
#include "policy/DemandRobustness.h"
#include "policy/RuleComparison.h"
#include "policy/RuleEvaluation.h"
#include "policy/StartSummary.h"
#include "policy/reference/ReferenceEvaluation.h"
#include "support/EnumeratedClinic.h"
#include "support/ModelRuns.h"

namespace vialpolicy {
namespace {

using testing::commandLine;
using testing::describe;

std::uint64_t bits(double value) { return std::bit_cast<std::uint64_t>(value); }

ModelParameters atShare(const ModelParameters& params, double share) {
    ModelParameters at = params;
    at.TDem = params.TDem * share;
    return at;
}

// The optimal policy's close thresholds as a banded rule of its own: a band
// for every session and every vial count.
BandedLastSlotRule thresholdsAsCard(const ModelParameters& params, const ResultTables& results) {
    BandedLastSlotRule card;
    for (std::int32_t s = 1; s <= params.Nses; ++s) {
        card.sessionsTo.push_back(s);
    }
    for (std::int32_t d = 1; d <= params.IInv; ++d) {
        card.vialsTo.push_back(d);
    }
    for (std::int32_t s = 1; s <= params.Nses; ++s) {
        for (std::int32_t d = 1; d <= params.IInv; ++d) {
            const std::int32_t t = params.Nses - s + 1;
            card.lastSlot.push_back(std::clamp(results.optimalClose.at(static_cast<std::size_t>(t),
                                                                       static_cast<std::size_t>(d)),
                                               params.hhat, params.Timeslot));
        }
    }
    return card;
}

// A card of two session bands and two vial bands, unlike any single rule.
BandedLastSlotRule twoByTwoCard(const ModelParameters& params) {
    const std::int32_t N = params.Timeslot;
    const std::int32_t M = params.hhat;
    return {{std::max(params.Nses / 2, 1), params.Nses},
            {std::max(params.IInv / 3, 1), params.IInv},
            {M + (N - M) / 3, N, M, N - (N - M) / 4}};
}

RuleExpectations bandedAt(const BandedLastSlotRule& card, const ModelParameters& params, const ModelEvaluation& e) {
    RuleWorkspace workspace;
    allocateRuleWorkspace(workspace, params, static_cast<std::int32_t>(card.lastSlot.size()), 1);
    return evaluateBandedLastSlotRule(card, params, e.kernels, e.workspace.rearranged, workspace);
}

// The robust rule by evaluating every c at every demand: the c with the
// highest smallest share, the smaller on a tie.
struct EveryLastSlot {
    std::int32_t lastSlot = 0;
    double worstShare = 0.0;
};

EveryLastSlot robustByEveryLastSlot(const ModelParameters& params, const std::vector<double>& shares) {
    const std::vector<ClinicRule> rules = lastOpeningSlotRules(params);
    std::vector<double> worst(rules.size(), 2.0);
    for (const double share : shares) {
        const ModelParameters at = atShare(params, share);
        const ModelEvaluation e = testing::evaluated(at);
        const double optimal = summariseStart(at, e.results).optimal.vaccinations;
        RuleWorkspace workspace;
        allocateRuleWorkspace(workspace, at, static_cast<std::int32_t>(e.kernels.kernelSets.size()));
        const std::vector<RuleExpectations> values =
            evaluateClinicRules(rules, at, e.kernels, e.workspace.rearranged, workspace, false);
        for (std::size_t i = 0; i < rules.size(); ++i) {
            worst[i] = std::min(worst[i], optimal == 0.0 ? 1.0 : values[i].value / optimal);
        }
    }
    EveryLastSlot best{rules.front().lastSlot, worst.front()};
    for (std::size_t i = 1; i < rules.size(); ++i) {
        if (worst[i] > best.worstShare) {
            best = {rules[i].lastSlot, worst[i]};
        }
    }
    return best;
}

struct Estimate {
    ModelEvaluation evaluation;
    RuleComparison rules;
};

Estimate estimateOf(const ModelParameters& params) {
    Estimate estimate{testing::evaluated(params), {}};
    estimate.rules = compareLastSlotRules(params, estimate.evaluation);
    return estimate;
}

TEST(DemandRobustness, EachFigureIsThePolicysOwnEvaluationAtThatDemand) {
    for (const ModelParameters& params :
         {commandLine(6, 30, 8, 5, 12, 2), commandLine(12, 300, 30, 10, 40, 4), commandLine(52, 2000, 150, 20, 96, 10)}) {
        SCOPED_TRACE(describe(params));
        const Estimate estimate = estimateOf(params);
        const BandedLastSlotRule card = twoByTwoCard(params);
        const std::vector<double> shares = defaultDemandShares();
        const DemandRobustness robustness = evaluateUnderDemands(
            params, shares, {&estimate.evaluation.results, estimate.rules.bestLastSlot, card}, 3);
        ASSERT_EQ(robustness.demands.size(), shares.size());
        const BandedLastSlotRule thresholds = thresholdsAsCard(params, estimate.evaluation.results);
        for (std::size_t s = 0; s < shares.size(); ++s) {
            const ModelParameters at = atShare(params, shares[s]);
            SCOPED_TRACE(describe(at));
            const AdviceAtDemand& row = robustness.demands[s];
            EXPECT_EQ(bits(row.demand), bits(at.TDem));
            // The calculator's own run at that demand: the optimal policy and
            // always opening (the greedy policy).
            const ModelEvaluation e = testing::evaluated(at);
            const auto T = static_cast<std::size_t>(at.Nses);
            const auto D = static_cast<std::size_t>(at.IInv);
            EXPECT_EQ(bits(row.optimal), bits(e.results.expectedVaccinations.at(T, D)));
            EXPECT_EQ(bits(row.alwaysOpen), bits(e.results.greedyExpectedVaccinations.at(T, D)));
            // The rules' passes at that demand.
            ASSERT_TRUE(row.bestLastSlot && row.card);
            RuleWorkspace workspace;
            allocateRuleWorkspace(workspace, at, static_cast<std::int32_t>(e.kernels.kernelSets.size()));
            EXPECT_EQ(bits(*row.bestLastSlot),
                      bits(evaluateClinicRule(lastOpeningSlotRule(estimate.rules.bestLastSlot), at, e.kernels,
                                              e.workspace.rearranged, workspace)
                               .value));
            EXPECT_EQ(bits(row.robust), bits(evaluateClinicRule(lastOpeningSlotRule(robustness.robustLastSlot), at,
                                                                e.kernels, e.workspace.rearranged, workspace)
                                                 .value));
            EXPECT_EQ(bits(*row.card), bits(bandedAt(card, at, e).value));
            EXPECT_EQ(bits(row.estimateOptimal), bits(bandedAt(thresholds, at, e).value));
            // At the estimate itself the thresholds followed as a rule are the
            // optimal policy.
            if (shares[s] == 1.0) {
                EXPECT_EQ(bits(row.estimateOptimal), bits(estimate.evaluation.results.expectedVaccinations.at(T, D)));
            }
            EXPECT_LE(row.estimateOptimal, row.optimal);
            EXPECT_LE(row.alwaysOpen, row.optimal);
        }
    }
}

TEST(DemandRobustness, RulesAgreeWithTheReferenceAtEveryDemand) {
    const ModelParameters params = commandLine(5, 40, 9, 4, 14, 3);
    const Estimate estimate = estimateOf(params);
    const std::vector<double> shares{0.5, 1.0, 1.4};
    const DemandRobustness robustness =
        evaluateUnderDemands(params, shares, {&estimate.evaluation.results, estimate.rules.bestLastSlot, {}});
    for (std::size_t s = 0; s < shares.size(); ++s) {
        const ModelParameters at = atShare(params, shares[s]);
        SCOPED_TRACE(describe(at));
        const auto T = static_cast<std::size_t>(at.Nses);
        const auto D = static_cast<std::size_t>(at.IInv);
        const ReferenceEvaluation optimal = testing::evaluatedByReference(at);
        EXPECT_EQ(bits(robustness.demands[s].optimal), bits(optimal.results.expectedVaccinations.at(T, D)));
        for (const std::int32_t c : {estimate.rules.bestLastSlot, robustness.robustLastSlot, params.Timeslot}) {
            const ClinicRule rule = lastOpeningSlotRule(c);
            ReferenceEvaluation reference;
            evaluateReference(reference, at, {}, &rule);
            const double expected = reference.results.expectedVaccinations.at(T, D);
            const AdviceAtDemand& row = robustness.demands[s];
            const double figure = c == estimate.rules.bestLastSlot ? *row.bestLastSlot
                                  : c == robustness.robustLastSlot ? row.robust
                                                                  : row.alwaysOpen;
            EXPECT_EQ(bits(figure), bits(expected)) << "c=" << c;
        }
    }
}

// The thresholds followed as a rule, and the card, against the clinic played
// over every arrival pattern at the other demand: the same values up to the
// rounding of two different sums.
TEST(DemandRobustness, AdviceAgreesWithTheClinicPlayedAtTheOtherDemand) {
    const ModelParameters params = commandLine(3, 6, 3, 2, 5, 1);
    const Estimate estimate = estimateOf(params);
    const BandedLastSlotRule card{{1, 3}, {1, 3}, {2, 5, 1, 3}};
    const std::vector<double> shares{0.6, 1.0, 1.5};
    const DemandRobustness robustness =
        evaluateUnderDemands(params, shares, {&estimate.evaluation.results, estimate.rules.bestLastSlot, card});
    const ResultTables& plan = estimate.evaluation.results;
    for (std::size_t s = 0; s < shares.size(); ++s) {
        const ModelParameters at = atShare(params, shares[s]);
        SCOPED_TRACE(describe(at));
        const testing::TinyClinic clinic = testing::tinyClinic(at);
        const testing::StockPolicy thresholds = [&plan](int t, int d, int n) {
            return n <= plan.optimalClose.at(static_cast<std::size_t>(t), static_cast<std::size_t>(d));
        };
        const testing::StockPolicy onCard = [&card, &at](int t, int d, int n) {
            return n <= card.lastSlot[bandedCell(card, at.Nses - t + 1, d)];
        };
        const double played = testing::sumOverPatterns(clinic, thresholds, at.Nses, at.IInv).vaccinations;
        EXPECT_NEAR(robustness.demands[s].estimateOptimal, played, 1e-12 * std::max(played, 1.0));
        const double playedCard = testing::sumOverPatterns(clinic, onCard, at.Nses, at.IInv).vaccinations;
        EXPECT_NEAR(*robustness.demands[s].card, playedCard, 1e-12 * std::max(playedCard, 1.0));
    }
}

TEST(DemandRobustness, RobustRuleIsTheBestWorstShareOfEveryLastSlot) {
    struct Case {
        ModelParameters params;
        std::vector<double> shares;
    };
    ModelParameters returning = commandLine(10, 120, 14, 10, 30, 3);
    returning.returnProbability = 0.5;
    ModelParameters uneven = commandLine(8, 40, 12, 6, 24, 2);
    uneven.sessionDemand = {1, 3, 1, 2, 5, 1, 1, 2};
    ModelParameters kept = commandLine(8, 80, 10, 8, 20, 2);
    kept.keepOpen = 1;
    ModelParameters delivered = commandLine(10, 150, 4, 10, 24, 2);
    delivered.deliveries = {2, 0};
    delivered.storageLimit = 6;
    ModelParameters emptyUntilDelivered = commandLine(10, 150, 0, 10, 24, 2);  // every vial comes by delivery
    emptyUntilDelivered.deliveries = {3};
    const std::vector<Case> cases{
        {commandLine(52, 2000, 150, 20, 96, 10), defaultDemandShares()},
        {commandLine(20, 400, 60, 10, 40, 4), {0.5, 0.6, 0.7, 0.8, 0.9, 1.0}},
        {commandLine(12, 300, 25, 10, 40, 4), {1.0, 1.1, 1.2, 1.3, 1.4, 1.5}},
        {commandLine(6, 60, 20, 5, 12, 2), defaultDemandShares()},  // stock to spare: every c alike
        {commandLine(15, 150, 10, 10, 30, 3), defaultDemandShares()},  // short of stock
        {returning, defaultDemandShares()},
        {uneven, defaultDemandShares()},
        {kept, defaultDemandShares()},
        {delivered, defaultDemandShares()},
        {emptyUntilDelivered, defaultDemandShares()},
        {commandLine(4, 20, 5, 3, 6, 2), {1.0}},
        {commandLine(6, 0, 5, 3, 20, 2), defaultDemandShares()},  // nobody comes: every c ties, c = M
        {commandLine(0, 0, 5, 3, 6, 2), defaultDemandShares()},
        {commandLine(4, 20, 0, 3, 6, 2), defaultDemandShares()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.params));
        const Estimate estimate = estimateOf(c.params);
        const EveryLastSlot every = robustByEveryLastSlot(c.params, c.shares);
        // With the estimate's best c to start from, as the report has it, and
        // without, as the sweep without --rules.
        for (const bool withBest : {true, false}) {
            for (const int workers : {1, 4}) {
                SCOPED_TRACE(::testing::Message() << "workers=" << workers << " withBest=" << withBest);
                const EstimateAdvice advice{&estimate.evaluation.results,
                                            withBest ? std::optional(estimate.rules.bestLastSlot) : std::nullopt, {}};
                const DemandRobustness found = evaluateUnderDemands(c.params, c.shares, advice, workers);
                EXPECT_EQ(found.robustLastSlot, every.lastSlot);
                EXPECT_EQ(bits(found.worstShares.robust), bits(every.worstShare));
            }
        }
    }
}

// The search costs few passes where the rules differ: on the year of weekly
// sessions, far fewer lanes than every c at every demand.
TEST(DemandRobustness, SearchEvaluatesFewRules) {
    const ModelParameters params = commandLine(52, 2000, 150, 20, 96, 10);
    const Estimate estimate = estimateOf(params);
    const DemandRobustness found = evaluateUnderDemands(params, defaultDemandShares(),
                                                        {&estimate.evaluation.results, estimate.rules.bestLastSlot, {}});
    const std::int32_t every = 7 * (params.Timeslot - params.hhat + 1);
    EXPECT_LT(found.lanes, every / 4) << found.passes << " passes";
}

}  // namespace
}  // namespace vialpolicy
