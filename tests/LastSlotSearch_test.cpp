// The search for the best last opening slot against evaluating every c:
// the same slot and the same figures bit for bit over random clinics with
// every model option, wherever the search starts; the bound of a range above
// every rule inside it; and the search settling a year of weekly sessions
// with a few ranges.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include "policy/ClinicRuleLists.h"
#include "policy/LastSlotSearch.h"
#include "policy/RuleComparison.h"
#include "policy/RuleEvaluation.h"
#include "run/ArgumentAcceptance.h"
#include "run/CommandLine.h"
#include "support/ModelRuns.h"
#include "support/RandomClinics.h"

namespace vialpolicy {
namespace {

using testing::commandLine;
using testing::describeWithConstants;

std::uint64_t bits(double value) { return std::bit_cast<std::uint64_t>(value); }

// Clinics with more last slots than a pass holds, so that ranges are cut and
// dropped: stock from short to ample, and every option now and then.
ModelParameters randomClinic(std::mt19937_64& random, int i) {
    const auto pick = [&random](std::int32_t low, std::int32_t high) {
        return std::uniform_int_distribution<std::int32_t>(low, high)(random);
    };
    const std::int32_t T = pick(1, 6);
    const std::int32_t N = pick(10, 40);
    const std::int32_t M = pick(0, 4);
    const std::int32_t V = pick(1, 12);
    const double L = std::uniform_real_distribution<double>(0.05, 0.9)(random) * T * N;
    const std::int32_t D = std::max(1, static_cast<std::int32_t>(L / V * std::uniform_real_distribution<double>(0.3, 1.5)(random)));
    ModelParameters params = commandLine(T, L, D, V, N, M);
    if (i % 3 == 1) {
        testing::randomiseConstants(random, i, params);
    }
    if (i % 4 == 2) {
        params.keepOpen = pick(1, 3);
    }
    return params;
}

struct Searched {
    std::int32_t lastSlot;
    LastSlotSearchResult result;
};

RuleWorkspace workspaceFor(const ModelParameters& params, const ModelEvaluation& e) {
    RuleWorkspace workspace;
    allocateRuleWorkspace(workspace, params, static_cast<std::int32_t>(e.kernels.kernelSets.size()));
    return workspace;
}

TEST(LastSlotSearch, FindsTheBestOfEveryRuleBitForBit) {
    std::mt19937_64 random(20270104);
    int searched = 0;
    for (int i = 0; i < 60; ++i) {
        const ModelParameters params = randomClinic(random, i);
        if (findArgumentFault(params)) {
            continue;
        }
        SCOPED_TRACE(describeWithConstants(params) + " K=" + std::to_string(params.keepOpen));
        const ModelEvaluation e = testing::evaluated(params);
        const RuleComparison every = compareClinicRules(params, e);
        const RuleComparison search = compareLastSlotRules(params, e);
        EXPECT_EQ(search.bestLastSlot, every.bestLastSlot);
        EXPECT_EQ(bits(search.best.vaccinations), bits(every.best.vaccinations));
        EXPECT_EQ(bits(search.best.vialsOpened), bits(every.best.vialsOpened));
        EXPECT_EQ(bits(search.best.dosesWasted), bits(every.best.dosesWasted));
        EXPECT_EQ(bits(search.best.wastageRate), bits(every.best.wastageRate));
        EXPECT_EQ(bits(search.gapToOptimal), bits(every.gapToOptimal));
        EXPECT_TRUE(search.lastSlot.empty());
        EXPECT_TRUE(search.minimumUse.empty());
        // Wherever the search starts, it ends at the same slot.
        RuleWorkspace workspace = workspaceFor(params, e);
        for (const std::int32_t around : {params.hhat, params.Timeslot, (params.hhat + params.Timeslot) / 2}) {
            const LastSlotSearchResult from =
                searchBestLastSlot(params, e.kernels, e.workspace.rearranged, workspace, around);
            EXPECT_EQ(from.lastSlot, every.bestLastSlot) << "from " << around;
            EXPECT_EQ(bits(from.vaccinations), bits(every.best.vaccinations)) << "from " << around;
            searched += from.ranges < params.Timeslot - params.hhat + 1 ? 1 : 0;
        }
        if (HasFailure()) {
            return;
        }
    }
    // Most searches settle some slots without evaluating their rules.
    EXPECT_GT(searched, 60);
}

// Rules whose figures tie exactly: with no demand every rule vaccinates no
// one, and the smallest c is the best, as when every c is taken in turn;
// with vials of one dose, none is ever wasted.
TEST(LastSlotSearch, TiesGoToTheSmallestSlot) {
    for (const ModelParameters& params : {commandLine(5, 0.0, 10, 4, 30, 2), commandLine(4, 60.0, 80, 1, 24, 0)}) {
        SCOPED_TRACE(describeWithConstants(params));
        const ModelEvaluation e = testing::evaluated(params);
        const RuleComparison every = compareClinicRules(params, e);
        RuleWorkspace workspace = workspaceFor(params, e);
        for (const std::int32_t around : {params.hhat, params.Timeslot - 3, params.Timeslot}) {
            const LastSlotSearchResult from =
                searchBestLastSlot(params, e.kernels, e.workspace.rearranged, workspace, around);
            EXPECT_EQ(from.lastSlot, every.bestLastSlot);
            EXPECT_EQ(bits(from.vaccinations), bits(every.best.vaccinations));
        }
    }
}

// A range's bound is at least every rule's figure inside it, within the
// allowance the search widens it by; a range of one slot is the rule itself.
TEST(LastSlotSearch, ARangeBoundsEveryRuleInsideIt) {
    std::mt19937_64 random(4);
    for (int i = 0; i < 20; ++i) {
        const ModelParameters params = randomClinic(random, i);
        if (findArgumentFault(params)) {
            continue;
        }
        SCOPED_TRACE(describeWithConstants(params) + " K=" + std::to_string(params.keepOpen));
        const ModelEvaluation e = testing::evaluated(params);
        RuleWorkspace workspace = workspaceFor(params, e);
        const std::vector<ClinicRule> rules = lastOpeningSlotRules(params);
        const std::vector<RuleExpectations> each =
            evaluateClinicRules(rules, params, e.kernels, e.workspace.rearranged, workspace, false);
        std::vector<LastSlotRange> ranges;
        for (std::int32_t lowest = params.hhat; lowest <= params.Timeslot; lowest += 3) {
            ranges.push_back({lowest, std::min(params.Timeslot, lowest + i % 7)});
        }
        const std::vector<double> bounds =
            evaluateLastSlotRanges(ranges, params, e.kernels, e.workspace.rearranged, workspace);
        const double allowance = roundingAllowance(params);
        ASSERT_GT(allowance, 1.0);
        for (std::size_t r = 0; r < ranges.size(); ++r) {
            for (std::int32_t c = ranges[r].lowest; c <= ranges[r].highest; ++c) {
                const double rule = each[static_cast<std::size_t>(c - params.hhat)].value;
                EXPECT_LE(rule, bounds[r] * allowance) << "c " << c << " in " << ranges[r].lowest << ".." << ranges[r].highest;
                if (ranges[r].lowest == ranges[r].highest) {
                    EXPECT_EQ(bits(rule), bits(bounds[r])) << "c " << c;
                }
            }
        }
        // The whole range lets every slot choose: the optimal policy's figure.
        const double optimal = e.results.expectedVaccinations.at(static_cast<std::size_t>(params.Nses),
                                                                 static_cast<std::size_t>(params.IInv));
        const double whole = evaluateLastSlotRanges({{params.hhat, params.Timeslot}}, params, e.kernels,
                                                    e.workspace.rearranged, workspace)
                                 .front();
        EXPECT_NEAR(whole, optimal, 1e-9 * optimal);
        if (HasFailure()) {
            return;
        }
    }
}

// Where every rule ties in exact arithmetic (one-dose vials, every opening
// slot certain to hold a patient, so that every vial is given whatever the
// rule), the rules' figures differ in rounding alone. Even there a range's
// computed bound is at least each computed rule inside it, without the
// rounding allowance: the bound's pass takes, at every step, the larger of
// the two options that the rules' passes form by the same operations on
// non-negative numbers, and rounding is monotone. The allowance is a margin
// over this, and dropping it finds the same best rule on such clinics (held
// by FindsTheBestOfEveryRuleBitForBit on these clinics too, below).
TEST(LastSlotSearch, ABoundIsAboveEveryTiedRuleWithoutTheAllowance) {
    std::mt19937_64 random(33);
    const auto pick = [&random](std::int32_t low, std::int32_t high) {
        return std::uniform_int_distribution<std::int32_t>(low, high)(random);
    };
    int differing = 0;
    for (int i = 0; i < 40; ++i) {
        const std::int32_t T = pick(2, 8);
        const std::int32_t N = pick(12, 48);
        const std::int32_t M = pick(1, 4);
        const double later = 1.0 / static_cast<double>(1 << pick(1, 4));  // a later slot's probability
        ModelParameters params = commandLine(T, 0.0, pick(1, M * T), 1, N, M);
        params.openingSlotWeight = 1.0 / later;  // the opening slots' probability: 1
        params.TDem = static_cast<double>(T) * (later * (N + M * (params.openingSlotWeight - 1.0)));
        params.keepOpen = i % 3 == 0 ? pick(1, 3) : 0;
        ASSERT_FALSE(findArgumentFault(params)) << describeWithConstants(params);
        SCOPED_TRACE(describeWithConstants(params) + " K=" + std::to_string(params.keepOpen));
        const ModelEvaluation e = testing::evaluated(params);
        RuleWorkspace workspace = workspaceFor(params, e);
        const std::vector<RuleExpectations> each = evaluateClinicRules(
            lastOpeningSlotRules(params), params, e.kernels, e.workspace.rearranged, workspace, false);
        for (const RuleExpectations& rule : each) {
            differing += bits(rule.value) != bits(each.front().value) ? 1 : 0;
        }
        std::vector<LastSlotRange> ranges;
        for (std::int32_t lowest = params.hhat; lowest <= params.Timeslot; lowest += 2) {
            ranges.push_back({lowest, std::min(params.Timeslot, lowest + 1 + i % 9)});
        }
        const std::vector<double> bounds =
            evaluateLastSlotRanges(ranges, params, e.kernels, e.workspace.rearranged, workspace);
        for (std::size_t r = 0; r < ranges.size(); ++r) {
            for (std::int32_t c = ranges[r].lowest; c <= ranges[r].highest; ++c) {
                EXPECT_LE(each[static_cast<std::size_t>(c - params.hhat)].value, bounds[r])
                    << "c " << c << " in " << ranges[r].lowest << ".." << ranges[r].highest;
            }
        }
        const RuleComparison every = compareClinicRules(params, e);
        const RuleComparison search = compareLastSlotRules(params, e);
        EXPECT_EQ(search.bestLastSlot, every.bestLastSlot);
        EXPECT_EQ(bits(search.best.vaccinations), bits(every.best.vaccinations));
        if (HasFailure()) {
            return;
        }
    }
    // The clinics do tie in rounding only: some rules' figures differ in their last bits.
    EXPECT_GT(differing, 0);
}

// A year of weekly sessions, 87 last slots: a few ranges settle them.
TEST(LastSlotSearch, AYearOfWeeklySessionsTakesAFewRanges) {
    for (const std::int32_t D : {60, 100, 150}) {
        const ModelParameters params = commandLine(52, 2000, D, 20, 96, 10);
        const ModelEvaluation e = testing::evaluated(params, 2);
        const RuleComparison search = compareLastSlotRules(params, e);
        RuleWorkspace workspace = workspaceFor(params, e);
        const LastSlotSearchResult found = searchBestLastSlot(params, e.kernels, e.workspace.rearranged, workspace,
                                                              search.bestLastSlot);
        EXPECT_EQ(found.lastSlot, search.bestLastSlot);
        EXPECT_LE(found.ranges, 8) << "D " << D;
    }
}

}  // namespace
}  // namespace vialpolicy
