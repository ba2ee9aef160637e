// The clinic rules' expectations: the rule that always opens is the greedy
// policy to the bit, no rule beats the optimal policy, small clinics agree
// with a plain recursion over the clinic's story, and one clinic is worked
// out on paper.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include "policy/ClinicRuleLists.h"
#include "policy/ClinicRules.h"
#include "policy/RuleComparison.h"
#include "support/ModelRuns.h"

namespace vialpolicy {
namespace {

using testing::commandLine;
using testing::describe;


// A rule's expectations at the full stock, from a finished evaluation.
RuleExpectations ruleAtStart(const ClinicRule& rule, const ModelParameters& params, const ModelEvaluation& e) {
    RuleWorkspace workspace;
    allocateRuleWorkspace(workspace, params, static_cast<std::int32_t>(e.kernels.kernelSets.size()));
    return evaluateClinicRule(rule, params, e.kernels, e.workspace.rearranged, workspace);
}

// Clinics of every shape the induction distinguishes: one session or many,
// fewer doses than opening slots, vials larger than the session, no opening
// slot, one later slot or none, demand that varies little or much.
const std::vector<ModelParameters>& clinics() {
    static const std::vector<ModelParameters> all{
        commandLine(1, 1.5, 1, 2, 3, 1),   commandLine(3, 12, 4, 3, 6, 2),    commandLine(5, 30, 6, 5, 10, 0),
        commandLine(4, 20, 2, 10, 8, 3),   commandLine(6, 40, 9, 4, 12, 5),   commandLine(2, 9, 3, 2, 5, 4),
        commandLine(8, 70, 12, 6, 14, 2),  commandLine(3, 2, 5, 3, 7, 1),     commandLine(12, 300, 40, 10, 30, 4),
        commandLine(20, 150, 20, 10, 16, 2), commandLine(3, 10, 4, 3, 4, 4)};
    return all;
}

// c = N and f = 0 open at every later slot: the greedy policy, formed by the
// same operations, so the same bits.
TEST(ClinicRules, AlwaysOpeningIsTheGreedyPolicyBitForBit) {
    for (const ModelParameters& params : clinics()) {
        const ModelEvaluation e = testing::evaluated(params);
        const double greedyValue = e.results.greedyExpectedVaccinations.at(params.Nses, params.IInv);
        const double greedyOpened = e.results.greedyExpectedOpen.at(params.Nses, params.IInv);
        for (const ClinicRule& rule : {lastOpeningSlotRule(params.Timeslot), minimumUseRule(0.0)}) {
            const RuleExpectations r = ruleAtStart(rule, params, e);
            EXPECT_EQ(std::bit_cast<std::uint64_t>(r.value), std::bit_cast<std::uint64_t>(greedyValue))
                << describe(params);
            EXPECT_EQ(std::bit_cast<std::uint64_t>(r.opened), std::bit_cast<std::uint64_t>(greedyOpened))
                << describe(params);
        }
    }
}

// No rule vaccinates more than the optimal policy; the best last opening
// slot vaccinates at least as many as the greedy policy (c = N is greedy).
// A single rule may fall below greedy: closing early turns patients away who
// never come back, which costs more than it saves when stock is plenty.
TEST(ClinicRules, RulesLieBelowTheOptimalPolicyAndTheBestAboveGreedy) {
    std::vector<ModelParameters> cases = clinics();
    cases.push_back(commandLine(52, 2000, 150, 20, 96, 10));
    for (const ModelParameters& params : cases) {
        const ModelEvaluation e = testing::evaluated(params);
        const StartSummary start = summariseStart(params, e.results);
        const double optimal = start.optimal.vaccinations;
        const double greedy = start.greedy.vaccinations;
        const RuleComparison comparison = compareClinicRules(params, e);
        ASSERT_EQ(comparison.lastSlot.size(), static_cast<std::size_t>(params.Timeslot - params.hhat + 1));
        ASSERT_EQ(comparison.minimumUse.size(), minimumUseFractions.size());
        for (const std::vector<RuleOutcome>* family : {&comparison.lastSlot, &comparison.minimumUse}) {
            for (const RuleOutcome& outcome : *family) {
                EXPECT_LE(outcome.summary.vaccinations, optimal * (1 + 1e-9)) << describe(params);
                EXPECT_GE(outcome.summary.vaccinations, 0.0);
            }
        }
        EXPECT_GE(comparison.best.vaccinations, greedy * (1 - 1e-9)) << describe(params);
        EXPECT_LE(comparison.best.vaccinations, optimal * (1 + 1e-9)) << describe(params);
        EXPECT_NEAR(comparison.gapToOptimal, optimal - comparison.best.vaccinations, 0.0);
        EXPECT_GE(comparison.gapToOptimal, -1e-9 * optimal);
        // The best is the first c with the largest value.
        double most = -1.0;
        std::int32_t first = 0;
        for (const RuleOutcome& outcome : comparison.lastSlot) {
            if (outcome.summary.vaccinations > most) {
                most = outcome.summary.vaccinations;
                first = outcome.rule.lastSlot;
            }
        }
        EXPECT_EQ(comparison.bestLastSlot, first) << describe(params);
        EXPECT_EQ(comparison.best.vaccinations, most);
        const PolicySummary& best = comparison.best;
        EXPECT_EQ(best.dosesWasted, static_cast<double>(params.VSize) * best.vialsOpened - best.vaccinations);
    }
}

// The search for the best last opening slot forms the vaccinations alone,
// then the best one's vials: the same bits as the full figures.
TEST(ClinicRules, SearchingTheBestSlotGivesTheFullFiguresBits) {
    for (const ModelParameters& params : {commandLine(8, 70, 12, 6, 14, 2), commandLine(20, 150, 20, 10, 16, 2),
                                          commandLine(6, 40, 9, 4, 12, 5)}) {
        const ModelEvaluation e = testing::evaluated(params);
        const RuleComparison full = compareClinicRules(params, e);
        const RuleComparison search = compareLastSlotRules(params, e);
        EXPECT_TRUE(search.lastSlot.empty());
        EXPECT_EQ(search.bestLastSlot, full.bestLastSlot) << describe(params);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(search.best.vaccinations),
                  std::bit_cast<std::uint64_t>(full.best.vaccinations));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(search.best.vialsOpened),
                  std::bit_cast<std::uint64_t>(full.best.vialsOpened));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(search.best.dosesWasted),
                  std::bit_cast<std::uint64_t>(full.best.dosesWasted));
        EXPECT_EQ(search.gapToOptimal, full.gapToOptimal);
        EXPECT_TRUE(search.minimumUse.empty());
    }
}

// Rules evaluated side by side in one pass give the bits each gives alone,
// whatever its neighbours (a mix of both kinds, more than one pass).
TEST(ClinicRules, ARulesBitsDoNotDependOnItsNeighbours) {
    const ModelParameters params = commandLine(12, 300, 40, 10, 30, 4);
    const ModelEvaluation e = testing::evaluated(params);
    std::vector<ClinicRule> rules;
    for (std::int32_t c = params.Timeslot; c >= params.hhat; c -= 3) {
        rules.push_back(lastOpeningSlotRule(c));
        rules.push_back(minimumUseRule(0.25 * static_cast<double>(c % 5)));
    }
    RuleWorkspace workspace;
    allocateRuleWorkspace(workspace, params, static_cast<std::int32_t>(e.kernels.kernelSets.size()));
    for (const bool withOpened : {true, false}) {
        const std::vector<RuleExpectations> together =
            evaluateClinicRules(rules, params, e.kernels, e.workspace.rearranged, workspace, withOpened);
        ASSERT_EQ(together.size(), rules.size());
        for (std::size_t i = 0; i < rules.size(); ++i) {
            const RuleExpectations alone = ruleAtStart(rules[i], params, e);
            EXPECT_EQ(std::bit_cast<std::uint64_t>(together[i].value), std::bit_cast<std::uint64_t>(alone.value))
                << i;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(together[i].opened),
                      std::bit_cast<std::uint64_t>(withOpened ? alone.opened : 0.0))
                << i;
        }
    }
}

// The clinic told slot by slot: in session t (sessions to go) with d vials
// unopened and r doses left in the opened vial, the patient of later slot n
// arrives with probability p. A patient who finds a dose takes it; one who
// finds none either gets a new vial (when one is left and the policy says
// so) or the clinic closes and the session's later patients are turned away
// for good. At the end of a session the doses left are lost and the next
// session opens with the vials left: its a opening patients (each opening
// slot filled with probability p1) are served from as few vials as they
// need, as far as the stock reaches.
class ClinicStory {
public:
    // rule: nullptr for the optimal policy (open only where that vaccinates
    // strictly more).
    ClinicStory(const ModelParameters& params, const KernelTables& kernels, const ClinicRule* rule)
        : params_(params), kernels_(kernels), rule_(rule) {}

    RuleExpectations opening(std::int32_t t, std::int32_t d) {
        if (t == 0 || d == 0) {
            return {};
        }
        const auto key = std::make_tuple(t, d, -1, -1);
        if (const auto found = memo_.find(key); found != memo_.end()) {
            return found->second;
        }
        const std::int32_t M = params_.hhat;
        const std::int32_t V = params_.VSize;
        const double p1 = kernels_.of(t).openingSlotProb;
        RuleExpectations sum;
        for (std::int32_t a = 0; a <= M; ++a) {
            const double chance = binomial(M, a) * std::pow(p1, a) * std::pow(1 - p1, M - a);
            const std::int32_t served = std::min(a, V * d);
            const std::int32_t vials = (served + V - 1) / V;
            const RuleExpectations rest = later(t, d - vials, M + 1, vials * V - served);
            sum.value += chance * (served + rest.value);
            sum.opened += chance * (vials + rest.opened);
        }
        memo_[key] = sum;
        return sum;
    }

private:
    RuleExpectations later(std::int32_t t, std::int32_t d, std::int32_t n, std::int32_t r) {
        if (n > params_.Timeslot) {
            return opening(t - 1, d);
        }
        const auto key = std::make_tuple(t, d, n, r);
        if (const auto found = memo_.find(key); found != memo_.end()) {
            return found->second;
        }
        const double p = kernels_.of(t).slotProb;
        const RuleExpectations nobody = later(t, d, n + 1, r);
        RuleExpectations somebody;
        if (r > 0) {
            const RuleExpectations rest = later(t, d, n + 1, r - 1);
            somebody = {1 + rest.value, rest.opened};
        } else if (d > 0) {
            const RuleExpectations afterOpening = later(t, d - 1, n + 1, params_.VSize - 1);
            const RuleExpectations open{1 + afterOpening.value, 1 + afterOpening.opened};
            const RuleExpectations close = opening(t - 1, d);
            const bool opens = rule_ != nullptr ? ruleOpens(*rule_, n, p, params_) : open.value > close.value;
            somebody = opens ? open : close;
        }
        const RuleExpectations sum{p * somebody.value + (1 - p) * nobody.value,
                                   p * somebody.opened + (1 - p) * nobody.opened};
        memo_[key] = sum;
        return sum;
    }

    static double binomial(std::int32_t n, std::int32_t k) {
        double c = 1.0;
        for (std::int32_t i = 1; i <= k; ++i) {
            c = c * (n - k + i) / i;
        }
        return c;
    }

    const ModelParameters& params_;
    const KernelTables& kernels_;
    const ClinicRule* rule_;
    std::map<std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t>, RuleExpectations> memo_;
};

TEST(ClinicRules, AgreeWithTheClinicToldSlotBySlot) {
    for (const ModelParameters& params : clinics()) {
        const ModelEvaluation e = testing::evaluated(params);
        for (const ClinicRule& rule : clinicRules(params, minimumUseFractions)) {
            const RuleExpectations program = ruleAtStart(rule, params, e);
            const RuleExpectations story = ClinicStory(params, e.kernels, &rule).opening(params.Nses, params.IInv);
            EXPECT_NEAR(program.value, story.value, 1e-12 * std::max(1.0, story.value))
                << describe(params) << " c " << rule.lastSlot << " f " << rule.fraction;
            EXPECT_NEAR(program.opened, story.opened, 1e-12 * std::max(1.0, story.opened))
                << describe(params) << " c " << rule.lastSlot << " f " << rule.fraction;
        }
        // The same story under the optimal choice gives the optimal policy.
        const RuleExpectations optimal = ClinicStory(params, e.kernels, nullptr).opening(params.Nses, params.IInv);
        EXPECT_NEAR(e.results.expectedVaccinations.at(params.Nses, params.IInv), optimal.value,
                    1e-12 * std::max(1.0, optimal.value))
            << describe(params);
    }
}

// One session, one vial of 2 doses, slots 1..3 of which slot 1 opens the
// session, every slot filled with probability 1/2.
//   Slot 1 filled (1/2): the vial opens at the opening and its second dose
//     serves slot 2 or 3 if anybody comes (3/4): 7/4 vaccinations, 1 vial.
//   Slot 1 empty (1/2): the first later patient finds no dose.
//     c = 1 closes: nothing more.
//     c = 2 opens only for a patient at slot 2 (1/2), who with the second
//       dose serves slot 3 too if filled: 3/2 vaccinations, 1 vial.
//     c = 3 opens for the first of slots 2, 3 (the greedy policy):
//       2 * 1/2 = 1 vaccination, a vial with chance 3/4.
// The minimum-use rule opens at n when 1 + (3 - n) / 2 >= 2 f: at slot 2 for
// f <= 3/4, at slot 3 for f <= 1/2.
TEST(ClinicRules, OneSessionWorkedOnPaper) {
    const ModelParameters params = commandLine(1, 1.5, 1, 2, 3, 1);
    const ModelEvaluation e = testing::evaluated(params);
    const RuleComparison comparison = compareClinicRules(params, e);
    const double tolerance = 1e-12;
    struct Expected {
        double vaccinations;
        double vials;
    };
    const Expected byC[] = {{7.0 / 8, 1.0 / 2}, {5.0 / 4, 3.0 / 4}, {11.0 / 8, 7.0 / 8}};
    ASSERT_EQ(comparison.lastSlot.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(comparison.lastSlot[i].rule.lastSlot, static_cast<std::int32_t>(i) + 1);
        EXPECT_NEAR(comparison.lastSlot[i].summary.vaccinations, byC[i].vaccinations, tolerance) << i;
        EXPECT_NEAR(comparison.lastSlot[i].summary.vialsOpened, byC[i].vials, tolerance) << i;
        EXPECT_NEAR(comparison.lastSlot[i].summary.dosesWasted, 2 * byC[i].vials - byC[i].vaccinations, tolerance);
    }
    const Expected byF[] = {byC[2], byC[2], byC[2], byC[1], byC[0]};  // f = 0, 1/4, 1/2, 3/4, 1
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(comparison.minimumUse[i].summary.vaccinations, byF[i].vaccinations, tolerance) << i;
        EXPECT_NEAR(comparison.minimumUse[i].summary.vialsOpened, byF[i].vials, tolerance) << i;
    }
    EXPECT_EQ(comparison.bestLastSlot, 3);
    EXPECT_NEAR(comparison.gapToOptimal, 0.0, tolerance);
    EXPECT_NEAR(comparison.best.wastageRate, (2 * 7.0 / 8 - 11.0 / 8) / (2 * 7.0 / 8), tolerance);
}

// The best last opening slot is the one that vaccinates most, and on a tie
// the smaller one.
TEST(ClinicRules, TiesGoToTheSmallerLastSlot) {
    // p = 1: every slot filled, so each later patient finds the vial's next
    // dose or opens one; vials of 1 dose make every later patient open.
    const ModelParameters params = commandLine(1, 6, 10, 1, 6, 2);
    const ModelEvaluation e = testing::evaluated(params);
    const RuleComparison comparison = compareClinicRules(params, e);
    // c serves the 2 opening patients and later slots 3..c: 2 + (c - 2).
    for (const RuleOutcome& outcome : comparison.lastSlot) {
        EXPECT_NEAR(outcome.summary.vaccinations, outcome.rule.lastSlot, 1e-12);
        EXPECT_NEAR(outcome.summary.dosesWasted, 0.0, 1e-12);
    }
    EXPECT_EQ(comparison.bestLastSlot, 6);

    // Every slot filled, one vial of 3 doses, slot 1 opening: the vial opens
    // at the opening and serves slots 2 and 3; no later patient ever finds the
    // vial empty, so every c gives 3 vaccinations and the best is c = M = 1.
    const ModelParameters tie = commandLine(1, 3, 1, 3, 3, 1);
    const ModelEvaluation f = testing::evaluated(tie);
    const RuleComparison equal = compareClinicRules(tie, f);
    ASSERT_EQ(equal.lastSlot.size(), 3u);
    for (const RuleOutcome& outcome : equal.lastSlot) {
        EXPECT_NEAR(outcome.summary.vaccinations, 3.0, 1e-12);
    }
    EXPECT_EQ(equal.lastSlot[0].summary.vaccinations, equal.lastSlot[2].summary.vaccinations);
    EXPECT_EQ(equal.bestLastSlot, 1);
}

}  // namespace
}  // namespace vialpolicy
