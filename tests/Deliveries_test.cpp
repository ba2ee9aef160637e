// Vials delivered during the horizon and a storage limit: the term-by-term
// reference against tiny clinics played over every arrival pattern with
// their deliveries, the program's evaluation against the reference bit for
// bit, and the properties a correct evaluation has (the model without
// deliveries, a first delivery as a larger stock, optimal at least greedy,
// more vials never worse).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "policy/ClinicRuleLists.h"
#include "policy/ClinicRules.h"
#include "policy/RuleEvaluation.h"
#include "policy/StartSummary.h"
#include "policy/VialStock.h"
#include "run/CommandLine.h"
#include "support/EnumeratedClinic.h"
#include "support/ModelRuns.h"
#include "support/RandomClinics.h"

namespace vialpolicy {
namespace {

using testing::ClinicTree;
using testing::TinyClinic;
using testing::TreeValue;

bool agrees(double a, double b) { return std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b)); }

std::string describeStock(const ModelParameters& params) {
    std::string text = testing::describeWithConstants(params) + " K=" + std::to_string(params.keepOpen) + " A=";
    for (const std::int32_t a : params.deliveries) {
        text += std::to_string(a) + ",";
    }
    return text + " C=" + (params.storageLimit ? std::to_string(*params.storageLimit) : std::string("none"));
}

// A delivery list of 1..T+1 entries (at most the sessions), some zero, and a
// storage limit that binds, that does not, or none.
void drawDeliveries(std::mt19937_64& random, int i, ModelParameters& params, std::int32_t most) {
    const auto pick = [&random](std::int32_t low, std::int32_t high) {
        return std::uniform_int_distribution<std::int32_t>(low, high)(random);
    };
    const std::int32_t entries = pick(1, std::max(1, params.Nses));
    params.deliveries.clear();
    for (std::int32_t s = 0; s < entries; ++s) {
        params.deliveries.push_back(pick(0, 2) == 0 ? 0 : pick(1, most));
    }
    switch (i % 3) {
        case 0:
            params.storageLimit.reset();
            break;
        case 1:
            params.storageLimit = params.IInv + pick(0, most);  // binds, mostly
            break;
        default:
            params.storageLimit = params.IInv + most * params.Nses + pick(0, 2);  // never binds
            break;
    }
}

// A clinic small enough to play every pattern of: T <= 3, N <= 4, V <= 3,
// a few vials and deliveries of a few; kept vials on every other one.
ModelParameters drawTinyStockClinic(std::mt19937_64& random, int i) {
    const auto pick = [&random](std::int32_t low, std::int32_t high) {
        return std::uniform_int_distribution<std::int32_t>(low, high)(random);
    };
    for (;;) {
        const std::int32_t T = pick(1, 3);
        const std::int32_t N = pick(1, 4);
        ModelParameters params = testing::commandLine(T, 0.0, pick(0, 2), pick(1, 3), N, i % 5 == 3 ? 0 : pick(0, N));
        params.TDem = std::uniform_real_distribution<double>(0.05, 1.0)(random) * T * N;
        params.keepOpen = i % 2 == 0 ? 0 : pick(1, 2);
        if (i % 4 == 2) {
            params.openingSlotWeight = std::uniform_real_distribution<double>(0.4, 1.6)(random);
        }
        drawDeliveries(random, i, params, 2);
        if (!findArgumentFault(params)) {
            return params;
        }
    }
}

TEST(DeliveriesEnumeration, TinyClinicsPlayAsTheReferenceCounts) {
    std::mt19937_64 random(20270105);
    int nearTies = 0;
    int stockOuts = 0;  // openings without a vial that a later delivery makes worth something
    for (int i = 0; i < 120; ++i) {
        const ModelParameters params = drawTinyStockClinic(random, i);
        SCOPED_TRACE(describeStock(params));
        const ReferenceEvaluation ref = testing::evaluatedByReference(params);
        const TinyClinic clinic = testing::tinyClinic(params);
        const PolicyTables& P = ref.policy;
        ClinicTree tree = testing::optimalTree(clinic);
        for (int t = 1; t <= clinic.T; ++t) {
            for (int d = 0; d <= clinic.C; ++d) {
                SCOPED_TRACE(::testing::Message() << "t=" << t << " d=" << d);
                const TreeValue v = testing::valueAtOpening(tree, t, d, 0, 0, 0);
                EXPECT_PRED2(agrees, v.vaccinations, P.expectedVaccinations.at(t, d, 0, 0, 0));
                if (!v.nearTie) {
                    EXPECT_PRED2(agrees, v.opened, P.expectedOpen.at(t, d, 0, 0, 0));
                }
                nearTies += v.nearTie ? 1 : 0;
                stockOuts += d == 0 && v.vaccinations > 0.0 ? 1 : 0;
                // Always open, as a plain sum over every arrival pattern.
                const testing::ClinicExpectation greedy =
                    testing::sumOverPatterns(clinic, [](int, int) { return true; }, t, d);
                EXPECT_PRED2(agrees, greedy.vaccinations, P.greedyExpectedVaccinations.at(t, d, 0, 0, 0));
                EXPECT_PRED2(agrees, greedy.opened, P.greedyExpectedOpen.at(t, d, 0, 0, 0));
            }
        }
    }
    EXPECT_GT(stockOuts, 20);
    EXPECT_LT(nearTies, 60);
}

// Seeded clinics of every shape the differential tests draw, with
// deliveries, storage limits, and every other option in turn.
ModelParameters drawStockClinic(std::mt19937_64& random, int i) {
    for (;;) {
        ModelParameters params = testing::randomCommand(random, i % 10);
        if (i % 2 == 1) {
            testing::randomiseConstants(random, i, params);
        }
        params.keepOpen = i % 4 == 3 ? 1 + i % 5 : 0;
        drawDeliveries(random, i, params, 1 + params.IInv);
        if (!findArgumentFault(params)) {
            return params;
        }
    }
}

TEST(DeliveriesDifferential, SeededClinicsGiveTheReferenceBitForBit) {
    std::mt19937_64 random(20270106);
    for (int i = 0; i < 160; ++i) {
        const ModelParameters params = drawStockClinic(random, i);
        SCOPED_TRACE(describeStock(params));
        const ReferenceEvaluation ref = testing::evaluatedByReference(params);
        for (const int workers : {1, 3}) {
            const ModelEvaluation program = testing::evaluated(params, workers);
            EXPECT_TRUE(testing::sameResults(program.results, ref.results)) << "workers=" << workers;
        }
    }
}

std::uint64_t bits(double value) { return std::bit_cast<std::uint64_t>(value); }

// The clinic rules' passes read the deliveries through the same session
// steps; the reference evaluates each rule with its choice in place of the
// optimal comparison, from the first session's opening with its delivery.
TEST(DeliveriesDifferential, ClinicRulesGiveTheReferenceBitForBit) {
    static constexpr double fractions[] = {0.0, 0.5, 1.0};
    std::mt19937_64 random(20270109);
    for (int i = 0; i < 40; ++i) {
        const ModelParameters params = drawStockClinic(random, i);
        SCOPED_TRACE(describeStock(params));
        const std::size_t T = static_cast<std::size_t>(params.Nses);
        const std::size_t start = static_cast<std::size_t>(vialStockOf(params).startVials);
        const std::vector<ClinicRule> rules = clinicRules(params, fractions);
        std::vector<RuleExpectations> reference;
        for (const ClinicRule& rule : rules) {
            ReferenceEvaluation evaluation;
            evaluateReference(evaluation, params, {}, &rule);
            reference.push_back({evaluation.results.expectedVaccinations.at(T, start),
                                 evaluation.results.expectedOpen.at(T, start)});
        }
        const ModelEvaluation program = testing::evaluated(params);
        RuleWorkspace workspace;
        allocateRuleWorkspace(workspace, params, static_cast<std::int32_t>(program.kernels.kernelSets.size()));
        const std::vector<RuleExpectations> fast =
            evaluateClinicRules(rules, params, program.kernels, program.workspace.rearranged, workspace, true);
        ASSERT_EQ(fast.size(), rules.size());
        for (std::size_t r = 0; r < rules.size(); ++r) {
            SCOPED_TRACE(::testing::Message() << "rule " << r);
            EXPECT_EQ(bits(fast[r].value), bits(reference[r].value));
            EXPECT_EQ(bits(fast[r].opened), bits(reference[r].opened));
        }
    }
}

double startVaccinations(const ModelParameters& params, bool greedy) {
    const ModelEvaluation evaluation = testing::evaluated(params);
    const StartSummary start = summariseStart(params, evaluation.results);
    return greedy ? start.greedy.vaccinations : start.optimal.vaccinations;
}

TEST(DeliveriesProperties, WithoutDeliveriesAndWithAFirstDeliveryTheModelIsTodays) {
    std::mt19937_64 random(20270107);
    for (int i = 0; i < 60; ++i) {
        ModelParameters params = testing::randomCommand(random, i % 10);
        if (i % 2 == 1) {
            testing::randomiseConstants(random, i, params);
        }
        params.keepOpen = i % 3 == 2 ? 2 : 0;
        if (findArgumentFault(params)) {
            continue;
        }
        SCOPED_TRACE(describeStock(params));
        const ModelEvaluation today = testing::evaluated(params);
        // A storage limit of the stock itself, and a list of no deliveries.
        ModelParameters limited = params;
        limited.storageLimit = params.IInv;
        EXPECT_TRUE(testing::sameResults(testing::evaluated(limited).results, today.results));
        limited.deliveries = {0};
        EXPECT_TRUE(testing::sameResults(testing::evaluated(limited).results, today.results));
        // x vials before the first session, with room for them: the run with x more.
        if (params.IInv >= 1) {
            const std::int32_t x = 1 + i % 3;
            ModelParameters delivered = params;
            delivered.IInv = params.IInv - std::min(params.IInv, x);
            delivered.deliveries.assign(static_cast<std::size_t>(std::max(1, params.Nses)), 0);
            delivered.deliveries.front() = std::min(params.IInv, x);
            delivered.storageLimit = params.IInv;
            EXPECT_TRUE(testing::sameResults(testing::evaluated(delivered).results, today.results));
        }
    }
}

TEST(DeliveriesProperties, OptimalAtLeastGreedyAndMoreVialsNeverWorse) {
    std::mt19937_64 random(20270108);
    for (int i = 0; i < 60; ++i) {
        const ModelParameters params = drawStockClinic(random, i);
        SCOPED_TRACE(describeStock(params));
        const ModelEvaluation evaluation = testing::evaluated(params);
        const VialStock stock = vialStockOf(params);
        for (std::int32_t t = 1; t <= params.Nses; ++t) {
            for (std::int32_t d = 0; d <= stock.vialsLast; ++d) {
                EXPECT_GE(evaluation.results.expectedVaccinations.at(t, d) * (1 + 1e-12),
                          evaluation.results.greedyExpectedVaccinations.at(t, d));
            }
        }
        // One more vial in a delivery, and one more place in the fridge.
        const double optimal = startVaccinations(params, false);
        const double greedy = startVaccinations(params, true);
        ModelParameters more = params;
        more.deliveries[static_cast<std::size_t>(i) % more.deliveries.size()] += 1;
        if (more.storageLimit) {
            *more.storageLimit += 1;
        }
        EXPECT_GE(startVaccinations(more, false) * (1 + 1e-12), optimal);
        EXPECT_GE(startVaccinations(more, true) * (1 + 1e-12), greedy);
        ModelParameters roomier = params;
        roomier.storageLimit = vialStockOf(params).vialsLast + 1;
        EXPECT_GE(startVaccinations(roomier, false) * (1 + 1e-12), optimal);
        EXPECT_GE(startVaccinations(roomier, true) * (1 + 1e-12), greedy);
    }
}

}  // namespace
}  // namespace vialpolicy
