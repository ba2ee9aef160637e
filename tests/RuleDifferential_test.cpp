// The program's rule evaluation against the term-by-term reference with the
// rule's choice in place of the optimal comparison: every rule's expected
// vaccinations and vials opened at the start of the horizon, bit for bit,
// over random clinics, every last opening slot c and several minimum-use
// fractions f, after evaluations by 1 to 3 workers.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <vector>

#include "policy/ClinicRuleLists.h"
#include "policy/ClinicRules.h"
#include "policy/RuleEvaluation.h"
#include "run/ArgumentAcceptance.h"
#include "run/CommandLine.h"
#include "support/ModelRuns.h"
#include "support/RandomClinics.h"

namespace vialpolicy {
namespace {

using testing::describeWithConstants;
using testing::randomCommand;

// Every last opening slot c = M..N, and minimum-use fractions that open
// nowhere, everywhere and in between.
std::vector<ClinicRule> rulesFor(const ModelParameters& params) {
    static constexpr double fractions[] = {0.0, 0.25, 0.4, 0.5, 0.75, 1.0, 1.5};
    return clinicRules(params, fractions);
}

std::uint64_t bits(double value) { return std::bit_cast<std::uint64_t>(value); }

void expectRulesMatchReference(const ModelParameters& params, const std::vector<ClinicRule>& rules,
                               std::initializer_list<int> workers = {1, 2, 3}) {
    SCOPED_TRACE(describeWithConstants(params));
    std::vector<RuleExpectations> reference;
    for (const ClinicRule& rule : rules) {
        ReferenceEvaluation evaluation;
        evaluateReference(evaluation, params, {}, &rule);
        reference.push_back({evaluation.results.expectedVaccinations.at(params.Nses, params.IInv),
                             evaluation.results.expectedOpen.at(params.Nses, params.IInv)});
    }
    for (const int w : workers) {
        const ModelEvaluation program = testing::evaluated(params, w);
        RuleWorkspace workspace;
        allocateRuleWorkspace(workspace, params, static_cast<std::int32_t>(program.kernels.kernelSets.size()));
        for (const bool withOpened : {true, false}) {
            const std::vector<RuleExpectations> fast = evaluateClinicRules(
                rules, params, program.kernels, program.workspace.rearranged, workspace, withOpened);
            ASSERT_EQ(fast.size(), rules.size());
            for (std::size_t i = 0; i < rules.size(); ++i) {
                SCOPED_TRACE(::testing::Message() << "workers=" << w << " withOpened=" << withOpened
                                                  << (rules[i].kind == ClinicRule::Kind::lastOpeningSlot ? " c=" : " f=")
                                                  << (rules[i].kind == ClinicRule::Kind::lastOpeningSlot
                                                          ? static_cast<double>(rules[i].lastSlot)
                                                          : rules[i].fraction));
                EXPECT_EQ(bits(fast[i].value), bits(reference[i].value));
                EXPECT_EQ(bits(fast[i].opened), bits(withOpened ? reference[i].opened : 0.0));
            }
        }
    }
}

TEST(RuleDifferential, RandomClinicsGiveIdenticalRuleValues) {
    std::mt19937_64 random(20261214);
    for (int i = 0; i < 60; ++i) {
        const ModelParameters params = randomCommand(random, i % 10);
        ASSERT_FALSE(findArgumentFault(params)) << describeWithConstants(params);
        expectRulesMatchReference(params, rulesFor(params));
        if (HasFailure()) {
            return;
        }
    }
}

// Turned-away patients who come back, opening slots that weigh less, a
// changing rate: the return weights and the openings' carried counts differ.
TEST(RuleDifferential, GeneralConstantsGiveIdenticalRuleValues) {
    std::mt19937_64 random(11);
    for (int i = 0; i < 30; ++i) {
        ModelParameters params = randomCommand(random, i % 10);
        testing::randomiseConstants(random, i, params);
        if (findArgumentFault(params)) {
            continue;
        }
        expectRulesMatchReference(params, rulesFor(params));
        if (HasFailure()) {
            return;
        }
    }
}

// Clinics of the size the sweep and the report evaluate, with many carried
// counts in each close sum and many slots in each group of lanes; a few
// rules each, as the reference takes its time there.
TEST(RuleDifferential, ModerateClinicsGiveIdenticalRuleValues) {
    const auto some = [](const ModelParameters& params, std::initializer_list<std::int32_t> lastSlots) {
        std::vector<ClinicRule> rules;
        for (const ClinicRule& rule : rulesFor(params)) {
            const bool listed = rule.kind == ClinicRule::Kind::minimumUse
                                    ? rule.fraction == 0.5
                                    : std::find(lastSlots.begin(), lastSlots.end(), rule.lastSlot) != lastSlots.end();
            if (listed) {
                rules.push_back(rule);
            }
        }
        return rules;
    };
    const ModelParameters busy = testing::commandLine(12, 360, 30, 10, 60, 5);
    expectRulesMatchReference(busy, some(busy, {5, 20, 41, 59, 60}), {1, 3});
    const ModelParameters returning = testing::commandLine(3, 150, 12, 7, 90, 5);  // return weights differ from 1
    expectRulesMatchReference(returning, some(returning, {5, 50, 88, 90}), {2});
}

}  // namespace
}  // namespace vialpolicy
