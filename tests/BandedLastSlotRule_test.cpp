// A last opening slot of its own for each band of sessions and band of vials
// left, as a wall card gives it: a card whose cells all hold c is the last
// opening slot rule c to the bit, whatever its bands; a card of different
// slots agrees with the clinic played over every arrival pattern; and its
// pass asks the caller's stop as the other rules' passes do.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "policy/BandedLastSlotRule.h"
#include "policy/ClinicRuleLists.h"
#include "policy/RuleEvaluation.h"
#include "policy/reference/ReferenceEvaluation.h"
#include "support/EnumeratedClinic.h"
#include "support/ModelRuns.h"

namespace vialpolicy {
namespace {

using testing::commandLine;
using testing::describe;

RuleExpectations cardAtStart(const BandedLastSlotRule& card, const ModelParameters& params, const ModelEvaluation& e,
                             const std::function<bool()>& stop = {}) {
    RuleWorkspace workspace;
    allocateRuleWorkspace(workspace, params, bandedRuleChoiceRows(params), 1);
    return evaluateBandedLastSlotRule(card, params, e.kernels, e.workspace.rearranged, workspace, stop);
}

RuleExpectations ruleAtStart(std::int32_t c, const ModelParameters& params, const ModelEvaluation& e) {
    RuleWorkspace workspace;
    allocateRuleWorkspace(workspace, params, static_cast<std::int32_t>(e.kernels.kernelSets.size()));
    return evaluateClinicRule(lastOpeningSlotRule(c), params, e.kernels, e.workspace.rearranged, workspace);
}

// Ascending band ends over 1..last, the last of them `last`, cut at random.
std::vector<std::int32_t> randomBands(std::int32_t last, std::mt19937& random) {
    std::vector<std::int32_t> to;
    for (std::int32_t at = 1; at < last; ++at) {
        if (random() % 3 == 0) {
            to.push_back(at);
        }
    }
    to.push_back(last);
    return to;
}

ModelParameters withOptions(ModelParameters params, std::int32_t keepOpen, double returning, double ratio) {
    params.keepOpen = keepOpen;
    params.returnProbability = returning;
    params.rateRatio = ratio;
    return params;
}

// Clinics of the shapes the stages tell apart: one session or many, one
// vial or many, no opening slot, sessions of different demand, patients who
// come back, and opened vials kept.
const std::vector<ModelParameters>& clinics() {
    static const std::vector<ModelParameters> all{
        commandLine(1, 1.5, 1, 2, 3, 1),
        commandLine(5, 30, 6, 5, 10, 0),
        commandLine(8, 70, 12, 6, 14, 2),
        commandLine(20, 150, 20, 10, 16, 2),
        withOptions(commandLine(12, 80, 15, 5, 12, 2), 0, 0.3, 1.05),
        withOptions(commandLine(10, 60, 9, 6, 12, 2), 2, 0.0, 1.0),
    };
    return all;
}

// Every cell at c: the choices read at each step are the rule's, row for
// row, so the stages do the same operations on the same values.
TEST(BandedLastSlotRule, EveryCellTheSameSlotIsTheLastSlotRuleBitForBit) {
    std::mt19937 random(7);
    for (const ModelParameters& params : clinics()) {
        const ModelEvaluation e = testing::evaluated(params);
        for (const std::int32_t c : {params.hhat, (params.hhat + params.Timeslot) / 2, params.Timeslot}) {
            BandedLastSlotRule card{randomBands(params.Nses, random), randomBands(params.IInv, random), {}};
            card.lastSlot.assign(card.sessionsTo.size() * card.vialsTo.size(), c);
            const RuleExpectations banded = cardAtStart(card, params, e);
            const RuleExpectations rule = ruleAtStart(c, params, e);
            EXPECT_EQ(std::bit_cast<std::uint64_t>(banded.value), std::bit_cast<std::uint64_t>(rule.value))
                << describe(params) << " c " << c << " with " << card.lastSlot.size() << " cells";
            EXPECT_EQ(std::bit_cast<std::uint64_t>(banded.opened), std::bit_cast<std::uint64_t>(rule.opened))
                << describe(params) << " c " << c << " with " << card.lastSlot.size() << " cells";
        }
    }
}

// Tiny clinics (T <= 3, N <= 5, V <= 4) under a hand-made card of two bands
// of sessions by two bands of vials left, a different slot in each cell,
// against every arrival pattern played slot by slot: the patient who finds no
// dose gets a vial when the slot is at most the cell's, the cell read with
// the vials left at that moment.
TEST(BandedLastSlotRule, AHandMadeCardAgreesWithEveryArrivalPattern) {
    struct Case {
        ModelParameters params;
        BandedLastSlotRule card;
    };
    const Case cases[] = {
        // Sessions 1 and 2 against 3; one vial left against two or three.
        {commandLine(3, 6.0, 3, 2, 5, 1), {{2, 3}, {1, 3}, {2, 5, 4, 3}}},
        {commandLine(3, 9.0, 4, 3, 5, 2), {{1, 3}, {2, 4}, {5, 3, 2, 5}}},
        {commandLine(2, 7.0, 4, 2, 5, 0), {{1, 2}, {1, 4}, {1, 4, 5, 2}}},
        {withOptions(commandLine(3, 8.0, 3, 3, 4, 1), 0, 0.4, 1.0), {{2, 3}, {2, 3}, {4, 2, 2, 3}}},
        {withOptions(commandLine(3, 9.0, 3, 4, 5, 1), 1, 0.0, 1.0), {{1, 3}, {1, 3}, {3, 5, 5, 2}}},
        {withOptions(commandLine(3, 7.0, 3, 2, 4, 1), 0, 0.0, 1.4), {{2, 3}, {1, 3}, {2, 4, 4, 2}}},
    };
    for (const Case& c : cases) {
        const ModelParameters& params = c.params;
        const ModelEvaluation e = testing::evaluated(params);
        const RuleExpectations program = cardAtStart(c.card, params, e);
        // A workspace with a row of choices for each cell, fewer than the
        // slots here, gives the same bits as one with a row for each slot.
        RuleWorkspace byCell;
        allocateRuleWorkspace(byCell, params, static_cast<std::int32_t>(c.card.lastSlot.size()), 1);
        ASSERT_LT(static_cast<std::int32_t>(c.card.lastSlot.size()), bandedRuleChoiceRows(params));
        const RuleExpectations cells =
            evaluateBandedLastSlotRule(c.card, params, e.kernels, e.workspace.rearranged, byCell);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(cells.value), std::bit_cast<std::uint64_t>(program.value));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(cells.opened), std::bit_cast<std::uint64_t>(program.opened));
        const std::int32_t T = params.Nses;
        // The clinic's t counts sessions to go, the card's bands the calendar.
        const testing::StockPolicy opens = [&c, T](int t, int d, int n) {
            return n <= c.card.lastSlot[bandedCell(c.card, T - t + 1, d)];
        };
        const testing::ClinicExpectation played =
            testing::sumOverPatterns(testing::tinyClinic(params), opens, params.Nses, params.IInv);
        EXPECT_NEAR(program.value, played.vaccinations, 1e-12 * std::max(1.0, played.vaccinations))
            << describe(params) << " K " << params.keepOpen << " q " << params.returnProbability;
        EXPECT_NEAR(program.opened, played.opened, 1e-12 * std::max(1.0, played.opened))
            << describe(params) << " K " << params.keepOpen << " q " << params.returnProbability;
        // The card is not one of the last opening slot rules: its cells matter.
        for (std::int32_t rule = params.hhat; rule <= params.Timeslot; ++rule) {
            EXPECT_NE(program.value, ruleAtStart(rule, params, e).value) << describe(params) << " c " << rule;
        }
    }
}

// The same hand-made cards at every state they list: from the opening of
// each session with each stock, nobody carried over, the pass's value is the
// clinic's played over every arrival pattern from there, and the start's is
// the value at the first session with the full stock, bit for bit.
TEST(BandedLastSlotRule, ItsValueAtEveryStateAgreesWithEveryArrivalPattern) {
    struct Case {
        ModelParameters params;
        BandedLastSlotRule card;
    };
    const Case cases[] = {
        {commandLine(3, 6.0, 3, 2, 5, 1), {{2, 3}, {1, 3}, {2, 5, 4, 3}}},
        {commandLine(3, 9.0, 4, 3, 5, 2), {{1, 3}, {2, 4}, {5, 3, 2, 5}}},
        {commandLine(2, 7.0, 4, 2, 5, 0), {{1, 2}, {1, 4}, {1, 4, 5, 2}}},
    };
    for (const Case& c : cases) {
        const ModelParameters& params = c.params;
        const ModelEvaluation e = testing::evaluated(params);
        RuleWorkspace workspace;
        allocateRuleWorkspace(workspace, params, bandedRuleChoiceRows(params), 1);
        std::vector<Table2<double>> everywhere;
        const RuleExpectations start = evaluateBandedLastSlotRulesEverywhere(
                                           {c.card}, params, e.kernels, e.workspace.rearranged, workspace, &everywhere)
                                           .front();
        const std::int32_t T = params.Nses;
        const testing::StockPolicy opens = [&c, T](int t, int d, int n) {
            return n <= c.card.lastSlot[bandedCell(c.card, T - t + 1, d)];
        };
        const testing::TinyClinic clinic = testing::tinyClinic(params);
        for (std::int32_t t = 1; t <= T; ++t) {
            for (std::int32_t d = 1; d <= params.IInv; ++d) {
                const double played = testing::sumOverPatterns(clinic, opens, t, d).vaccinations;
                EXPECT_NEAR(everywhere[0].at(t, d), played, 1e-12 * std::max(1.0, played))
                    << describe(params) << " t " << t << " d " << d;
            }
        }
        EXPECT_EQ(std::bit_cast<std::uint64_t>(everywhere[0].at(T, params.IInv)),
                  std::bit_cast<std::uint64_t>(start.value));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(start.value),
                  std::bit_cast<std::uint64_t>(cardAtStart(c.card, params, e).value));
    }
}

// Cards of random bands and slots at every state they list against the
// term-by-term reference deciding by the same cells, bit for bit: the
// program's pass leaves at each step the value the reference's full tables
// hold there, whatever the clinic's options.
TEST(BandedLastSlotRule, ItsValueAtEveryStateIsTheReferencesBitForBit) {
    std::mt19937 random(11);
    for (const ModelParameters& params : clinics()) {
        const ModelEvaluation e = testing::evaluated(params);
        BandedLastSlotRule card{randomBands(params.Nses, random), randomBands(params.IInv, random), {}};
        for (std::size_t i = 0; i < card.sessionsTo.size() * card.vialsTo.size(); ++i) {
            card.lastSlot.push_back(params.hhat +
                                    static_cast<std::int32_t>(random() % static_cast<unsigned>(params.Timeslot - params.hhat + 1)));
        }
        RuleWorkspace workspace;
        allocateRuleWorkspace(workspace, params, bandedRuleChoiceRows(params), 1);
        std::vector<Table2<double>> everywhere;
        evaluateBandedLastSlotRulesEverywhere({card}, params, e.kernels, e.workspace.rearranged, workspace, &everywhere);
        ReferenceEvaluation reference;
        evaluateReference(reference, params, {}, nullptr, &card);
        for (std::int32_t t = 1; t <= params.Nses; ++t) {
            for (std::int32_t d = 1; d <= params.IInv; ++d) {
                EXPECT_EQ(std::bit_cast<std::uint64_t>(everywhere[0].at(t, d)),
                          std::bit_cast<std::uint64_t>(reference.results.expectedVaccinations.at(t, d)))
                    << describe(params) << " t " << t << " d " << d;
            }
        }
    }
}

// The cell of a session and a vial count: bands in calendar order and by
// vials left, the last band reaching T and D.
TEST(BandedLastSlotRule, ACellIsFoundByTheSessionAndTheVialsLeft) {
    const BandedLastSlotRule card{{2, 5}, {3, 4, 9}, {10, 11, 12, 20, 21, 22}};
    EXPECT_EQ(bandedCell(card, 1, 1), 0u);
    EXPECT_EQ(bandedCell(card, 2, 3), 0u);
    EXPECT_EQ(bandedCell(card, 2, 4), 1u);
    EXPECT_EQ(bandedCell(card, 1, 9), 2u);
    EXPECT_EQ(bandedCell(card, 3, 1), 3u);
    EXPECT_EQ(bandedCell(card, 5, 5), 5u);
    EXPECT_EQ(bandedCell(card, 4, 0), 3u);  // no vial left: the first band, never read
}

// Asked before every session and once more to find none left; told to stop
// at once, no session is evaluated.
TEST(BandedLastSlotRule, ItsPassAsksTheStopBeforeEverySession) {
    const ModelParameters params = commandLine(6, 30.0, 8, 5, 12, 2);
    const ModelEvaluation e = testing::evaluated(params);
    const BandedLastSlotRule card{{3, 6}, {4, 8}, {6, 12, 8, 12}};
    int asked = 0;
    const RuleExpectations whole = cardAtStart(card, params, e, [&asked] { return ++asked > 1000; });
    EXPECT_EQ(asked, 7);
    EXPECT_GT(whole.value, 0.0);
    asked = 0;
    const RuleExpectations stopped = cardAtStart(card, params, e, [&asked] { return ++asked >= 1; });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(stopped.value, 0.0);
}

}  // namespace
}  // namespace vialpolicy
