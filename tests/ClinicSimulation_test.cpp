// The clinic played horizon by horizon: its means against the exact
// expectations (the induction's for the optimal and greedy policies, a
// separate recursion written here for the clinic rules), whole horizons
// worked by hand, the summary's statistics, and vialpolicy-simulate as a
// user runs it: the same bytes whatever the threads, and its refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "policy/ClinicSimulation.h"
#include "results/SimulationSummary.h"
#include "support/ModelRuns.h"
#include "support/RunProgram.h"

namespace vialpolicy {
namespace {

using testing::commandLine;
using testing::describe;

struct Clinic {
    std::int32_t T;
    double L;
    std::int32_t D;
    std::int32_t V;
    std::int32_t N;
    std::int32_t M;
};

// Small clinics where the optimal policy closes at some slots and the stock
// matters: scarce vials, vials larger than a session, fewer doses than
// opening slots, no opening slots.
const std::vector<Clinic>& smallClinics() {
    static const std::vector<Clinic> clinics = {
        {2, 3.0, 1, 2, 2, 0},  {2, 4.0, 1, 5, 3, 1},  {3, 9.0, 3, 4, 6, 1}, {4, 10.0, 2, 5, 5, 2},
        {2, 14.0, 2, 2, 8, 6}, {3, 12.0, 4, 3, 8, 2}, {3, 4.0, 2, 6, 6, 0},
    };
    return clinics;
}

struct Means {
    QuantitySpread vaccinations;
    QuantitySpread vialsOpened;
    QuantitySpread dosesWasted;
    QuantitySpread turnedAway;
};

std::vector<HorizonOutcome> play(const ModelParameters& params, const ModelEvaluation& evaluation,
                                 const SimulatedPolicy& policy, std::int64_t horizons, std::uint64_t seed,
                                 int threads = 2) {
    std::vector<HorizonOutcome> outcomes(static_cast<std::size_t>(horizons));
    playHorizons(params, evaluation.profile, &evaluation.workspace.decisions, policy, seed, outcomes, threads);
    return outcomes;
}

Means spreads(const std::vector<HorizonOutcome>& outcomes, std::int32_t V) {
    std::vector<std::int64_t> vaccinations;
    std::vector<std::int64_t> vials;
    std::vector<std::int64_t> wasted;
    std::vector<std::int64_t> away;
    for (const HorizonOutcome& o : outcomes) {
        vaccinations.push_back(o.vaccinations);
        vials.push_back(o.vialsOpened);
        wasted.push_back(o.dosesWasted(V));
        away.push_back(o.turnedAway);
    }
    return Means{spreadOf(vaccinations), spreadOf(vials), spreadOf(wasted), spreadOf(away)};
}

// When every horizon of the sample came out the same, its standard error is
// 0, yet the exact mean still counts outcomes far rarer than one in the
// sample's size (2 14 2 2 8 6 misses its second vial with probability 2e-8):
// those may move it by up to 1e-6 on these small clinics.
void expectWithinFourErrors(const char* what, const QuantitySpread& spread, double exact) {
    EXPECT_NEAR(spread.mean, exact, std::max(4.0 * spread.standardError, 1e-6))
        << what << ": simulated " << spread.mean << " +- " << spread.standardError << ", exact " << exact;
}

// Every arrival is either vaccinated or turned away (nobody comes back), so
// the expected turned away are the total demand less the expected
// vaccinations; the doses wasted are V per vial opened less the vaccinations.
void expectAgreement(const Means& means, const ModelParameters& params, double vaccinations, double vials) {
    expectWithinFourErrors("vaccinations", means.vaccinations, vaccinations);
    expectWithinFourErrors("vials opened", means.vialsOpened, vials);
    expectWithinFourErrors("doses wasted", means.dosesWasted, params.VSize * vials - vaccinations);
    expectWithinFourErrors("turned away", means.turnedAway, params.TDem - vaccinations);
}

TEST(ClinicSimulation, MeansAgreeWithTheInductionForBothPolicies) {
    std::vector<Clinic> clinics = smallClinics();
    clinics.push_back({10, 100.0, 20, 10, 20, 2});  // the README's clinic
    clinics.push_back({20, 150.0, 20, 10, 16, 2});  // the report's example
    for (const Clinic& c : clinics) {
        const ModelParameters params = commandLine(c.T, c.L, c.D, c.V, c.N, c.M);
        SCOPED_TRACE(describe(params));
        const ModelEvaluation e = testing::evaluated(params, 2, true);
        const std::size_t T = static_cast<std::size_t>(c.T);
        const std::size_t D = static_cast<std::size_t>(c.D);

        const Means optimal = spreads(play(params, e, SimulatedPolicy{}, 40000, 7), c.V);
        expectAgreement(optimal, params, e.results.expectedVaccinations.at(T, D), e.results.expectedOpen.at(T, D));

        const SimulatedPolicy greedy{SimulatedPolicy::Kind::greedy, {}};
        const Means always = spreads(play(params, e, greedy, 40000, 8), c.V);
        expectAgreement(always, params, e.results.greedyExpectedVaccinations.at(T, D),
                        e.results.greedyExpectedOpen.at(T, D));
    }
}

// Expected vaccinations and vials opened under a clinic rule, by plain
// recursion over (sessions to go, slot, vials left, doses left in the open
// vial), written from the clinic's description.
struct RuleRecursion {
    ModelParameters params;
    double p = 0.0;  // every slot, opening or later
    bool lastSlotRule = true;
    std::int32_t lastSlot = 0;
    double fraction = 0.0;
    std::map<std::tuple<int, int, int, int>, std::pair<double, double>> known;

    bool opens(int n) const {
        if (lastSlotRule) {
            return n <= lastSlot;
        }
        return 1.0 + (params.Timeslot - n) * p >= fraction * params.VSize;
    }

    static double binomial(int n, int k) {
        double value = 1.0;
        for (int i = 1; i <= k; ++i) {
            value = value * (n - k + i) / i;
        }
        return value;
    }

    // From the opening of session t with d vials.
    std::pair<double, double> opening(int t, int d) {
        if (t == 0 || d == 0) {
            return {0.0, 0.0};
        }
        const int M = params.hhat;
        const int V = params.VSize;
        double vaccinations = 0.0;
        double vials = 0.0;
        for (int a = 0; a <= M; ++a) {
            const double weight = binomial(M, a) * std::pow(p, a) * std::pow(1.0 - p, M - a);
            const int served = std::min(a, V * d);
            const int opened = (served + V - 1) / V;
            const auto [restVaccinations, restVials] = later(t, M + 1, d - opened, opened * V - served);
            vaccinations += weight * (served + restVaccinations);
            vials += weight * (opened + restVials);
        }
        return {vaccinations, vials};
    }

    // At later slot n of session t, before its patient (if any) is seen.
    std::pair<double, double> later(int t, int n, int d, int dosesLeft) {
        if (n > params.Timeslot) {
            return opening(t - 1, d);
        }
        const auto key = std::make_tuple(t, n, d, dosesLeft);
        if (const auto found = known.find(key); found != known.end()) {
            return found->second;
        }
        const auto [emptyVaccinations, emptyVials] = later(t, n + 1, d, dosesLeft);
        double arrivalVaccinations = 0.0;
        double arrivalVials = 0.0;
        if (dosesLeft > 0) {
            const auto next = later(t, n + 1, d, dosesLeft - 1);
            arrivalVaccinations = 1.0 + next.first;
            arrivalVials = next.second;
        } else if (d == 0) {
            // Nothing left to give, in this session or any later one.
        } else if (opens(n)) {
            const auto next = later(t, n + 1, d - 1, params.VSize - 1);
            arrivalVaccinations = 1.0 + next.first;
            arrivalVials = 1.0 + next.second;
        } else {
            const auto next = opening(t - 1, d);  // closed for the rest of the session
            arrivalVaccinations = next.first;
            arrivalVials = next.second;
        }
        const std::pair<double, double> value{p * arrivalVaccinations + (1.0 - p) * emptyVaccinations,
                                              p * arrivalVials + (1.0 - p) * emptyVials};
        known[key] = value;
        return value;
    }
};

TEST(ClinicSimulation, RulesAgreeWithAnExactRecursion) {
    for (const Clinic& c : smallClinics()) {
        const ModelParameters params = commandLine(c.T, c.L, c.D, c.V, c.N, c.M);
        const ModelEvaluation e = testing::evaluated(params, 1, false);
        struct Case {
            ClinicRule rule;
            const char* name;
        };
        std::vector<Case> cases;
        for (std::int32_t C = c.M; C < c.N; ++C) {
            cases.push_back({ClinicRule{ClinicRule::Kind::lastOpeningSlot, C, 0.0}, "last-slot"});
        }
        for (const double f : {0.25, 0.5, 0.8, 1.0}) {
            cases.push_back({ClinicRule{ClinicRule::Kind::minimumUse, 0, f}, "min-use"});
        }
        for (const Case& rule : cases) {
            SCOPED_TRACE(describe(params) + " " + rule.name + " " + std::to_string(rule.rule.lastSlot) + " " +
                         std::to_string(rule.rule.fraction));
            RuleRecursion exact;
            exact.params = params;
            exact.p = c.L / (static_cast<double>(c.T) * c.N);
            exact.lastSlotRule = rule.rule.kind == ClinicRule::Kind::lastOpeningSlot;
            exact.lastSlot = rule.rule.lastSlot;
            exact.fraction = rule.rule.fraction;
            const auto [vaccinations, vials] = exact.opening(c.T, c.D);

            const SimulatedPolicy policy{SimulatedPolicy::Kind::rule, rule.rule};
            expectAgreement(spreads(play(params, e, policy, 20000, 11), c.V), params, vaccinations, vials);
        }
    }
}

TEST(ClinicSimulation, RulesAtTheirGreedyEndPlayTheGreedyPolicy) {
    for (const Clinic& c : smallClinics()) {
        const ModelParameters params = commandLine(c.T, c.L, c.D, c.V, c.N, c.M);
        SCOPED_TRACE(describe(params));
        const ModelEvaluation e = testing::evaluated(params, 1, false);
        const SimulatedPolicy greedy{SimulatedPolicy::Kind::greedy, {}};
        const SimulatedPolicy lastSlot{SimulatedPolicy::Kind::rule,
                                       ClinicRule{ClinicRule::Kind::lastOpeningSlot, c.N, 0.0}};
        const SimulatedPolicy minimumUse{SimulatedPolicy::Kind::rule,
                                         ClinicRule{ClinicRule::Kind::minimumUse, 0, 0.0}};
        const std::string table = simulationTable(play(params, e, greedy, 20000, 3), c.V);
        EXPECT_EQ(simulationTable(play(params, e, lastSlot, 20000, 3), c.V), table);
        EXPECT_EQ(simulationTable(play(params, e, minimumUse, 20000, 3), c.V), table);

        const std::size_t T = static_cast<std::size_t>(c.T);
        const std::size_t D = static_cast<std::size_t>(c.D);
        expectAgreement(spreads(play(params, e, lastSlot, 20000, 3), c.V), params,
                        e.results.greedyExpectedVaccinations.at(T, D), e.results.greedyExpectedOpen.at(T, D));
    }
}

// With every slot filled (demand = sessions x slots) a horizon is certain
// and can be played by hand.
TEST(ClinicSimulation, FullClinicsPlayAsWorkedByHand) {
    struct Case {
        Clinic clinic;
        SimulatedPolicy::Kind policy;
        HorizonOutcome expected;
    };
    const std::vector<Case> cases = {
        // Session 1: slot 1 opens a vial, slot 2 takes its second dose, slots 3
        // and 4 likewise; session 2: slot 1 opens the last vial, slot 2 takes
        // its dose, slots 3 and 4 find nothing. 6 vaccinated, 14 turned away.
        {{5, 20.0, 3, 2, 4, 0}, SimulatedPolicy::Kind::greedy, {6, 3, 14, 2}},
        // No vial at all: everyone is turned away, and the stock is out from the start.
        {{5, 20.0, 0, 2, 4, 0}, SimulatedPolicy::Kind::greedy, {0, 0, 20, 1}},
        // Two opening patients take 2 doses of the one vial, slot 3 the third,
        // slot 4 finds nothing; session 2 has no vial.
        {{2, 8.0, 1, 3, 4, 2}, SimulatedPolicy::Kind::greedy, {3, 1, 5, 1}},
        // Four opening patients, vials of 5: one vial, 1 dose left for slot 5,
        // slot 6 opens the second; every session alike, the stock lasts.
        {{3, 18.0, 10, 5, 6, 4}, SimulatedPolicy::Kind::greedy, {18, 6, 0, 0}},
        // The last slot of the last session: opening is worth one vaccination,
        // closing nothing, so the optimal policy opens as the greedy one does.
        {{1, 3.0, 2, 2, 3, 0}, SimulatedPolicy::Kind::optimal, {3, 2, 0, 1}},
    };
    for (const Case& c : cases) {
        const Clinic& k = c.clinic;
        const ModelParameters params = commandLine(k.T, k.L, k.D, k.V, k.N, k.M);
        SCOPED_TRACE(describe(params));
        const ModelEvaluation e = testing::evaluated(params, 1, true);
        for (const HorizonOutcome& outcome : play(params, e, SimulatedPolicy{c.policy, {}}, 100, 5)) {
            EXPECT_EQ(outcome.vaccinations, c.expected.vaccinations);
            EXPECT_EQ(outcome.vialsOpened, c.expected.vialsOpened);
            EXPECT_EQ(outcome.turnedAway, c.expected.turnedAway);
            EXPECT_EQ(outcome.stockOutSession, c.expected.stockOutSession);
        }
    }
}

TEST(ClinicSimulation, TableHasOneRowPerHorizonAndAnEmptyCellWhenTheStockLasts) {
    const std::vector<HorizonOutcome> outcomes = {{12, 3, 4, 0}, {15, 4, 0, 7}};
    EXPECT_EQ(simulationTable(outcomes, 5),
              "horizon,vaccinations,vials_opened,doses_wasted,turned_away,stock_out_session\n"
              "1,12,3,3,4,\n"
              "2,15,4,5,0,7\n");
}

TEST(SimulationSummary, SpreadsUseTheSampleErrorAndNearestRankPercentiles) {
    struct Case {
        std::vector<std::int64_t> values;
        double mean;
        double standardError;  // sqrt(sum of squared deviations / (n - 1) / n), by hand
        std::int64_t p5, p50, p95;
    };
    std::vector<std::int64_t> twenty;
    for (int i = 20; i >= 1; --i) {
        twenty.push_back(i);  // order of the horizons does not matter to the percentiles
    }
    const std::vector<Case> cases = {
        // 1..20: deviations squared sum to 665, / 19 / 20 = 1.75; ranks ceil(1), ceil(10), ceil(19).
        {twenty, 10.5, std::sqrt(1.75), 1, 10, 19},
        // 1..3: ranks ceil(0.15) = 1, ceil(1.5) = 2, ceil(2.85) = 3; variance 1, / 3.
        {{3, 1, 2}, 2.0, std::sqrt(1.0 / 3.0), 1, 2, 3},
        // Nineteen zeros and a 100: rank ceil(19) = 19 is still a zero.
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100}, 5.0, std::sqrt(500.0 / 20.0), 0, 0, 0},
    };
    for (const Case& c : cases) {
        const QuantitySpread spread = spreadOf(c.values);
        EXPECT_DOUBLE_EQ(spread.mean, c.mean);
        EXPECT_NEAR(spread.standardError, c.standardError, 1e-12);
        EXPECT_EQ(spread.percentile5, c.p5);
        EXPECT_EQ(spread.percentile50, c.p50);
        EXPECT_EQ(spread.percentile95, c.p95);
    }
    const QuantitySpread single = spreadOf({7});
    EXPECT_EQ(single.mean, 7.0);
    EXPECT_TRUE(std::isnan(single.standardError));
    EXPECT_EQ(single.percentile5, 7);
    EXPECT_EQ(single.percentile95, 7);
}

// The summary's spread table: each value right-aligned in its column, and
// columns that stay apart however many digits a value has (a horizon of two
// billion slots once ran its mean, error and percentiles together into one
// word). The usual figures keep the usual widths.
TEST(SimulationSummary, ColumnsStayApartAtAnyWidth) {
    const auto tableLines = [](const std::string& summary) {
        std::vector<std::string> rows;
        for (const std::string& line : testing::lines(summary)) {
            if (line.rfind("per horizon", 0) == 0 || line.rfind("vaccinations", 0) == 0 ||
                line.rfind("vials opened", 0) == 0 || line.rfind("doses wasted", 0) == 0 ||
                line.rfind("turned away", 0) == 0 || line.rfind("stock-out session", 0) == 0) {
                rows.push_back(line);
            }
        }
        return rows;
    };
    // Every row splits into six cells at runs of two or more spaces (the
    // header's cells hold single spaces), and all rows have one length.
    const auto expectSixApartCells = [](const std::vector<std::string>& rows) {
        ASSERT_FALSE(rows.empty());
        for (const std::string& row : rows) {
            SCOPED_TRACE(row);
            EXPECT_EQ(row.size(), rows.front().size());
            std::vector<std::string> cells;
            std::size_t at = 0;
            while (at < row.size()) {
                const std::size_t gap = row.find("  ", at);
                cells.push_back(row.substr(at, gap - at));
                if (gap == std::string::npos) {
                    break;
                }
                at = row.find_first_not_of(' ', gap);
            }
            EXPECT_EQ(cells.size(), 6u);
        }
    };

    // Huge values: 2,147,483,647 vaccinations in a horizon, and a small one.
    const std::int64_t huge = 2147483647;
    const std::vector<HorizonOutcome> wide = {{huge, huge, 0, 1}, {huge - 1, huge, 1, 0}};
    const std::vector<std::string> wideRows = tableLines(simulationSummary(wide, 1, "optimal", 1));
    EXPECT_EQ(wideRows.size(), 6u);
    expectSixApartCells(wideRows);
    EXPECT_NE(wideRows[1].find("  2147483646.5000  "), std::string::npos) << wideRows[1];

    // Everyday values: the layout as it always was.
    const std::vector<HorizonOutcome> everyday = {{12, 3, 4, 0}, {15, 4, 0, 7}};
    const std::vector<std::string> rows = tableLines(simulationSummary(everyday, 5, "optimal", 1));
    expectSixApartCells(rows);
    EXPECT_EQ(rows[0], "per horizon                   mean  std. error   5th pct    median  95th pct");
    EXPECT_EQ(rows[1], "vaccinations               13.5000      1.5000        12        12        15");
}

// With the demand, the summary gives the planners' figures of the horizons:
// doses opened per dose given as the ratio of the means, and the demand less
// the mean vaccinations.
TEST(SimulationSummary, PlannersFiguresAreRatiosOfTheMeans) {
    // 12 + 15 = 27 vaccinations from 3 + 4 = 7 vials of 5 doses: 35 / 27.
    const std::vector<HorizonOutcome> outcomes = {{12, 3, 4, 0}, {15, 4, 0, 7}};
    const std::string summary = simulationSummary(outcomes, 5, "optimal", 1, 20.0);
    EXPECT_NE(summary.find("wastage factor      1.2963  (doses opened per dose given: the ratio of the means)\n"),
              std::string::npos)
        << summary;
    EXPECT_NE(summary.find("not vaccinated      6.5000  (the expected patients, 20.0000, less the mean "
                           "vaccinations)\n"),
              std::string::npos)
        << summary;
    // Without the demand, as before.
    EXPECT_EQ(simulationSummary(outcomes, 5, "optimal", 1).find("wastage factor"), std::string::npos);
    // No vial opened: no factor.
    const std::string none = simulationSummary({{0, 0, 3, 0}}, 5, "optimal", 1, 3.0);
    EXPECT_NE(none.find("wastage factor      no vial opened"), std::string::npos) << none;
}

TEST(ClinicSimulation, StreamsDependOnSeedAndHorizonOnly) {
    // Neighbouring seeds and horizons give unrelated streams.
    EXPECT_NE(horizonStream(1, 1).next(), horizonStream(1, 2).next());
    EXPECT_NE(horizonStream(1, 1).next(), horizonStream(2, 1).next());
    RandomStream a = horizonStream(42, 9);
    RandomStream b = horizonStream(42, 9);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(a.next(), b.next());
    }
    // A fair coin over many draws.
    RandomStream coin = horizonStream(5, 1);
    int heads = 0;
    for (int i = 0; i < 100000; ++i) {
        heads += coin.chance(0.5) ? 1 : 0;
    }
    EXPECT_NEAR(heads, 50000, 4 * std::sqrt(100000 * 0.25));
}

// The integer test of a draw decides as the comparison of the uniform number
// u / 2^53 with p, at and around the threshold of every kind of p.
TEST(ClinicSimulation, DrawThresholdDecidesAsTheUniformComparison) {
    const double p53 = 0x1.0p53;
    std::vector<double> probabilities = {0.0, 1.0, 0.5, 1.0 / 3.0, 2.0 / 3.0, 0.1, 0.01, 0x1.0p-53, 0x1.0p-54,
                                         0x1.8p-53, 1.0 - 0x1.0p-53, 4.9e-324, std::nextafter(0.5, 0.0),
                                         std::nextafter(0.5, 1.0), std::nextafter(1.0, 0.0), 150.0 / 16.0 / 20.0};
    RandomStream random = horizonStream(3, 3);
    for (int i = 0; i < 1000; ++i) {
        probabilities.push_back(static_cast<double>(random.next() >> 11) / p53 + 0x1.0p-60);
    }
    for (const double p : probabilities) {
        const std::uint64_t threshold = RandomStream::thresholdOf(p);
        std::vector<std::uint64_t> draws = {0, 1, (std::uint64_t{1} << 53) - 1};
        for (const std::uint64_t near : {threshold, threshold == 0 ? 0 : threshold - 1, threshold + 1}) {
            if (near < (std::uint64_t{1} << 53)) {
                draws.push_back(near);
            }
        }
        for (const std::uint64_t u : draws) {
            EXPECT_EQ(static_cast<double>(u) / p53 < p, u < threshold) << p << " " << u;
        }
    }
}

// The counts told to the progress are the same in every run, whichever
// block ends first: here the short last block, given no work beside the
// others, often ends before them.
TEST(ClinicSimulation, PlayedCountsAreTheSameWhicheverBlockEndsFirst) {
    const ModelParameters params = commandLine(20, 150.0, 20, 10, 16, 2);
    const ModelEvaluation e = testing::evaluated(params, 2, true);
    std::vector<std::size_t> expected;
    for (std::size_t blocks = 1; blocks * 64 < 1000; ++blocks) {
        expected.push_back(blocks * 64);
    }
    expected.push_back(1000);
    for (int run = 0; run < 20; ++run) {
        std::vector<HorizonOutcome> outcomes(1000);
        std::vector<std::size_t> told;
        playHorizons(params, e.profile, &e.workspace.decisions, SimulatedPolicy{}, 1, outcomes, 3,
                     [&told](std::size_t done) { told.push_back(done); });
        ASSERT_EQ(told, expected) << "run " << run;
    }
}

// vialpolicy-simulate run as a user runs it.
testing::ProgramRun runSimulate(const std::vector<std::string>& arguments, const std::filesystem::path& folder) {
    return testing::runProgram(VIALPOLICY_SIMULATE_EXECUTABLE, arguments, folder);
}

TEST(SimulateProgram, SameSeedSameBytesWhateverTheThreads) {
    testing::ScratchFolder folder;
    std::string table;
    std::string summary;
    for (const char* threads : {"1", "2", "3"}) {
        SCOPED_TRACE(threads);
        const testing::ProgramRun run = runSimulate(
            {"10", "100", "20", "10", "20", "2", "out-", "--horizons", "3000", "--seed", "99", "--threads", threads},
            folder.path);
        ASSERT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.errors, "");
        const std::string written = testing::readFile(folder.path / "out-Simulation.CSV");
        EXPECT_EQ(testing::lines(written).size(), 3001u);
        if (table.empty()) {
            table = written;
            summary = run.out;
        } else {
            EXPECT_EQ(written, table);
            EXPECT_EQ(run.out, summary);
        }
    }
    EXPECT_NE(summary.find("3000 horizons of the optimal policy, seed 99"), std::string::npos) << summary;
    EXPECT_NE(summary.find("nearest rank"), std::string::npos);

    // Another seed plays other horizons.
    const testing::ProgramRun other = runSimulate(
        {"10", "100", "20", "10", "20", "2", "other-", "--horizons=3000", "--seed=100", "--threads=2"}, folder.path);
    ASSERT_EQ(other.status, 0) << other.errors;
    EXPECT_NE(testing::readFile(folder.path / "other-Simulation.CSV"), table);
}

TEST(SimulateProgram, RefusesWhatTheCalculatorRefusesAndBadOptionsWritingNothing) {
    const std::vector<std::string> clinic = {"4", "10", "2", "5", "5", "2", "out-"};
    const auto with = [&clinic](std::vector<std::string> options) {
        std::vector<std::string> arguments = clinic;
        arguments.insert(arguments.end(), options.begin(), options.end());
        return arguments;
    };
    const std::vector<std::vector<std::string>> refused = {
        {"-1", "10", "2", "5", "5", "2", "out-"},   // sessions below 0
        {"4", "30", "2", "5", "5", "2", "out-"},    // more demand than slots
        {"4", "10", "2", "0", "5", "2", "out-"},    // no dose in a vial
        {"4", "10", "2", "5", "5", "6", "out-"},    // more opening slots than slots
        with({"--horizons", "0"}),
        with({"--horizons", "1e3"}),
        with({"--horizons", "100000001"}),
        with({"--horizons"}),
        with({"--seed", "-1"}),
        with({"--seed", "18446744073709551616"}),
        with({"--seed", "7x"}),
        with({"--policy", "best"}),
        with({"--policy", "last-slot=6"}),  // beyond the slots
        with({"--policy", "last-slot=1"}),  // before the opening slots' end
        with({"--policy", "last-slot="}),
        with({"--policy", "min-use=1.5"}),
        with({"--policy", "min-use=-0.1"}),
        with({"--policy", "min-use=nan"}),
        with({"--threads", "0"}),
        with({"--threads", "1025"}),
        with({"--seed", "1", "--seed", "2"}),
        with({"--policy=greedy", "--policy", "optimal"}),
        with({"--horizons=5", "--horizons=5"}),
        with({"--threads=1", "--threads=1"}),
        with({"extra"}),
        with({"--return-probability", "1.5"}),
        with({"--session-demand", "1,2,1,1,1"}),
        with({"-horizons", "5"}),
        with({"\u2014seed", "5"}),
    };
    for (const std::vector<std::string>& arguments : refused) {
        std::string line;
        for (const std::string& word : arguments) {
            line += word + ' ';
        }
        SCOPED_TRACE(line);
        testing::ScratchFolder folder;
        const testing::ProgramRun run = runSimulate(arguments, folder.path);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(testing::lines(run.errors).size(), 1u) << run.errors;
        EXPECT_EQ(run.errors.rfind("vialpolicy-simulate: ", 0), 0u) << run.errors;
        EXPECT_EQ(testing::entriesIn(folder.path), 0u);
    }
    // An unknown option: its line, then the usage (a misspelt one is named
    // without it: OptionWords_test).
    for (const char* unknown : {"--colour", "-x", "--retrun=0.5"}) {
        testing::ScratchFolder folder;
        const testing::ProgramRun run = runSimulate(with({unknown}), folder.path);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.errors.rfind("vialpolicy-simulate: unknown option ", 0), 0u) << run.errors;
        EXPECT_NE(run.errors.find("\nusage: vialpolicy-simulate "), std::string::npos) << run.errors;
        EXPECT_EQ(testing::entriesIn(folder.path), 0u);
    }

    // The calculator's words for the same fault, with this program's name.
    testing::ScratchFolder folder;
    const testing::ProgramRun calculator = testing::runVialpolicy({"4", "10", "2", "0", "5", "2", "out-"}, folder.path);
    const testing::ProgramRun simulate = runSimulate({"4", "10", "2", "0", "5", "2", "out-"}, folder.path);
    EXPECT_EQ(simulate.errors.substr(simulate.errors.find(':')),
              calculator.errors.substr(calculator.errors.find(':')));

    // Fewer than seven arguments: the usage, as the calculator gives it.
    const testing::ProgramRun missing = runSimulate({"4", "10", "2", "--seed", "3"}, folder.path);
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.errors.rfind("usage: vialpolicy-simulate", 0), 0u);
    EXPECT_EQ(testing::entriesIn(folder.path), 0u);
}

// More horizons than the memory the process may use: refused before any
// evaluation, with a line that names the horizons asked for and how many fit.
TEST(SimulateProgram, TooManyHorizonsForTheMemoryAreNamedWithHowManyFit) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory alone exceeds any small address-space limit";
#endif
    testing::ScratchFolder folder;
    const testing::ProgramRun run = testing::runProgram(
        "/bin/sh",
        {"-c", "ulimit -v 1000000 && exec \"$0\" 4 10 2 5 5 2 out- --horizons 100000000", VIALPOLICY_SIMULATE_EXECUTABLE},
        folder.path);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    const std::regex line(
        R"(vialpolicy-simulate: not enough memory: the outcomes of 100000000 horizons need 12800000000 bytes )"
        R"(\([0-9.]+ GiB\), the process may use (\d+) bytes \([0-9.]+ GiB\) \(the address-space limit[^)]*\): )"
        R"(at most (\d+) horizons fit\n)");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(run.errors, match, line)) << run.errors;
    EXPECT_EQ(std::stoull(match[2]), std::stoull(match[1]) / 128);  // the bytes of one horizon's outcome
    EXPECT_EQ(testing::entriesIn(folder.path), 0u);
}

TEST(SimulateProgram, AFileThatCannotBeWrittenIsAFailure) {
    testing::ScratchFolder folder;
    std::filesystem::create_directory(folder.path / "out-Simulation.CSV");
    const testing::ProgramRun run =
        runSimulate({"4", "10", "2", "5", "5", "2", "out-", "--horizons", "10"}, folder.path);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("out-Simulation.CSV"), std::string::npos) << run.errors;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(testing::entriesIn(folder.path), 1u);
}

}  // namespace
}  // namespace vialpolicy
