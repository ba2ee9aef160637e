// The options that spread the demand cannot make more patients than the
// demand: with every slot an opening slot the opening weight changes nothing
// in exact arithmetic, and a weight whose rounding moves the slot
// probability is refused as such; a spread whose sessions come to more
// patients than the demand, beyond its rounding (a demand ratio very near 1,
// where 1 - R^T loses its digits), is refused too. Every run accepted
// vaccinates at most the patients who can come.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/ArgumentAcceptance.h"
#include "run/CommandLine.h"
#include "run/SlotProbabilityFault.h"
#include "support/ModelRuns.h"

namespace vialpolicy {
namespace {

using testing::commandLine;

std::optional<std::string> refusal(const ModelParameters& params) {
    const std::optional<ArgumentFault> fault = findArgumentFault(params);
    return fault ? std::optional<std::string>(describeArgumentFault(programName, *fault)) : std::nullopt;
}

ModelParameters weighted(ModelParameters params, double w) {
    params.openingSlotWeight = w;
    return params;
}

TEST(SpreadWithinDemand, AWeightWhoseRoundingMovesEveryOpeningSlotIsRefused) {
    // Five sessions of 8 slots, all opening slots, 10 patients: 0.25 a slot
    // whatever the weight.
    const ModelParameters allOpening = commandLine(5, 10, 50, 1, 8, 8);
    for (const double w : {1e-13, 1e-15, 1e-16}) {
        SCOPED_TRACE(w);
        const std::optional<std::string> refused = refusal(weighted(allOpening, w));
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->rfind("vialpolicy: --opening-weight takes the opening slot probability of session 1 to ", 0),
                  0u)
            << *refused;
        EXPECT_NE(refused->find("; accepted: 0.25, as with any weight (with every slot an opening slot the opening "
                                "weight changes nothing, so leave it at 1; this one's rounding moves it)"),
                  std::string::npos)
            << *refused;
    }
    // A weight that a power of two leaves exact, or one whose rounding stays
    // within a few ulps: the clinic without a weight, bit for bit for the
    // powers of two.
    const ModelEvaluation plain = testing::evaluated(allOpening);
    for (const double w : {0.5, 2.0, 1024.0}) {
        SCOPED_TRACE(w);
        EXPECT_FALSE(refusal(weighted(allOpening, w)));
        EXPECT_TRUE(testing::sameResults(testing::evaluated(weighted(allOpening, w)).results, plain.results));
    }
    EXPECT_FALSE(refusal(weighted(allOpening, 3.0)));
    EXPECT_FALSE(refusal(weighted(allOpening, 0.7)));
    // With later slots the weight moves patients to the opening: no such bound.
    EXPECT_FALSE(refusal(weighted(commandLine(5, 10, 50, 1, 8, 4), 1e-13)));
}

TEST(SpreadWithinDemand, ASpreadBeyondTheDemandIsRefused) {
    ModelParameters nearOne = commandLine(52, 260, 520, 1, 16, 2);
    nearOne.rateRatio = 1.000000001;
    const std::optional<std::string> refused = refusal(nearOne);
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused,
              "vialpolicy: --demand-ratio (expected patients over the horizon) comes to 260.0000021891089 in double "
              "precision; accepted: at most the demand, 260 (a ratio this near 1 loses its digits in 1 - R^T: give 1, "
              "or a ratio further from 1)");
    // A ratio further from 1 keeps its digits.
    for (const double ratio : {1.01, 0.99, 1.0001}) {
        nearOne.rateRatio = ratio;
        EXPECT_FALSE(refusal(nearOne)) << ratio;
    }
}

// Every run accepted, of a table of spreads, vaccinates at most the demand
// (with the rounding of its sums), under both policies, from every stock.
TEST(SpreadWithinDemand, AcceptedRunsVaccinateAtMostTheDemand) {
    struct Spread {
        double ratio;
        double weight;
        std::vector<double> shares;
        std::int32_t M;
    };
    const Spread spreads[] = {
        {1.0, 1.0, {}, 2},        {1.05, 1.0, {}, 2},      {0.8, 1.0, {}, 2},    {1.0, 3.0, {}, 2},
        {1.0, 0.2, {}, 2},        {1.0, 3.0, {}, 8},       {1.0, 0.7, {}, 8},    {1.0, 1.0, {3, 1, 1, 2}, 2},
        {1.0, 1.0, {1, 1, 1, 2}, 8}, {1.001, 1.0, {}, 3},  {0.9999, 1.0, {}, 3},
    };
    for (const Spread& spread : spreads) {
        ModelParameters params = commandLine(10, 30, 80, 1, 8, spread.M);
        params.rateRatio = spread.ratio;
        params.openingSlotWeight = spread.weight;
        params.sessionDemand = spread.shares;
        SCOPED_TRACE(testing::describe(params) + " r " + std::to_string(spread.ratio) + " w " +
                     std::to_string(spread.weight));
        if (refusal(params)) {
            ADD_FAILURE() << *refusal(params);
            continue;
        }
        const ModelEvaluation evaluation = testing::evaluated(params);
        for (std::int32_t d = 0; d <= params.IInv; ++d) {
            EXPECT_LE(evaluation.results.expectedVaccinations.at(params.Nses, d), 30.0 * (1.0 + 1e-12)) << d;
            EXPECT_LE(evaluation.results.greedyExpectedVaccinations.at(params.Nses, d), 30.0 * (1.0 + 1e-12)) << d;
        }
    }
}

}  // namespace
}  // namespace vialpolicy
