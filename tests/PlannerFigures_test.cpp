// The figures planners report, worked by hand, and their columns in the
// sweep's table: which come with --rules and which with a price per dose.
#include "results/PlannerFigures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "results/SweepTable.h"

namespace vialpolicy {
namespace {

// 2.5 vials of 10 doses opened for 20 vaccinations, of 24 expected patients:
// 25 doses opened, 5 wasted; at 0.75 a dose, 18.75 spent on 20 vaccinations.
TEST(PlannerFigures, WorkedByHand) {
    const PolicySummary policy = summarisePolicy(20.0, 2.5, 10);
    const PlannerFigures figures = plannerFigures(policy, 24.0, 0.75);
    EXPECT_EQ(figures.wastageFactor, 1.25);
    EXPECT_EQ(figures.unvaccinated, 4.0);
    ASSERT_TRUE(figures.costPerVaccination.has_value());
    EXPECT_EQ(*figures.costPerVaccination, 0.9375);
    EXPECT_EQ(*figures.costOfDosesWasted, 3.75);

    // Without a price, no cost.
    const PlannerFigures unpriced = plannerFigures(policy, 24.0, std::nullopt);
    EXPECT_FALSE(unpriced.costPerVaccination.has_value());
    EXPECT_FALSE(unpriced.costOfDosesWasted.has_value());
    EXPECT_EQ(unpriced.wastageFactor, 1.25);

    // Nothing opened (no demand or no vial): the ratios read 0, as the
    // wastage rate does, and every expected patient goes without.
    const PlannerFigures none = plannerFigures(summarisePolicy(0.0, 0.0, 10), 3.0, 2.0);
    EXPECT_EQ(none.wastageFactor, 0.0);
    EXPECT_EQ(none.unvaccinated, 3.0);
    EXPECT_EQ(*none.costPerVaccination, 0.0);
    EXPECT_EQ(*none.costOfDosesWasted, 0.0);
}

// The order of operations is ((vials opened * V) * P) / vaccinations: with
// these values the grouping vials opened * (V * P), or the wastage factor
// times the price, gives other bits.
TEST(PlannerFigures, CostKeepsItsOrderOfOperations) {
    const double vaccinations = 148.1172032693314;
    const double opened = 19.99952518526504;
    const double P = 0.1;
    const PolicySummary policy = summarisePolicy(vaccinations, opened, 10);
    const double expected = ((opened * 10.0) * P) / vaccinations;
    EXPECT_EQ(*plannerFigures(policy, 150.0, P).costPerVaccination, expected);
    EXPECT_EQ(plannerFigures(policy, 150.0, P).wastageFactor, (opened * 10.0) / vaccinations);
}

// Figures that cannot be negative: a year of weekly sessions for 2,000
// patients, everybody vaccinated, gives 2000.0000000002144 expected
// vaccinations, rounding's 2.1e-10 above the patients who can come. That
// is none unvaccinated, as with 1-dose vials it is no dose wasted; a
// difference beyond what rounding can do is left as it is, and so is a
// positive one.
TEST(PlannerFigures, ANegativeFigureWithinRoundingIsZero) {
    ModelParameters params;
    params.Nses = 52;
    params.TDem = 2000.0;
    params.IInv = 2000;
    params.VSize = 1;
    params.Timeslot = 96;
    params.hhat = 10;
    const double slack = expectationRoundingSlack(params);
    EXPECT_GT(slack, 1e-12);  // a few hundred thousand roundings of 2^-53 each
    EXPECT_LT(slack, 1e-9);

    const double rounded = 2000.0000000002144;
    const PolicySummary all = summarisePolicy(rounded, 2000.0, params);
    EXPECT_EQ(all.dosesWasted, 0.0);
    EXPECT_EQ(all.wastageRate, 0.0);
    EXPECT_EQ(plannerFigures(all, 2000.0, 1.0).unvaccinated, 0.0);
    EXPECT_EQ(*plannerFigures(all, 2000.0, 1.0).costOfDosesWasted, 0.0);

    // Without a bound on the rounding the difference is what it is.
    const PolicySummary uncounted = summarisePolicy(rounded, 2000.0, 1);
    EXPECT_EQ(uncounted.dosesWasted, 2000.0 - rounded);
    EXPECT_EQ(plannerFigures(uncounted, 2000.0, std::nullopt).unvaccinated, 2000.0 - rounded);

    // Beyond the rounding: a fault to see, not noise to hide.
    const double beyond = 2000.0 * (1.0 + 10.0 * slack);
    EXPECT_EQ(summarisePolicy(beyond, 2000.0, params).dosesWasted, 2000.0 - beyond);
    EXPECT_EQ(plannerFigures(summarisePolicy(beyond, 2000.0, params), 2000.0, std::nullopt).unvaccinated,
              2000.0 - beyond);
    // Positive figures, however small, stay.
    const double below = 2000.0 - 2.5e-10;
    EXPECT_EQ(plannerFigures(summarisePolicy(below, 2000.0, params), 2000.0, std::nullopt).unvaccinated,
              2000.0 - below);
    EXPECT_EQ(summarisePolicy(below, 2000.0, params).dosesWasted, 2000.0 - below);
}

TEST(SweepTable, ColumnsComeWithTheRulesAndThePrice) {
    const std::vector<std::string> grid{"demand"};
    EXPECT_EQ(sweepHeaderLine(grid, SweepColumns{false, false}),
              "row,demand,optimal_vaccinations,greedy_vaccinations,optimal_vials_opened,greedy_vials_opened,"
              "optimal_doses_wasted,greedy_doses_wasted,optimal_wastage_rate,greedy_wastage_rate,"
              "optimal_wastage_factor,greedy_wastage_factor,optimal_unvaccinated,greedy_unvaccinated\n");
    EXPECT_EQ(sweepHeaderLine(grid, SweepColumns{true, true}, "1:00000000000000ab"),
              "row,demand,optimal_vaccinations,greedy_vaccinations,optimal_vials_opened,greedy_vials_opened,"
              "optimal_doses_wasted,greedy_doses_wasted,optimal_wastage_rate,greedy_wastage_rate,"
              "best_last_slot,best_last_slot_vaccinations,best_last_slot_vials_opened,best_last_slot_doses_wasted,"
              "optimal_wastage_factor,greedy_wastage_factor,optimal_unvaccinated,greedy_unvaccinated,"
              "best_last_slot_wastage_factor,best_last_slot_unvaccinated,"
              "optimal_cost_per_vaccination,greedy_cost_per_vaccination,optimal_cost_of_doses_wasted,"
              "greedy_cost_of_doses_wasted,best_last_slot_cost_per_vaccination,best_last_slot_cost_of_doses_wasted,"
              "grid_fingerprint=1:00000000000000ab\n");

    SweepRowResults results;
    results.demand = 24.0;
    results.summary.optimal = summarisePolicy(20.0, 2.5, 10);
    results.summary.greedy = summarisePolicy(19.0, 3.0, 10);
    results.bestLastSlot = {7, summarisePolicy(19.5, 2.5, 10)};
    results.pricePerDose = 0.75;
    EXPECT_EQ(sweepRowLine(3, {"24"}, SweepColumns{false, false}, results),
              "3,24,20,19,2.5,3,5,11,0.2,0.36666666666666664,1.25,1.5789473684210527,4,5\n");
    EXPECT_EQ(sweepRowLine(3, {"24"}, SweepColumns{true, true}, results),
              "3,24,20,19,2.5,3,5,11,0.2,0.36666666666666664,7,19.5,2.5,5.5,1.25,1.5789473684210527,4,5,"
              "1.2820512820512822,4.5,0.9375,1.1842105263157894,3.75,8.25,0.9615384615384616,4.125\n");
    // A table with the cost columns and a row without a price: empty costs.
    results.pricePerDose.reset();
    EXPECT_EQ(sweepRowLine(3, {"24"}, SweepColumns{false, true}, results),
              "3,24,20,19,2.5,3,5,11,0.2,0.36666666666666664,1.25,1.5789473684210527,4,5,,,,\n");
    // Every column name is one a grid may not use.
    EXPECT_EQ(findReservedColumn({"clinic", "greedy_cost_of_doses_wasted"}), "greedy_cost_of_doses_wasted");
    EXPECT_EQ(findReservedColumn({"clinic", "best_last_slot"}), "best_last_slot");
    EXPECT_EQ(findReservedColumn({"clinic", "sessions"}), std::nullopt);
}

}  // namespace
}  // namespace vialpolicy
