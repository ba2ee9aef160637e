// Values at the edges of double precision: demand spread by a steep ratio or
// by shares near the largest double, opening weights whose spread overflows,
// prices whose costs would. Every run either evaluates sessions whose
// expected patients are finite and add up to the demand, or is refused in
// words that name no infinity and no NaN.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "io/CsvText.h"
#include "io/NumberText.h"
#include "model/ArrivalProfile.h"
#include "model/IntegerPower.h"
#include "results/PlannerFigures.h"
#include "run/ArgumentAcceptance.h"
#include "run/CommandLine.h"
#include "run/GridScenario.h"
#include "run/ParameterDescription.h"
#include "support/ModelRuns.h"
#include "support/RunProgram.h"

namespace vialpolicy {
namespace {

using testing::ProgramRun;
using testing::ScratchFolder;

constexpr double largest = std::numeric_limits<double>::max();
constexpr double epsilon = std::numeric_limits<double>::epsilon();

ModelParameters clinic(std::int32_t T, double L, std::int32_t N, std::int32_t M) {
    return testing::commandLine(T, L, 1, 1, N, M);
}

// Every session's expected patients: finite, never negative, and adding up
// to the demand within the rounding of T steps (and, where the demand is so
// small that the rates are subnormal, within T times the smallest normal
// double).
void expectRatesAddUpToTheDemand(const ModelParameters& params) {
    ArrivalProfile profile;
    allocateArrivalProfile(profile, params);
    computeArrivalProfile(profile, params);
    long double sum = 0.0L;
    for (std::int32_t t = 1; t <= params.Nses; ++t) {
        const double rate = profile.arrivalRate[static_cast<std::size_t>(t)];
        ASSERT_TRUE(std::isfinite(rate) && rate >= 0.0) << "session t = " << t << ": " << rate;
        sum += rate;
    }
    const double T = params.Nses;
    const long double tolerance = 8.0L * T * epsilon * params.TDem + T * std::numeric_limits<double>::min();
    EXPECT_LE(std::fabs(sum - static_cast<long double>(params.TDem)), tolerance)
        << "the sessions expect " << static_cast<double>(sum) << " patients of " << params.TDem;
}

struct RatioCase {
    const char* what;
    std::int32_t T;
    double L;
    double r;
};

// r^T overflows from 1.5^1751 on; 1.5^1750 is about 1.4e308.
const RatioCase ratioCases[] = {
    {"rising by half, r^T just finite", 1750, 10.0, 1.5},
    {"rising by half, r^T just beyond the largest double", 1751, 10.0, 1.5},
    {"rising by half over 2000 sessions", 2000, 10.0, 1.5},
    {"a hundred million times each session", 40, 10.0, 1e8},
    {"the largest ratio", 3, 5.0, largest},
    {"one session, a ratio whose product overflows", 1, 1e10, 1e300},
    {"one session, a ratio whose product does not", 1, 5.0, 1e300},
    {"slowly rising over a million sessions", 1000000, 1e5, 1.001},
    {"halving into the subnormal numbers", 3000, 10.0, 0.5},
    {"the smallest ratios", 5, 7.0, 1e-300},
    {"demand rising from almost nothing", 2000, 1e-300, 1.5},
};

TEST(ExtremeValues, SessionRatesOfARatioAreFiniteAndAddUpToTheDemand) {
    for (const RatioCase& c : ratioCases) {
        SCOPED_TRACE(c.what);
        ModelParameters params = clinic(c.T, c.L, 20, 2);
        params.rateRatio = c.r;
        expectRatesAddUpToTheDemand(params);
    }
    // Where r^T is finite the first session's rate is x / (1 - r^T) as
    // ever, so such runs keep their bytes.
    ModelParameters params = clinic(1750, 10.0, 20, 2);
    params.rateRatio = 1.5;
    ArrivalProfile profile;
    allocateArrivalProfile(profile, params);
    computeArrivalProfile(profile, params);
    EXPECT_EQ(profile.arrivalRate[1750], ((1750.0 * (10.0 / 1750.0)) * (1.0 - 1.5)) / (1.0 - integerPower(1.5, 1750)));
    // Beyond it the last session holds a third of the demand, 10 (1 - 2/3),
    // within the rounding of the some 1750 sessions it is formed through.
    params.Nses = 2000;
    allocateArrivalProfile(profile, params);
    computeArrivalProfile(profile, params);
    EXPECT_NEAR(profile.arrivalRate[1], 10.0 / 3.0, 4000 * epsilon * 10.0 / 3.0);
    EXPECT_NEAR(profile.arrivalRate[2], 10.0 / 3.0 / 1.5, 4000 * epsilon * 10.0 / 3.0);
}

TEST(ExtremeValues, SharesNearTheLargestDoubleAreReadAsTheSameListScaledDown) {
    const std::vector<std::vector<double>> lists = {
        {1e308, 1e308, 1e308, 1e308},
        {largest, 1e-10, 1.0},
        {largest, largest, largest},
    };
    for (const std::vector<double>& shares : lists) {
        SCOPED_TRACE(shares.size());
        ModelParameters params = clinic(static_cast<std::int32_t>(shares.size()), 10.0, 20, 2);
        params.sessionDemand = shares;
        expectRatesAddUpToTheDemand(params);
        // Multiplying every share by a power of two multiplies the sum and
        // each product by it exactly, and their quotient not at all: a list
        // scaled by 2^-100 (every share still a normal number) gives the
        // same rates bit for bit.
        ModelParameters scaled = params;
        for (double& share : scaled.sessionDemand) {
            share = share * 0x1p-100;
        }
        ArrivalProfile given;
        ArrivalProfile expected;
        allocateArrivalProfile(given, params);
        allocateArrivalProfile(expected, scaled);
        computeArrivalProfile(given, params);
        computeArrivalProfile(expected, scaled);
        EXPECT_EQ(given.arrivalRate, expected.arrivalRate);
    }
    // The demand times a share overflows though the sum does not.
    ModelParameters params = clinic(3, 1e10, 20, 2);
    params.sessionDemand = {1e300, 1e300, 1.0};
    expectRatesAddUpToTheDemand(params);
}

// A message names numbers, and says what to change; never "inf" or "nan".
bool namesNoInfinityOrNaN(const std::string& line) {
    std::string word;
    for (const char c : line + ' ') {
        if (std::isalpha(static_cast<unsigned char>(c)) != 0) {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            continue;
        }
        if (word == "inf" || word == "infinity" || word == "nan") {
            return false;
        }
        word.clear();
    }
    return true;
}

// Every clinic shape with every weight, ratio and demand from the smallest
// to the largest doubles: a run that is accepted has finite sessions that
// add up to the demand, and slot probabilities in [0, 1] where it has such
// slots; a run that is refused says why in finite numbers.
TEST(ExtremeValues, EveryRunIsEvaluableOrRefusedInFiniteWords) {
    struct Shape {
        std::int32_t T, N, M;
    };
    const Shape shapes[] = {{1, 4, 0}, {3, 4, 2}, {2, 4, 4}, {40, 20, 2}, {2000, 20, 2}};
    const double weights[] = {5e-324, 1e-20, 1e-8, 0.25, 1.0, 6.0, 1e8, 1e154, 1e300, largest};
    const double ratios[] = {1e-300, 0.5, 1.0, 1.5, 1e8, 1e300, largest};
    int refused = 0;
    int evaluated = 0;
    for (const Shape& shape : shapes) {
        const double slots = static_cast<double>(shape.T) * shape.N;
        for (const double L : {0.0, 1e-310, 1.0, slots / 2.0, slots, 1e300, largest}) {
            for (const double w : weights) {
                for (const double r : ratios) {
                    ModelParameters params = clinic(shape.T, L, shape.N, shape.M);
                    params.openingSlotWeight = w;
                    params.rateRatio = r;
                    SCOPED_TRACE(testing::describe(params) + " w " + roundTripText(w) + " r " + roundTripText(r));
                    if (const std::optional<ArgumentFault> fault = findArgumentFault(params)) {
                        ++refused;
                        EXPECT_TRUE(namesNoInfinityOrNaN(describeArgumentFault(programName, *fault)))
                            << describeArgumentFault(programName, *fault);
                        EXPECT_TRUE(namesNoInfinityOrNaN(describeInGrid(*fault))) << describeInGrid(*fault);
                        continue;
                    }
                    ++evaluated;
                    expectRatesAddUpToTheDemand(params);
                    ArrivalProfile profile;
                    allocateArrivalProfile(profile, params);
                    computeArrivalProfile(profile, params);
                    for (std::int32_t t = 1; t <= shape.T; ++t) {
                        const double p1 = profile.openingSlotProb[static_cast<std::size_t>(t)];
                        const double p = profile.slotProb[static_cast<std::size_t>(t)];
                        if (shape.M >= 1) {
                            ASSERT_TRUE(p1 >= 0.0 && p1 <= 1.0) << p1;
                        }
                        if (shape.N > shape.M) {
                            ASSERT_TRUE(p >= 0.0 && p <= 1.0) << p;
                        }
                    }
                }
            }
        }
    }
    // Both kinds occur.
    EXPECT_GT(refused, 100);
    EXPECT_GT(evaluated, 100);

    // Session shares from the smallest to the largest.
    for (const std::vector<double>& shares : std::vector<std::vector<double>>{
             {largest, largest}, {5e-324, 5e-324}, {largest, 5e-324}, {1e308, 0.0}, {0.0, 1e-300}}) {
        for (const double L : {1e-310, 1.0, 4.0, 1e300}) {
            ModelParameters params = clinic(2, L, 4, 1);
            params.sessionDemand = shares;
            SCOPED_TRACE(testing::describe(params) + " shares " + roundTripText(shares[0]) + "," +
                         roundTripText(shares[1]));
            if (const std::optional<ArgumentFault> fault = findArgumentFault(params)) {
                EXPECT_TRUE(namesNoInfinityOrNaN(describeArgumentFault(programName, *fault)))
                    << describeArgumentFault(programName, *fault);
            } else {
                expectRatesAddUpToTheDemand(params);
            }
        }
    }
}

std::vector<std::string> resultsIn(const std::filesystem::path& folder) {
    std::vector<std::string> contents;
    for (const std::string& name : testing::resultFileNames()) {
        contents.push_back(testing::readFile(folder / name));
    }
    return contents;
}

std::vector<std::string> with(std::vector<std::string> words, const std::vector<std::string>& more) {
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

// The table of a sweep as records, header first.
std::vector<CsvRecord> sweepTable(const std::string& grid, const std::vector<std::string>& options,
                                  std::string* errors = nullptr) {
    ScratchFolder folder;
    testing::writeFile(folder.path / "grid.csv", grid);
    const ProgramRun run =
        testing::runProgram(VIALPOLICY_SWEEP_EXECUTABLE, with({"grid.csv", "out.csv"}, options), folder.path);
    if (errors != nullptr) {
        *errors = run.errors;
    }
    std::vector<CsvRecord> records;
    if (run.status == 0) {
        EXPECT_TRUE(readCsv(testing::readFile(folder.path / "out.csv"), records, nullptr));
    }
    return records;
}

std::size_t columnOf(const std::vector<CsvRecord>& table, const std::string& name) {
    const std::vector<std::string>& header = table.at(0).fields;
    return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
}

double field(const std::vector<CsvRecord>& table, std::size_t row, const std::string& name) {
    return std::strtod(table.at(row + 1).fields.at(columnOf(table, name)).c_str(), nullptr);
}

// A ratio of 1.5 leaves the sessions before the last hundred or so without
// patients, whether the horizon has 1000 of them or 2000; a ratio of 1e20
// puts the whole demand on the last session. The demand is 10 patients.
TEST(ExtremeValues, ASteepRatioGivesTheVaccinationsOfItsLastSessions) {
    const std::vector<CsvRecord> table = sweepTable(
        "sessions,demand,vials,vial_size,slots,opening_slots,demand_ratio\n"
        "2000,10,20,10,20,2,1.5\n"
        "1000,10,20,10,20,2,1.5\n"
        "40,10,20,10,20,2,1e8\n"
        "40,10,20,10,20,2,1e20\n"
        "1,10,20,10,20,2,\n",
        {});
    ASSERT_EQ(table.size(), 6u);
    for (const char* policy : {"optimal_vaccinations", "greedy_vaccinations"}) {
        SCOPED_TRACE(policy);
        EXPECT_GT(field(table, 1, policy), 9.0);
        EXPECT_NEAR(field(table, 0, policy), field(table, 1, policy), 1e-12 * field(table, 1, policy));
        EXPECT_GT(field(table, 4, policy), 9.0);
        EXPECT_NEAR(field(table, 3, policy), field(table, 4, policy), 1e-12 * field(table, 4, policy));
        // With 1e8 the sessions before the last expect 1e-7 patients and less.
        EXPECT_NEAR(field(table, 2, policy), field(table, 4, policy), 1e-6 * field(table, 4, policy));
    }

    // The calculator's files say the same.
    ScratchFolder folder;
    const ProgramRun run = testing::runVialpolicy({"2000", "10", "20", "10", "20", "2", "./", "--demand-ratio", "1.5"},
                                                  folder.path);
    ASSERT_EQ(run.status, 0) << run.errors;
    const std::string vaccinations = testing::readFile(folder.path / "ExpectedVaccinations.CSV");
    EXPECT_NEAR(std::strtod(vaccinations.c_str(), nullptr), field(table, 0, "optimal_vaccinations"), 1e-4);
}

TEST(ExtremeValues, SharesOfTheLargestSizeGiveTheBytesOfTheListScaledDown) {
    const std::vector<std::string> six = {"4", "10", "20", "10", "20", "2", "./"};
    ScratchFolder given;
    ASSERT_EQ(testing::runVialpolicy(with(six, {"--session-demand", "1e308,1e308,1e308,1e308"}), given.path).status,
              0);
    const std::string scaled = roundTripText(1e308 * 0x1p-60);
    ScratchFolder expected;
    ASSERT_EQ(testing::runVialpolicy(
                  with(six, {"--session-demand", scaled + "," + scaled + "," + scaled + "," + scaled}), expected.path)
                  .status,
              0);
    EXPECT_EQ(resultsIn(given.path), resultsIn(expected.path));
    EXPECT_NE(resultsIn(given.path)[1].substr(0, 2), "0,");
}

// With no opening slot the opening slot's probability is never read, and
// with every slot an opening slot the later slot's is not; there the weight
// cannot change the opening slot's either: (L/T * w) / (M * w) = (L/T) / M.
TEST(ExtremeValues, AProbabilityTheRunNeverReadsIsNotChecked) {
    struct Same {
        std::vector<std::string> six;
        std::vector<std::string> options;
    };
    const Same cases[] = {
        {{"2", "4", "2", "10", "4", "0", "./"}, {"--opening-weight", "1e308"}},
        {{"2", "4", "2", "10", "4", "0", "./"}, {"--opening-weight", "5e-324"}},
        // s = 4 + 4 (0.25 - 1) = 1: p1 = (2 * 0.25) / 1 = 0.5 = 2 / 4, and p = 2 / 1.
        {{"2", "4", "2", "10", "4", "4", "./"}, {"--opening-weight", "0.25"}},
    };
    for (const Same& c : cases) {
        SCOPED_TRACE(c.options[1]);
        ScratchFolder plain;
        ScratchFolder weighted;
        ASSERT_EQ(testing::runVialpolicy(c.six, plain.path).status, 0);
        const ProgramRun run = testing::runVialpolicy(with(c.six, c.options), weighted.path);
        ASSERT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(resultsIn(weighted.path), resultsIn(plain.path));
    }
}

TEST(ExtremeValues, RefusalsSayWhatToChangeInFiniteNumbers) {
    struct Refusal {
        std::vector<std::string> words;
        const char* line;
    };
    const Refusal refusals[] = {
        // Every slot an opening slot: s = 4 + 4 (1e-20 - 1) rounds to 0.
        {{"2", "4", "2", "10", "4", "4", "./", "--opening-weight", "1e-20"},
         "vialpolicy: --opening-weight takes the opening slot probability of session 1 to a number double "
         "precision cannot hold; accepted: 0 to 1 in every session (at most one patient per slot); with every slot "
         "an opening slot the opening weight changes nothing, so leave it at 1"},
        // 2.5 * 1e308 passes the largest double.
        {{"4", "10", "2", "10", "4", "2", "./", "--opening-weight", "1e308"},
         "vialpolicy: --opening-weight takes the opening slot probability of session 1 to a number double "
         "precision cannot hold; accepted: 0 to 1 in every session (at most one patient per slot); a smaller "
         "opening weight keeps it within double precision"},
        // The last session holds the whole demand, 10 patients in 4 slots.
        {{"4", "10", "2", "10", "4", "2", "./", "--demand-ratio", "1e308"},
         "vialpolicy: --demand-ratio takes the opening slot probability of session 4 to 2.5; accepted: 0 to 1 in "
         "every session (at most one patient per slot)"},
        {{"4", "1e400", "2", "10", "4", "2", "./"},
         "vialpolicy: argument 2 (total demand) is read as a number double precision cannot hold; accepted: a "
         "finite number, 0 or more"},
        {{"4", "10", "2", "10", "4", "2", "./", "--price-per-dose", "1e290"},
         "vialpolicy: --price-per-dose takes a number up to 1e289, beyond which its costs pass double precision; "
         "read: 1e290"},
    };
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.line);
        ScratchFolder folder;
        const ProgramRun run = testing::runVialpolicy(c.words, folder.path);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.errors, std::string(c.line) + "\n");
        EXPECT_EQ(testing::entriesIn(folder.path), 0u);
    }
}

// The costs multiply the price by the doses opened: up to the largest price
// taken every cost is finite, whatever the stock; -0 is a price of 0.
TEST(ExtremeValues, PricesKeepEveryCostFiniteAndMinusZeroIsZero) {
    // The largest stock, each vial opened for one patient: V times the price.
    PolicySummary summary;
    summary.vaccinations = 2147483647.0;
    summary.vialsOpened = 2147483647.0;
    summary.dosesOpened = 2147483647.0 * 2147483647.0;
    summary.dosesWasted = summary.dosesOpened - summary.vaccinations;
    summary.anyOpened = true;
    const PlannerFigures figures = plannerFigures(summary, 1e9, 1e289);
    EXPECT_TRUE(std::isfinite(*figures.costPerVaccination));
    EXPECT_TRUE(std::isfinite(*figures.costOfDosesWasted));

    std::string errors;
    const std::vector<CsvRecord> table =
        sweepTable("sessions,demand,vials,vial_size,slots,opening_slots,price_per_dose\n"
                   "10,100,20,10,20,2,1e289\n"
                   "10,100,20,10,20,2,-0\n",
                   {"--rules"}, &errors);
    ASSERT_EQ(table.size(), 3u) << errors;
    for (const char* cost : {"optimal_cost_per_vaccination", "greedy_cost_per_vaccination",
                             "optimal_cost_of_doses_wasted", "greedy_cost_of_doses_wasted",
                             "best_last_slot_cost_per_vaccination", "best_last_slot_cost_of_doses_wasted"}) {
        SCOPED_TRACE(cost);
        EXPECT_TRUE(std::isfinite(field(table, 0, cost)));
        EXPECT_GT(field(table, 0, cost), 1e288);
        EXPECT_EQ(table[2].fields.at(columnOf(table, cost)), "0");
    }

    sweepTable("sessions,demand,vials,vial_size,slots,opening_slots,price_per_dose\n10,100,20,10,20,2,1e290\n", {},
               &errors);
    EXPECT_EQ(errors.rfind("vialpolicy-sweep: grid.csv line 2: column price_per_dose (price per dose) is read as "
                           "1e290; accepted: a number up to 1e289, beyond which its costs pass double precision\n",
                           0),
              0u)
        << errors;

    // The report lists a price of 0 as set, without a sign.
    ModelParameters params;
    std::string err;
    ASSERT_TRUE(applyModelOption("--price-per-dose", "-0", params, nullptr, &err));
    EXPECT_EQ(modelOptionsSet(params), std::vector<std::string>{"--price-per-dose 0"});
    ASSERT_TRUE(applyModelOption("--return-probability", "-0", params, nullptr, &err));
    EXPECT_FALSE(std::signbit(params.returnProbability));
}

}  // namespace
}  // namespace vialpolicy
