// The report page in process: every number it carries against the policy
// tables it was made from.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/NumberText.h"
#include "policy/ClinicSimulation.h"
#include "policy/ModelEvaluation.h"
#include "policy/RuleComparison.h"
#include "policy/RuleEvaluation.h"
#include "results/HtmlReport.h"
#include "results/LineChart.h"
#include "results/SvgChart.h"
#include "results/ThresholdCard.h"
#include "run/ParameterDescription.h"
#include "run/ReportAnalysis.h"
#include "support/MarkupElements.h"
#include "support/ModelRuns.h"

namespace vialpolicy {
namespace {

using testing::commandLine;
using testing::describe;
using testing::evaluated;

using testing::Attributes;
using testing::elementTexts;
using testing::findElements;

// Parsing stops at the first character that cannot belong to a number, so "12.5%" reads as 12.5,
// and text without a leading number reads as 0 rather than failing. Tests that compare the result
// with EXPECT_EQ therefore demand that the page writes enough digits for the text to read back as
// the very same double.
double number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// The visible figure back as a number: grouping commas and a trailing unit dropped.
double shownNumber(std::string text) {
    // Commas have to go first because strtod would stop at one: "1,234.50 doses" becomes "1234.50
    // doses", and number() then reads 1234.5 and leaves the unit unread. Read directly, the same
    // text would give 1.
    std::string digits;
    for (char c : text) {
        if (c != ',') {
            digits += c;
        }
    }
    return number(digits);
}

// One parameter set with its evaluation and the page rendered from it. Tests fill in params alone
// and hand the rest to evaluate(), so the evaluation and the page are empty until that call has
// run.
struct Scenario {
    ModelParameters params;
    ModelEvaluation evaluation;
    std::string page;
};

// Returns void because ASSERT_TRUE leaves the enclosing function with a plain return. A failed
// evaluation is recorded as a fatal failure, but it ends only this helper: the calling test
// carries on with an empty page. Evaluation comes before rendering because the page is written
// from the result tables.
void evaluate(Scenario& s) {
    ASSERT_TRUE(evaluatePolicies(s.evaluation, s.params));
    s.page = renderReport(s.params, modelOptionsSet(s.params), s.evaluation.results);
}

// The arguments are sessions, expected patients over the whole horizon, vials in stock, doses per
// vial, timeslots per session and opening slots. The sets take in a single session with one vial
// of one dose, a session made up of opening slots alone (5 of 5), no opening slots at all, and a
// stock far larger than the number of sessions (25 against 6).
const ModelParameters scenarios[] = {
    commandLine(10, 100.0, 12, 10, 20, 2), commandLine(3, 5.0, 4, 3, 4, 1), commandLine(1, 2.0, 1, 1, 3, 0),
    commandLine(4, 6.5, 3, 2, 5, 5),       commandLine(6, 30.0, 25, 5, 8, 0),
};

// The README's example, a horizon longer than the wall card's one page, a
// stock larger than its columns, and both.
const ModelParameters cardScenarios[] = {
    commandLine(20, 150.0, 20, 10, 16, 2), commandLine(30, 200.0, 40, 10, 16, 2), commandLine(45, 300.0, 30, 10, 12, 1),
    commandLine(8, 60.0, 55, 5, 10, 2),    commandLine(40, 400.0, 60, 10, 14, 2), commandLine(3, 5.0, 4, 3, 4, 1),
    commandLine(4, 6.5, 3, 2, 5, 5),       commandLine(6, 30.0, 25, 5, 8, 0),
};

// The slot values of the close threshold over every session and stock 1..D, each once, ascending.
std::vector<int> occurringSlots(const ModelParameters& params, const ResultTables& results) {
    // The set does both jobs, dropping repeats and sorting. With no sessions or no stock the loops
    // do not run and the list is empty, so a caller has to test for that before taking its front.
    std::set<int> seen;
    for (std::int32_t t = 1; t <= params.Nses; ++t) {
        for (std::int32_t d = 1; d <= params.IInv; ++d) {
            seen.insert(results.optimalClose.at(t, d));
        }
    }
    return {seen.begin(), seen.end()};
}

// The points are checked by position, so this also fixes their order in the page: chart, then
// policy, then stock. With 12 vials there are 48 points, and the greedy point for 3 vials in the
// second chart is number 24 + 12 + 2 = 38, counted from 0. The values are compared exactly, not
// within a tolerance.
TEST(HtmlReport, LineChartPointsCarryTheTablesOfTheFirstSession) {
    for (const ModelParameters& params : scenarios) {
        SCOPED_TRACE(describe(params));
        Scenario s{params, {}, {}};
        evaluate(s);
        const std::int32_t T = params.Nses;
        const std::int32_t D = params.IInv;
        const ResultTables& p = s.evaluation.results;
        // The two charts in page order, each with its optimal and greedy table.
        const std::string charts[] = {"vaccinations-by-stock", "vials-opened-by-stock"};
        // Indexed by chart and then by policy, with 0 for optimal and 1 for greedy, the same order
        // as the loops below. Row T is read because the tables count sessions backwards, so T is
        // the first session of the calendar.
        const Table2<double>* tables[2][2] = {{&p.expectedVaccinations, &p.greedyExpectedVaccinations},
                                              {&p.expectedOpen, &p.greedyExpectedOpen}};
        const std::vector<Attributes> points = findElements(s.page, "circle", "point");
        // This has to be fatal: the loops below index points without a bounds check, and a short
        // list would be read past its end.
        ASSERT_EQ(points.size(), 4u * static_cast<std::size_t>(D));
        std::size_t i = 0;
        for (int chart = 0; chart < 2; ++chart) {
            EXPECT_NE(s.page.find("id=\"" + charts[chart] + "\""), std::string::npos);
            for (int policy = 0; policy < 2; ++policy) {
                for (std::int32_t d = 1; d <= D; ++d, ++i) {
                    EXPECT_EQ(points[i].at("data-series"), policy == 0 ? "optimal" : "greedy");
                    EXPECT_EQ(points[i].at("data-vials"), std::to_string(d));
                    EXPECT_EQ(number(points[i].at("data-value")), tables[chart][policy]->at(T, d));
                }
            }
        }
    }
}

// With deliveries or a fridge's limit the tables hold the stocks 1..C, the
// first session's opening with its delivery: the charts by starting stock
// run over all of them, each point the first session's entry there.
TEST(HtmlReport, LineChartsRunOverEveryStockTheTablesHold) {
    struct Case {
        ModelParameters params;
        std::vector<std::int32_t> deliveries;
        std::optional<std::int32_t> storageLimit;
        std::int32_t C;
    };
    const Case cases[] = {
        {commandLine(6, 30.0, 2, 5, 8, 1), {3, 0}, std::nullopt, 11},  // 2 and 3 deliveries of 3
        {commandLine(6, 30.0, 2, 5, 8, 1), {0, 4}, 5, 5},
        {commandLine(4, 10.0, 3, 2, 5, 1), {}, 7, 7},  // no delivery, room for more than the stock
    };
    for (const Case& c : cases) {
        Scenario s{c.params, {}, {}};
        s.params.deliveries = c.deliveries;
        s.params.storageLimit = c.storageLimit;
        SCOPED_TRACE(describe(s.params) + " C=" + std::to_string(c.C));
        evaluate(s);
        const ResultTables& p = s.evaluation.results;
        const std::int32_t T = s.params.Nses;
        const Table2<double>* tables[2][2] = {{&p.expectedVaccinations, &p.greedyExpectedVaccinations},
                                              {&p.expectedOpen, &p.greedyExpectedOpen}};
        const std::vector<Attributes> points = findElements(s.page, "circle", "point");
        ASSERT_EQ(points.size(), 4u * static_cast<std::size_t>(c.C));
        std::size_t i = 0;
        for (int chart = 0; chart < 2; ++chart) {
            for (int policy = 0; policy < 2; ++policy) {
                for (std::int32_t d = 1; d <= c.C; ++d, ++i) {
                    EXPECT_EQ(points[i].at("data-vials"), std::to_string(d));
                    EXPECT_EQ(number(points[i].at("data-value")), tables[chart][policy]->at(T, d));
                }
            }
        }
        EXPECT_NE(s.page.find("horizon against the vials the first session opens with, its delivery included, up to "
                              "the fridge's " + std::to_string(c.C) + "</figcaption>"),
                  std::string::npos);
    }
}

// Every session and vial count is covered once, by a cell with its close
// threshold; sessions share a cell only when their rows are alike, and
// neighbouring bands of sessions differ. A long horizon whose rows settle
// takes few cells, and the map stays within its height.
TEST(HtmlReport, HeatMapCellsCoverEverySessionAndVialCountWithTheCloseThreshold) {
    std::vector<ModelParameters> cases(std::begin(scenarios), std::end(scenarios));
    cases.push_back(commandLine(100000, 150.0, 20, 10, 16, 2));
    for (const ModelParameters& params : cases) {
        SCOPED_TRACE(describe(params));
        const std::int32_t T = params.Nses;
        const std::int32_t D = params.IInv;
        ModelEvaluation evaluation;
        ASSERT_TRUE(evaluatePolicies(evaluation, params));
        const ResultTables& results = evaluation.results;
        // The map is rendered on its own rather than cut from a page, so the cells found below can
        // come from nothing else. The colour scale is made from the same tables as the cells.
        const std::string map = renderThresholdHeatMap(params, results, thresholdScale(params, results));
        // Gives the whole row of thresholds of a calendar session. The tables run the other way:
        // with T = 10, session 1 is row 10 and session 10 is row 1.
        const auto row = [&results, D, T](int session) {
            std::vector<std::int32_t> slots;
            for (std::int32_t d = 1; d <= D; ++d) {
                slots.push_back(results.optimalClose.at(T - session + 1, d));  // the first session is t = T
            }
            return slots;
        };
        std::set<std::pair<int, int>> covered;
        std::set<int> bandStarts;
        std::size_t cells = 0;
        for (const Attributes& cell : findElements(map, "rect", "cell")) {
            ++cells;
            const int first = std::stoi(cell.at("data-session-from"));
            const int last = std::stoi(cell.at("data-session-to"));
            bandStarts.insert(first);
            for (int session = first; session <= last; ++session) {
                // Comparing each session with the first of its band is enough to show that the
                // whole band is alike, since equality carries over from one to the next.
                EXPECT_EQ(row(session), row(first));
                for (int d = std::stoi(cell.at("data-vials-from")); d <= std::stoi(cell.at("data-vials-to")); ++d) {
                    // The insertion reports false when an earlier cell already covered the pair,
                    // which catches overlapping cells. Gaps are caught after the loop, where the
                    // number of pairs has to be T times D.
                    EXPECT_TRUE(covered.insert({session, d}).second);
                    EXPECT_EQ(std::stoi(cell.at("data-value")), results.optimalClose.at(T - session + 1, d));
                }
            }
        }
        EXPECT_EQ(covered.size(), static_cast<std::size_t>(T) * static_cast<std::size_t>(D));
        for (int start : bandStarts) {
            // The first band has no band above it to compare with. For the others, the session
            // just before the start belongs to the band above, so equal rows there would mean that
            // one band was split in two.
            if (start > 1) {
                EXPECT_NE(row(start), row(start - 1)) << "session " << start << " could join the band above";
            }
        }
        const std::string viewBox = findElements(map, "svg", "heat-map").at(0).at("viewBox");
        // The height is the last of the four numbers in a viewBox, hence the text after the last
        // space. The limit of 940 holds for the horizon of 100,000 sessions as well as for the
        // short ones, so the height may not grow with the number of sessions.
        EXPECT_LE(number(viewBox.substr(viewBox.rfind(' ') + 1)), 640.0 + 300.0);
        if (T == 100000) {  // one row per session took 480,000 cells here
            EXPECT_LT(cells, 5000u);
        }
    }
}

// The swatches are compared as a list, so order and repeats count as well as content: a legend
// that shows a slot twice, out of order or without a cell that uses it fails. The cells are then
// tied to the legend through their fill colours.
TEST(HtmlReport, HeatMapLegendShowsExactlyTheSlotsThatOccurInDistinctColours) {
    for (const ModelParameters& params : cardScenarios) {
        SCOPED_TRACE(describe(params));
        Scenario s{params, {}, {}};
        evaluate(s);
        const std::vector<int> occurring = occurringSlots(params, s.evaluation.results);
        std::vector<int> shown;
        std::map<std::string, std::string> colourOf;  // slot value -> swatch colour
        std::set<std::string> colours;
        for (const Attributes& swatch : findElements(s.page, "rect", "swatch")) {
            shown.push_back(std::stoi(swatch.at("data-value")));
            colourOf[swatch.at("data-value")] = swatch.at("fill");
            colours.insert(swatch.at("fill"));
        }
        EXPECT_EQ(shown, occurring);
        EXPECT_EQ(colours.size(), occurring.size());  // one colour per slot value, none shared
        for (const Attributes& cell : findElements(s.page, "rect", "cell")) {
            // A cell whose value has no swatch makes the lookup add an empty colour, which differs
            // from the fill the cell carries, so a slot missing from the legend shows up here too.
            EXPECT_EQ(cell.at("fill"), colourOf[cell.at("data-value")]);
        }
        // The opening slots are marked where a threshold at the opening occurs, the last slot where it occurs.
        const bool atOpening = !occurring.empty() && occurring.front() <= params.hhat;
        // With no opening slots (hhat = 0) a threshold of 0 still satisfies atOpening, but there
        // is nothing to mark, hence the second condition.
        EXPECT_EQ(s.page.find("class=\"opening-slots\"") != std::string::npos, atOpening && params.hhat >= 1);
        const bool atLast = std::find(occurring.begin(), occurring.end(), params.Timeslot) != occurring.end();
        // When a session consists of opening slots alone, as in the set with 5 of 5, the last slot
        // is itself an opening slot. The page then has to leave out the mark for the last slot
        // even though a threshold there occurs.
        EXPECT_EQ(s.page.find("class=\"last-slot\"") != std::string::npos, atLast && params.Timeslot > params.hhat);
    }
}

// Distance here is the sum of the differences in red, green and blue. From #102030 to #203040 each
// channel moves by 16, which gives 48 and passes the limit of 40; a step of 13 in each would give
// 39 and fail.
TEST(HtmlReport, NeighbouringSlotsOfTheExampleGetColoursThatDifferClearly) {
    Scenario s{commandLine(20, 150.0, 20, 10, 16, 2), {}, {}};
    evaluate(s);
    std::vector<std::array<int, 3>> colours;
    for (const Attributes& swatch : findElements(s.page, "rect", "swatch")) {
        const std::string hex = swatch.at("fill");
        // Seven characters are the hash sign and three pairs of hexadecimal digits. A short form
        // such as #abc would make the substr calls below read the wrong digits or throw.
        ASSERT_EQ(hex.size(), 7u);
        colours.push_back({std::stoi(hex.substr(1, 2), nullptr, 16), std::stoi(hex.substr(3, 2), nullptr, 16),
                           std::stoi(hex.substr(5, 2), nullptr, 16)});
    }
    // Without this the loop below could run over no pairs at all and the test would pass having
    // compared nothing.
    ASSERT_GE(colours.size(), 3u);
    for (std::size_t i = 1; i < colours.size(); ++i) {
        int distance = 0;
        for (int c = 0; c < 3; ++c) {
            distance += std::abs(colours[i][c] - colours[i - 1][c]);
        }
        EXPECT_GE(distance, 40) << "swatches " << i - 1 << " and " << i;
    }
}

// Every (session, vials) pair of the card exactly once, with the close threshold of that session and stock.
TEST(HtmlReport, WallCardHoldsTheThresholdOfEverySessionAndStock) {
    for (const ModelParameters& params : cardScenarios) {
        SCOPED_TRACE(describe(params));
        Scenario s{params, {}, {}};
        evaluate(s);
        const std::int32_t T = params.Nses;
        const std::int32_t D = params.IInv;
        // Up to 40 vials the card is a table with one cell per stock. Beyond that it lists runs of
        // stocks that share a threshold, written as spans, so the element to look for changes with
        // the layout.
        const bool grid = D <= 40;
        const std::vector<Attributes> cells = findElements(s.page, grid ? "td" : "span", "card-cell");
        const std::vector<std::string> texts = elementTexts(s.page, grid ? "td" : "span", "card-cell");
        // Attributes and texts come from two separate searches and are paired by position, which
        // works only when both lists have the same length.
        ASSERT_EQ(cells.size(), texts.size());
        EXPECT_NE(s.page.find(grid ? "data-layout=\"grid\"" : "data-layout=\"runs\""), std::string::npos);
        std::set<std::pair<int, int>> covered;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const Attributes& cell = cells[i];
            const int value = std::stoi(cell.at("data-value"));
            const int firstSession = std::stoi(cell.at("data-session-from"));
            const int lastSession = std::stoi(cell.at("data-session-to"));
            const int from = std::stoi(cell.at("data-vials-from"));
            const int to = std::stoi(cell.at("data-vials-to"));
            // Sessions share a row only past the card's one page.
            if (T <= 30) {
                // Up to 30 sessions each one keeps a row of its own even when neighbouring rows
                // are alike, unlike the heat map, where alike rows must merge.
                EXPECT_EQ(firstSession, lastSession);
            }
            if (grid) {
                EXPECT_EQ(from, to);
                EXPECT_EQ(texts[i], std::to_string(value));  // the slot written in
            } else {
                EXPECT_NE(texts[i].find("<b>" + std::to_string(value) + "</b>"), std::string::npos) << texts[i];
            }
            for (int session = firstSession; session <= lastSession; ++session) {
                for (int d = from; d <= to; ++d) {
                    // As with the heat map, a failed insertion means that two cells claim the same
                    // session and stock, and the count after the loop reveals pairs that no cell
                    // claims.
                    EXPECT_TRUE(covered.insert({session, d}).second) << session << ", " << d;
                    EXPECT_EQ(value, s.evaluation.results.optimalClose.at(T - session + 1, d))
                        << "session " << session << ", " << d << " vials";
                }
            }
        }
        EXPECT_EQ(covered.size(), static_cast<std::size_t>(T) * static_cast<std::size_t>(D));
    }
}

using Band = std::array<int, 7>;  // sessions from, to; vials from, to; smallest and largest slot; the card's slot

// The condensed card of a close threshold written by hand, one row of slots
// per session in calendar order (slots 0..4), cut into at most rows by
// columns bands, each cell's slot by `choice` with the rule c.
std::vector<std::vector<Band>> handCardBands(const std::vector<std::vector<int>>& slots, int rows, int columns,
                                             CardSlotChoice choice, int c) {
    const int T = static_cast<int>(slots.size());
    const int D = static_cast<int>(slots.front().size());
    ResultTables results;
    allocateResultTables(results, commandLine(T, 1.0, D, 2, 4, 0));
    for (int session = 1; session <= T; ++session) {
        for (int d = 1; d <= D; ++d) {
            results.optimalClose.at(T - session + 1, d) = slots[session - 1][d - 1];
        }
    }
    std::vector<std::vector<Band>> shown;
    for (const std::vector<ThresholdBand>& row : condensedCard(results, T, D, 4, choice, c, rows, columns)) {
        shown.emplace_back();
        for (const ThresholdBand& b : row) {
            shown.back().push_back(
                {b.sessionFrom, b.sessionTo, b.vialsFrom, b.vialsTo, b.slotMin, b.slotMax, b.lastSlot});
        }
    }
    return shown;
}

// A card of five sessions and five vial counts in three bands of sessions
// (1-2, 3, 4-5: their rows alike) by three bands of vial counts (1-2, 3-4,
// 5), each cell one slot: the optimal policy's where it is the same
// throughout the cell and the rule elsewhere, 4 (N) only where the optimal
// policy is 4 throughout, the optimal policy's only where it is below the
// rule, the rule everywhere, or the lower median of the cell's slots.
// Neighbouring rows, and columns, that give the same slots merge; every cell
// keeps the smallest and largest slot over its block.
TEST(HtmlReport, CondensedCardCellsGiveOneSlotEach) {
    const std::vector<std::vector<int>> slots{
        {1, 1, 2, 2, 3}, {1, 1, 2, 2, 3}, {1, 2, 2, 1, 3}, {4, 4, 4, 4, 4}, {4, 4, 4, 4, 4}};
    using Choice = CardSlotChoice;
    EXPECT_EQ(handCardBands(slots, 5, 3, Choice::plainElseRule, 3),
              (std::vector<std::vector<Band>>{
                  {{1, 2, 1, 2, 1, 1, 1}, {1, 2, 3, 4, 2, 2, 2}, {1, 2, 5, 5, 3, 3, 3}},
                  {{3, 3, 1, 2, 1, 2, 3}, {3, 3, 3, 4, 1, 2, 3}, {3, 3, 5, 5, 3, 3, 3}},
                  {{4, 5, 1, 2, 4, 4, 4}, {4, 5, 3, 4, 4, 4, 4}, {4, 5, 5, 5, 4, 4, 4}},
              }));
    EXPECT_EQ(handCardBands(slots, 5, 3, Choice::openElseRule, 2),
              (std::vector<std::vector<Band>>{{{1, 3, 1, 5, 1, 3, 2}}, {{4, 5, 1, 5, 4, 4, 4}}}));
    EXPECT_EQ(handCardBands(slots, 5, 3, Choice::stopElseRule, 2),
              (std::vector<std::vector<Band>>{
                  {{1, 2, 1, 2, 1, 1, 1}, {1, 2, 3, 5, 2, 3, 2}},
                  {{3, 5, 1, 2, 1, 4, 2}, {3, 5, 3, 5, 1, 4, 2}},
              }));
    EXPECT_EQ(handCardBands(slots, 5, 3, Choice::rule, 2), (std::vector<std::vector<Band>>{{{1, 5, 1, 5, 1, 4, 2}}}));
    // Session 3 with 1 or 2 vials has slots 1 and 2, with 3 or 4 vials 2 and 1: the lower median 1.
    EXPECT_EQ(handCardBands(slots, 5, 3, Choice::median, 0),
              (std::vector<std::vector<Band>>{
                  {{1, 2, 1, 2, 1, 1, 1}, {1, 2, 3, 4, 2, 2, 2}, {1, 2, 5, 5, 3, 3, 3}},
                  {{3, 3, 1, 2, 1, 2, 1}, {3, 3, 3, 4, 1, 2, 1}, {3, 3, 5, 5, 3, 3, 3}},
                  {{4, 5, 1, 2, 4, 4, 4}, {4, 5, 3, 4, 4, 4, 4}, {4, 5, 5, 5, 4, 4, 4}},
              }));
    // Sessions three by three and vial counts three by three: the rule in both cells of the first row, so
    // that the two columns merge.
    EXPECT_EQ(handCardBands(slots, 2, 2, Choice::plainElseRule, 3),
              (std::vector<std::vector<Band>>{{{1, 3, 1, 5, 1, 3, 3}}, {{4, 5, 1, 5, 4, 4, 4}}}));
}

// Bands cut where the slots change: a long stretch of alike rows is one
// band, leaving the other bands to the sessions where the rows change; alike
// columns of vial counts likewise share a band, and so every cell holds one
// slot of the optimal policy.
TEST(HtmlReport, CondensedCardBandsFollowWhereTheSlotsChange) {
    const std::vector<std::vector<int>> slots{{2, 2, 3, 4}, {2, 2, 3, 4}, {2, 2, 3, 4},
                                              {2, 2, 3, 4}, {1, 1, 2, 3}, {1, 1, 1, 2}};
    // Three bands of two sessions each would mix sessions 5 and 6; vial counts 1 and 2 are alike throughout.
    EXPECT_EQ(handCardBands(slots, 3, 3, CardSlotChoice::plainElseRule, 4),
              (std::vector<std::vector<Band>>{
                  {{1, 4, 1, 2, 2, 2, 2}, {1, 4, 3, 3, 3, 3, 3}, {1, 4, 4, 4, 4, 4, 4}},
                  {{5, 5, 1, 2, 1, 1, 1}, {5, 5, 3, 3, 2, 2, 2}, {5, 5, 4, 4, 3, 3, 3}},
                  {{6, 6, 1, 2, 1, 1, 1}, {6, 6, 3, 3, 1, 1, 1}, {6, 6, 4, 4, 2, 2, 2}},
              }));
}

// A row in words, from its most vials left down, a clause for each slot.
TEST(HtmlReport, ACondensedRowSaysItsSlotsFromTheMostVialsDown) {
    const auto words = [](const std::vector<std::array<int, 3>>& cells) {  // vials from, to; slot
        std::vector<ThresholdBand> row;
        for (const auto& [from, to, slot] : cells) {
            row.push_back({3, 4, from, to, slot, slot, slot});
        }
        std::vector<std::array<int, 2>> said;
        for (const CardRowWords::Slot& slot : cardRowWords(row).slots) {
            said.push_back({slot.vialsTo, slot.lastSlot});
        }
        return said;
    };
    using Said = std::vector<std::array<int, 2>>;
    EXPECT_EQ(words({{1, 10, 2}, {11, 20, 2}, {21, 30, 9}, {31, 40, 16}}), (Said{{40, 16}, {30, 9}, {20, 2}}));
    EXPECT_EQ(words({{1, 10, 16}, {11, 40, 16}}), (Said{{40, 16}}));
    EXPECT_EQ(words({{1, 5, 9}, {6, 40, 2}}), (Said{{40, 2}, {5, 9}}));
}

// A card that would not print on one page carries the condensed card for
// print, covering every session and stock once with one slot a cell, and
// the range of the optimal policy's slots over it; one that fits prints
// whole and has none. Without the rules the cells give the lower median.
TEST(HtmlReport, CondensedCardForPrintCoversEverySessionAndStockOnce) {
    for (const ModelParameters& params : cardScenarios) {
        SCOPED_TRACE(describe(params));
        Scenario s{params, {}, {}};
        evaluate(s);
        const std::int32_t T = params.Nses;
        const std::int32_t D = params.IInv;
        const std::vector<Attributes> bands = findElements(s.page, "td", "card-band");
        const std::vector<std::string> texts = elementTexts(s.page, "td", "card-band");
        const bool condensed = D > 40 || bands.size() > 0;
        EXPECT_EQ(s.page.find("data-layout=\"condensed\"") != std::string::npos, condensed);
        if (D > 40) {
            EXPECT_FALSE(bands.empty());
        }
        if (T <= 30 && D <= 40) {
            EXPECT_TRUE(bands.empty());  // one row per session and one column per stock fit the page
        }
        if (!condensed) {
            continue;
        }
        std::set<std::string> rows;
        std::set<std::pair<int, int>> covered;
        for (std::size_t i = 0; i < bands.size(); ++i) {
            const Attributes& band = bands[i];
            rows.insert(band.at("data-session-from"));
            std::vector<int> inside;
            for (int session = std::stoi(band.at("data-session-from")); session <= std::stoi(band.at("data-session-to"));
                 ++session) {
                for (int d = std::stoi(band.at("data-vials-from")); d <= std::stoi(band.at("data-vials-to")); ++d) {
                    EXPECT_TRUE(covered.insert({session, d}).second) << session << ", " << d;
                    inside.push_back(s.evaluation.results.optimalClose.at(T - session + 1, d));
                }
            }
            std::sort(inside.begin(), inside.end());
            EXPECT_EQ(std::stoi(band.at("data-optimal-min")), inside.front());
            EXPECT_EQ(std::stoi(band.at("data-optimal-max")), inside.back());
            EXPECT_EQ(std::stoi(band.at("data-value")), inside[(inside.size() - 1) / 2]);
            EXPECT_EQ(texts[i], band.at("data-value"));  // one slot written in each cell
        }
        EXPECT_EQ(covered.size(), static_cast<std::size_t>(T) * static_cast<std::size_t>(D));
        EXPECT_LE(rows.size(), static_cast<std::size_t>(cardPrintRows));
        EXPECT_LE(bands.size() / rows.size(), static_cast<std::size_t>(cardPrintColumns));
        // In print the condensed card replaces the full one, with a note saying so.
        const std::size_t print = s.page.find("@media print");
        EXPECT_NE(s.page.find("section.card.condensed .card-frame { display: none; }", print), std::string::npos);
        EXPECT_NE(s.page.find("Condensed to fit one printed page"), std::string::npos);
    }
}

// The paper size and the page break are separate rules. The break is looked for from the start of
// the print rules onwards, because a match before that point would say nothing about printing.
TEST(HtmlReport, WallCardStartsItsOwnA4PageInPrint) {
    Scenario s{commandLine(20, 150.0, 20, 10, 16, 2), {}, {}};
    evaluate(s);
    EXPECT_NE(s.page.find("@page { size: A4;"), std::string::npos);
    const std::size_t print = s.page.find("@media print");
    ASSERT_NE(print, std::string::npos);
    EXPECT_NE(s.page.find("section.card { break-before: page;", print), std::string::npos);
    // The card follows the heat map and is the page's last section.
    EXPECT_LT(s.page.find("id=\"close-threshold\""), s.page.find("id=\"threshold-card\""));
}

TEST(HtmlReport, CoincidingLinesAreDrawnApartAndSaidInTheText) {
    Scenario s{commandLine(20, 150.0, 20, 10, 16, 2), {}, {}};
    evaluate(s);
    const ResultTables& p = s.evaluation.results;
    // In the example every stock is opened in full by both policies, to well within a line's width.
    for (std::int32_t d = 1; d <= 20; ++d) {
        // This and the next assertion test the model and not the page. They establish that the
        // example really has lines that coincide in one chart and part in the other, so if the
        // tables ever change, the test stops here instead of blaming the drawing.
        ASSERT_NEAR(p.expectedOpen.at(20, d), p.greedyExpectedOpen.at(20, d), 0.05) << d;
    }
    // Vaccinations part by about 7 at the full stock, so their lines coincide at a few small stocks at most.
    ASSERT_GT(p.expectedVaccinations.at(20, 20) - p.greedyExpectedVaccinations.at(20, 20), 5.0);
    // A chart without a note reads as 0 from this map. That is acceptable for vaccinations, where
    // fewer than 5 points may coincide, but fails for opened vials, where the note has to report
    // all 20.
    std::map<std::string, int> coinciding;
    for (const Attributes& note : findElements(s.page, "p", "coincide")) {
        coinciding[note.at("data-chart")] = std::stoi(note.at("data-coinciding"));
    }
    EXPECT_EQ(coinciding["vials-opened-by-stock"], 20);
    EXPECT_LT(coinciding["vaccinations-by-stock"], 5);
    EXPECT_NE(s.page.find("The two lines coincide at every starting stock"), std::string::npos);
    // In each chart the optimal line is wider and drawn first, the greedy one dashed and drawn over it.
    const std::vector<Attributes> lines = findElements(s.page, "polyline");
    ASSERT_EQ(lines.size(), 4u);
    for (std::size_t chart = 0; chart < 2; ++chart) {
        const Attributes& under = lines[2 * chart];
        const Attributes& over = lines[2 * chart + 1];
        // With more than twice the width, the line underneath shows on both sides of the one
        // above, and its colour also shows through the gaps between the dashes, so both can be
        // seen where the values are equal.
        EXPECT_GT(number(under.at("stroke-width")), 2.0 * number(over.at("stroke-width")));
        EXPECT_EQ(under.count("stroke-dasharray"), 0u);
        EXPECT_EQ(over.count("stroke-dasharray"), 1u);
    }
}

TEST(HtmlReport, CoincidingPointsAreThoseWithinALineWidthAsDrawn) {
    // The vertical axis runs 0..100 over 280 units: 2 units are about 0.71.
    struct Case {
        std::vector<double> optimal;
        std::vector<double> greedy;
        std::vector<std::size_t> coinciding;
    };
    // The expected positions count from 1. In the second case 10 and 10.5 lie 1.4 units apart and
    // coincide, whereas 50 and 48 lie 5.6 apart and do not. In the third, 100 and 99.6 are 1.12
    // apart, so the last point counts although the first two are far off.
    const Case cases[] = {
        {{10, 50, 100}, {10, 50, 100}, {1, 2, 3}},
        {{10, 50, 100}, {10.5, 48, 90}, {1}},
        {{10, 50, 100}, {20, 60, 99.6}, {3}},
        {{10, 50, 100}, {0, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        LineChart chart{"c", "c", "x", "y", 2, {{"optimal", "O", "#000", false, 6.0, true, c.optimal},
                                                 {"greedy", "G", "#111", true, 2.5, false, c.greedy}}};
        EXPECT_EQ(coincidingPoints(chart), c.coinciding);
    }
}

TEST(HtmlReport, WholeTicksStepRoundlyAndKeepTheFirstLabelApart) {
    struct Case {
        long long first, last;
        int count;
        std::vector<long long> ticks;
    };
    // The count is a guide to the step and not a strict limit: 1 to 100 with a count of 10 gives
    // 11 ticks, because the first value is kept beside the round ones. It is kept when the next
    // tick is far enough away, as 1 is from 5, and dropped when it would crowd it, as 1 would 2 in
    // steps of 2. A range of a single value gives a single tick.
    const Case cases[] = {
        {1, 20, 10, {2, 4, 6, 8, 10, 12, 14, 16, 18, 20}},  // not 1, 2, 4: the first two labels would touch
        {1, 9, 10, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {1, 40, 10, {1, 5, 10, 15, 20, 25, 30, 35, 40}},
        {1, 100, 10, {1, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
        {0, 16, 12, {0, 2, 4, 6, 8, 10, 12, 14, 16}},
        {3, 3, 10, {3}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wholeTicks(c.first, c.last, c.count), c.ticks) << c.first << ".." << c.last;
    }
}

TEST(HtmlReport, HeatMapLabelsEveryColumnAndRowOfTheExample) {
    Scenario s{commandLine(20, 150.0, 20, 10, 16, 2), {}, {}};
    evaluate(s);
    // The line charts come earlier in the page and may have axes of the same class, so the search
    // for the axis begins at the heat map's id. The text up to the group's end then holds the
    // labels of this axis and its title.
    const std::size_t start = s.page.find("<g class=\"axis x-axis\">", s.page.find("id=\"close-threshold\""));
    const std::size_t end = s.page.find("</g>", start);
    std::vector<int> labels;
    for (const std::string& text : elementTexts(s.page.substr(start, end - start), "text", "")) {
        labels.push_back(std::atoi(text.c_str()));
    }
    labels.pop_back();  // the axis title
    std::vector<int> every(20);
    std::iota(every.begin(), every.end(), 1);
    // With 20 vials each column has to be labelled, in order. This is denser than wholeTicks gives
    // for the same range with a count of 10, where the odd numbers are left out.
    EXPECT_EQ(labels, every);
}

TEST(HtmlReport, OneNameForTheStockAndTheTieRuleSaid) {
    for (const ModelParameters& params : cardScenarios) {
        SCOPED_TRACE(describe(params));
        Scenario s{params, {}, {}};
        evaluate(s);
        // The card and the heat map read the vials left in stock when a late patient finds no dose.
        for (const char* other : {"unopened", "start of the session", "when the session started", "still optimal"}) {
            EXPECT_EQ(s.page.find(other), std::string::npos) << other;
        }
        EXPECT_NE(s.page.find("Vials left in stock"), std::string::npos);
        EXPECT_NE(s.page.find("at least as good as closing (a tie counts; the optimal policy closes on a tie)"),
                  std::string::npos);
    }
}

// The expected figures are worked out again from the first session at full stock. As an example,
// 12 vials of 10 doses and 90 vaccinations give 120 doses opened, 30 wasted, a wastage rate of
// 0.25 and 7.5 vaccinations per vial. Two things are checked for each cell: the exact value in its
// attribute and the rounded figure the reader sees.
TEST(HtmlReport, SummaryFiguresComeFromTheTablesAndShowRounded) {
    for (const ModelParameters& params : scenarios) {
        SCOPED_TRACE(describe(params));
        Scenario s{params, {}, {}};
        evaluate(s);
        const std::int32_t T = params.Nses;
        const std::int32_t D = params.IInv;
        const double V = params.VSize;
        const ResultTables& p = s.evaluation.results;
        const double vaccinations[2] = {p.expectedVaccinations.at(T, D), p.greedyExpectedVaccinations.at(T, D)};
        const double vials[2] = {p.expectedOpen.at(T, D), p.greedyExpectedOpen.at(T, D)};
        std::map<std::string, double> expected;
        const char* policies[2] = {"optimal", "greedy"};
        for (int k = 0; k < 2; ++k) {
            const std::string policy = policies[k];
            expected["vaccinations/" + policy] = vaccinations[k];
            expected["vials_opened/" + policy] = vials[k];
            expected["doses_opened/" + policy] = V * vials[k];
            expected["doses_wasted/" + policy] = V * vials[k] - vaccinations[k];
            // The hidden values are compared exactly, so the order of operations matters: an equal
            // formula written differently may differ in the last bit. The divisions also need at
            // least some vials opened, which is why the empty cases have a test of their own.
            expected["wastage_rate/" + policy] = (V * vials[k] - vaccinations[k]) / (V * vials[k]);
            expected["vaccinations_per_vial/" + policy] = vaccinations[k] / vials[k];
        }

        const std::size_t start = s.page.find("<table class=\"summary\"");
        const std::string table = s.page.substr(start, s.page.find("</table>", start) - start);
        const std::vector<Attributes> cells = findElements(table, "td");
        const std::vector<std::string> texts = elementTexts(table, "td", "");
        // Six measures in three columns: optimal, greedy and their difference.
        ASSERT_EQ(cells.size(), 18u);
        ASSERT_EQ(texts.size(), 18u);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const std::string metric = cells[i].at("data-metric");
            const std::string policy = cells[i].at("data-policy");
            SCOPED_TRACE(metric + "/" + policy);
            const double value = number(cells[i].at("data-value"));
            // The difference is taken between the unrounded figures, so the column may look off by
            // one in the last digit when compared with the two rounded numbers beside it.
            const double want = policy == "difference"
                                    ? expected[metric + "/optimal"] - expected[metric + "/greedy"]
                                    : expected[metric + "/" + policy];
            EXPECT_EQ(value, want);
            const bool percent = metric == "wastage_rate";
            const double shown = shownNumber(texts[i]);
            // The tolerance is half of the last digit shown. Rates are written as percentages with
            // one decimal, hence 0.05 after multiplying by 100; the other figures have two
            // decimals, hence 0.005.
            EXPECT_NEAR(shown, percent ? want * 100.0 : want, percent ? 0.05 : 0.005) << texts[i];
        }
    }
}

TEST(HtmlReport, PageStandsAloneAndNamesTheParameters) {
    Scenario s{commandLine(10, 100.0, 12, 10, 20, 2), {}, {}};
    evaluate(s);
    // Each of these would make the page load or run something from outside itself, so their
    // absence shows that the file can be opened alone and offline.
    for (const char* outside : {"<script", "<link", "<img", "<iframe", "@import", "url(", "src=", "https:"}) {
        EXPECT_EQ(s.page.find(outside), std::string::npos) << outside;
    }
    // The only address is the SVG namespace name, which is never fetched.
    std::size_t at = 0;
    while ((at = s.page.find("http:", at)) != std::string::npos) {
        // The 26 characters are the full length of the namespace name. Stepping one character on
        // afterwards is what lets the search reach the next occurrence; without it the loop would
        // find the same one for ever.
        EXPECT_EQ(s.page.compare(at, 26, "http://www.w3.org/2000/svg"), 0);
        ++at;
    }
    EXPECT_EQ(findElements(s.page, "svg", "chart").size(), 3u);
    // The figure of 120 doses appears in no parameter: it is the 12 vials times the 10 doses in
    // each, worked out by the page.
    for (const char* words : {"10 sessions", "100 over the whole horizon", "12 vials", "10 doses each", "120 doses",
                              "20 timeslots", "first 2 slots"}) {
        EXPECT_NE(s.page.find(words), std::string::npos) << words;
    }
}

// Three ways to end up with no vial opened: no sessions, no stock, and no expected patients. In
// each of them wastage and vaccinations per vial would divide by zero. The last set still has
// sessions and stock, so it keeps its heat map cells and is exempt from the check for "nothing to
// draw".
TEST(HtmlReport, EmptyHorizonOrStockGivesAPageWithoutBrokenNumbers) {
    for (const ModelParameters& params :
         {commandLine(0, 0.0, 5, 10, 4, 1), commandLine(4, 6.0, 0, 10, 4, 1), commandLine(3, 0.0, 4, 10, 4, 0)}) {
        SCOPED_TRACE(describe(params));
        Scenario s{params, {}, {}};
        evaluate(s);
        // The search is for bare letters and not whole words, so ordinary prose on the page must
        // also avoid them: "information" would be reported as a broken number.
        for (const char* broken : {"nan", "inf", "n/a"}) {
            EXPECT_EQ(s.page.find(broken), std::string::npos) << broken;
        }
        EXPECT_NE(s.page.find("no vial opened"), std::string::npos);
        EXPECT_EQ(findElements(s.page, "svg", "chart").size(), 3u);
        if (params.Nses == 0 || params.IInv == 0) {
            EXPECT_NE(s.page.find("nothing to draw"), std::string::npos);
            EXPECT_TRUE(findElements(s.page, "rect", "cell").empty());
        }
    }
}


// The page as the report program makes it: with the rules and the simulated horizons.
struct AnalysedScenario {
    ModelParameters params;
    ModelEvaluation evaluation;
    ReportAnalysis analysis;
    std::string page;
};

// The steps depend on each other: the analysis reads the evaluation, and the page is written from
// both. The thread count goes to the analysis alone, which lets a test vary it while the
// evaluation stays the same. The page is finished text, so it does not depend on the analysis
// staying at the address passed here.
AnalysedScenario analysed(const ModelParameters& params, int threads = 1) {
    AnalysedScenario s{params, evaluated(params, 1, true), {}, {}};
    s.analysis = analyseForReport(params, s.evaluation, threads);
    s.page = renderReport(params, modelOptionsSet(params), s.evaluation.results, &s.analysis);
    return s;
}

// The README's example, a session without later slots, no opening slots, and a small clinic.
const ModelParameters analysedScenarios[] = {
    commandLine(20, 150.0, 20, 10, 16, 2), commandLine(4, 6.5, 3, 2, 5, 5), commandLine(6, 30.0, 25, 5, 8, 0),
    commandLine(3, 5.0, 4, 3, 4, 1),
};

// On a phone a table too wide for the screen scrolls in a frame of its own,
// which the keyboard reaches and a screen reader names, rather than having
// its words broken inside; in print the charts and the simulated spread are
// left out so that the answer and the rules fit one page, and the body's
// class print-card prints the wall card alone.
TEST(HtmlReport, TablesScrollInNamedFramesAndPrintKeepsTheAnswerAndRules) {
    const AnalysedScenario s = analysed(analysedScenarios[0]);
    const std::string& page = s.page;
    const std::string frame = "<div class=\"table-frame\" tabindex=\"0\" role=\"region\" aria-label=\"";
    std::size_t tables = 0;
    // Every table of the report shares the class summary, so this walks through all of them and
    // not just the first summary; the count of 5 after the loop shows that none has lost its
    // class.
    for (std::size_t at = page.find("<table class=\"summary\""); at != std::string::npos;
         at = page.find("<table class=\"summary\"", at + 1)) {
        ++tables;
        const std::size_t opened = page.rfind(frame, at);
        ASSERT_NE(opened, std::string::npos);
        // Only the frame's own label lies between the frame and its table.
        EXPECT_EQ(page.find('<', opened + 1), at) << page.substr(opened, at - opened);
        const std::size_t closed = page.find("</table>", at);
        // The frame has to close directly after the table. The 15 characters are the 8 of the
        // closing table tag, a line break and the 6 of the closing div.
        EXPECT_EQ(page.compare(closed, 15, "</table>\n</div>"), 0);
    }
    EXPECT_EQ(tables, 5u);
    const std::size_t phone = page.find("@media (max-width: 640px)");
    ASSERT_NE(phone, std::string::npos);
    // These are the stylesheet values that allow a line to break in the middle of a word. The
    // whole page is searched, so they must not occur in its prose either.
    EXPECT_EQ(page.find("anywhere"), std::string::npos);
    EXPECT_EQ(page.find("break-all"), std::string::npos);
    const std::size_t print = page.find("@media print");
    ASSERT_NE(print, std::string::npos);
    EXPECT_NE(page.find(".screen-only { display: none; }", print), std::string::npos);
    EXPECT_NE(page.find("body.print-card main > :not(#threshold-card) { display: none; }", print), std::string::npos);
    // Every chart is in a part left out of print; the answer, the rules and
    // the planners' figures are not.
    for (std::size_t at = page.find("<svg"); at < page.find("id=\"threshold-card\""); at = page.find("<svg", at + 1)) {
        EXPECT_NE(page.rfind("screen-only", at), std::string::npos) << page.substr(at, 80);
    }
    // The parts left out: the two charts by stock, the heat map, the rules'
    // charts and their figures, and the spread.
    std::vector<std::string> marked;
    // The closing quotation mark is part of the search, so this finds class attributes that end in
    // the mark and skips the rule of the same name in the stylesheet.
    for (std::size_t at = page.find("screen-only\""); at != std::string::npos; at = page.find("screen-only\"", at + 1)) {
        const std::size_t tag = page.rfind('<', at);
        marked.push_back(page.substr(tag, page.find('>', tag) + 1 - tag));
    }
    // Whole opening tags in page order: adding, removing or moving a part that is left out of
    // print changes this list. The horizons and the seed are taken from the analysis, so their
    // values are free to change.
    EXPECT_EQ(marked, (std::vector<std::string>{"<div class=\"pair screen-only\">",
                                                "<section class=\"single screen-only\">",
                                                "<div class=\"pair screen-only\">",
                                                "<details class=\"single screen-only\">",
                                                "<section id=\"spread\" class=\"screen-only\" data-horizons=\"" +
                                                    std::to_string(s.analysis.horizons) + "\" data-seed=\"" +
                                                    std::to_string(s.analysis.seed) + "\">"}));
    for (const char* id : {"id=\"summary\"", "id=\"rules-table\"", "id=\"planner-table\"", "id=\"best-last-slot\""}) {
        const std::size_t at = page.find(id);
        ASSERT_NE(at, std::string::npos) << id;
        const std::size_t section = page.rfind("<section", at);
        // Looks for the mark between the start of the enclosing section and the element itself. A
        // mark further on is allowed, since a section may be printed and still hold a later part
        // that is not.
        const std::size_t mark = page.find("screen-only", section);
        EXPECT_TRUE(mark == std::string::npos || mark > at) << id;
    }
}


// The cells of the elements whose attributes include all of `match`.
std::vector<Attributes> cellsWith(const std::string& page, const Attributes& match) {
    // The result keeps the order in which the cells were found, and callers rely on it when they
    // pick cells by position. An empty match would select every td of the page.
    std::vector<Attributes> found;
    for (const Attributes& cell : findElements(page, "td")) {
        bool all = true;
        for (const auto& [name, value] : match) {
            const auto at = cell.find(name);
            all = all && at != cell.end() && at->second == value;
        }
        if (all) {
            found.push_back(cell);
        }
    }
    return found;
}

TEST(HtmlReport, RulesTableRowsAreTheFiguresOfEveryRule) {
    for (const ModelParameters& params : analysedScenarios) {
        SCOPED_TRACE(describe(params));
        const AnalysedScenario s = analysed(params);
        EXPECT_NE(s.page.find("<h2>Rules a clinic can follow</h2>"), std::string::npos);
        // Compared afresh from the same evaluation, and the policies straight from the tables.
        const RuleComparison rules = compareClinicRules(params, s.evaluation);
        const std::int32_t T = params.Nses;
        const std::int32_t D = params.IInv;
        const double V = params.VSize;
        // The attributes that pick out one row of the table, with the two figures from which
        // wasted doses and the wastage rate follow.
        struct Row {
            Attributes match;
            double vaccinations;
            double vialsOpened;
        };
        std::vector<Row> rows{
            {{{"data-rule", "optimal"}}, s.evaluation.results.expectedVaccinations.at(T, D),
             s.evaluation.results.expectedOpen.at(T, D)},
            {{{"data-rule", "greedy"}}, s.evaluation.results.greedyExpectedVaccinations.at(T, D),
             s.evaluation.results.greedyExpectedOpen.at(T, D)},
            {{{"data-rule", "last-slot"}, {"data-slot", std::to_string(rules.bestLastSlot)}},
             rules.best.vaccinations, rules.best.vialsOpened},
        };
        ASSERT_EQ(rules.minimumUse.size(), 5u);
        // In the order of rules.minimumUse and spelled as the page writes them, because they are
        // matched as text: "0.50" would find no cell.
        const char* fractions[] = {"0", "0.25", "0.5", "0.75", "1"};
        for (std::size_t k = 0; k < 5; ++k) {
            rows.push_back({{{"data-rule", "min-use"}, {"data-fraction", fractions[k]}},
                            rules.minimumUse[k].summary.vaccinations, rules.minimumUse[k].summary.vialsOpened});
        }
        for (const Row& row : rows) {
            // The attributes are sorted by name, so a row for minimum use is reported as "0.25
            // min-use", with the fraction first. A row with a single attribute names it twice.
            SCOPED_TRACE(row.match.begin()->second + " " + row.match.rbegin()->second);
            const double wasted = V * row.vialsOpened - row.vaccinations;
            const std::map<std::string, double> want{{"vaccinations", row.vaccinations},
                                                     {"vials_opened", row.vialsOpened},
                                                     {"doses_wasted", wasted}};
            const std::vector<Attributes> cells = cellsWith(s.page, row.match);
            // Four measures for each rule. The table of all last slots uses a rule name of its
            // own, so its cells do not add to the count when the best slot is looked up.
            ASSERT_EQ(cells.size(), 4u);
            for (const Attributes& cell : cells) {
                const std::string metric = cell.at("data-metric");
                if (metric == "wastage_rate") {
                    // A rule that opens no vial wastes nothing, and the page has to show 0 for it
                    // where the division would give a number that equals nothing, not even itself.
                    const double rate = row.vialsOpened > 0.0 ? wasted / (V * row.vialsOpened) : 0.0;
                    EXPECT_EQ(number(cell.at("data-value")), rate);
                } else {
                    EXPECT_EQ(number(cell.at("data-value")), want.at(metric)) << metric;
                }
            }
        }
        // The best c and its gap to the optimal policy, said in words with the summary's rounding.
        const std::size_t at = s.page.find("id=\"best-last-slot\"");
        ASSERT_NE(at, std::string::npos);
        EXPECT_NE(s.page.find("data-slot=\"" + std::to_string(rules.bestLastSlot) + "\"", at), std::string::npos);
        const double gap = s.evaluation.results.expectedVaccinations.at(T, D) - rules.best.vaccinations;
        EXPECT_NE(s.page.find("c = " + std::to_string(rules.bestLastSlot) + "</b>: it vaccinates " +
                                  groupedFixed(gap, 2) + " patients fewer"),
                  std::string::npos);
        // Every c from M to N in the table of the charts' figures.
        for (std::int32_t c = params.hhat; c <= params.Timeslot; ++c) {
            // The list starts at the first permitted slot, not at slot 0. With 2 opening slots and
            // 16 timeslots it has 15 entries: c = 2 is entry 0 and c = 16 is entry 14. When the
            // two numbers are equal there is a single entry.
            const RuleOutcome& outcome = rules.lastSlot[static_cast<std::size_t>(c - params.hhat)];
            const std::vector<Attributes> cells =
                cellsWith(s.page, {{"data-rule", "every-last-slot"}, {"data-slot", std::to_string(c)}});
            // The three cells stand in the order vaccinations, vials opened, doses wasted, and the
            // checks below go by that position.
            ASSERT_EQ(cells.size(), 3u) << c;
            EXPECT_EQ(number(cells[0].at("data-value")), outcome.summary.vaccinations);
            EXPECT_EQ(number(cells[1].at("data-value")), outcome.summary.vialsOpened);
            EXPECT_EQ(number(cells[2].at("data-value")), outcome.summary.dosesWasted);
        }
    }
}

// The card condensed for print, as the report program makes it: a rule of
// its own, read back from the page's cells and evaluated, whose figures the
// rules' table and the card give; the best of the cards tried, so at least
// the rule's vaccinations; each row's words true of its cells; and the
// clinic's rule written on the card.
TEST(HtmlReport, ThePrintedCardIsARuleEvaluatedAndSaidInWords) {
    // Stock short of the demand (the card beats the rule by a little, taking the optimal policy's slot where
    // it is the same throughout a cell, or only where it opens for any late patient), plenty of it, and
    // opened vials kept.
    ModelParameters kept = commandLine(36, 360.0, 44, 8, 16, 2);
    kept.keepOpen = 1;
    for (const ModelParameters& params : {commandLine(30, 300.0, 42, 8, 20, 2), commandLine(20, 300.0, 42, 6, 20, 2),
                                          commandLine(8, 60.0, 55, 5, 10, 2), kept}) {
        SCOPED_TRACE(describe(params));
        const AnalysedScenario s = analysed(params);
        const std::int32_t N = params.Timeslot;
        ASSERT_TRUE(s.analysis.printedCard.has_value());
        // The card from its cells: the rows by their sessions, each with bands of its own (printed from the most
        // vials left down), the bands of vial counts of the rule every row's band ends together.
        BandedLastSlotRule card;
        std::vector<std::vector<Attributes>> rows;
        for (const Attributes& cell : findElements(s.page, "td", "card-band")) {
            if (rows.empty() || rows.back().front().at("data-session-from") != cell.at("data-session-from")) {
                rows.emplace_back();
                card.sessionsTo.push_back(std::stoi(cell.at("data-session-to")));
            }
            rows.back().insert(rows.back().begin(), cell);
            card.vialsTo.push_back(std::stoi(cell.at("data-vials-to")));
        }
        std::sort(card.vialsTo.begin(), card.vialsTo.end());
        card.vialsTo.erase(std::unique(card.vialsTo.begin(), card.vialsTo.end()), card.vialsTo.end());
        ASSERT_EQ(card.vialsTo.back(), params.IInv);
        for (const std::vector<Attributes>& row : rows) {
            EXPECT_EQ(row.front().at("data-vials-from"), "1");
            EXPECT_EQ(std::stoi(row.back().at("data-vials-to")), params.IInv);
            for (const std::int32_t to : card.vialsTo) {
                std::size_t band = 0;
                while (std::stoi(row[band].at("data-vials-to")) < to) {
                    ++band;
                }
                card.lastSlot.push_back(std::stoi(row[band].at("data-value")));
            }
        }
        RuleWorkspace workspace;
        allocateRuleWorkspace(workspace, params, bandedRuleChoiceRows(params), 1);
        std::vector<Table2<double>> everywhere;
        const RuleExpectations start =
            evaluateBandedLastSlotRulesEverywhere({card}, params, s.evaluation.kernels,
                                                  s.evaluation.workspace.rearranged, workspace, &everywhere)
                .front();
        const PolicySummary printed = summarisePolicy(start.value, start.opened, params);
        const std::vector<Attributes> figures = cellsWith(s.page, {{"data-rule", "printed-card"}});
        ASSERT_EQ(figures.size(), 4u);
        EXPECT_EQ(number(figures[0].at("data-value")), printed.vaccinations);
        EXPECT_EQ(number(figures[1].at("data-value")), printed.vialsOpened);
        EXPECT_EQ(number(figures[2].at("data-value")), printed.dosesWasted);
        for (const Attributes& mark : findElements(s.page, "span")) {
            if (mark.count("data-policy") != 0 && mark.at("data-policy") == "printed-card") {
                EXPECT_EQ(number(mark.at("data-value")),
                          mark.at("data-metric") == "vaccinations" ? printed.vaccinations : printed.dosesWasted);
            }
        }
        // The loss in words: the worst over every session and stock, from the card's values there against the
        // optimal policy's, and from the planned start; the cells marked exactly those with a state beyond
        // the bound.
        const std::int32_t T = params.Nses;
        double worst = 0.0;
        std::int64_t beyond = 0;
        for (std::int32_t t = 1; t <= T; ++t) {
            for (std::int32_t d = 1; d <= params.IInv; ++d) {
                const double optimal = s.evaluation.results.expectedVaccinations.at(t, d);
                const double lost = optimal - everywhere[0].at(t, d);
                worst = std::max(worst, lost);
                beyond += lost > std::max(0.02 * optimal, 1.0) ? 1 : 0;
            }
        }
        const auto field = [&s](const std::string& name) {
            const std::string mark = "data-field=\"" + name + "\" data-value=\"";
            const std::size_t at = s.page.find(mark);
            EXPECT_NE(at, std::string::npos) << name;
            const std::size_t from = at == std::string::npos ? 0 : at + mark.size();
            return number(s.page.substr(from, s.page.find('"', from) - from));
        };
        EXPECT_EQ(field("card_worst_loss"), worst);
        EXPECT_EQ(field("card_start_loss"),
                  std::max(0.0, s.evaluation.results.expectedVaccinations.at(T, params.IInv) - start.value));
        EXPECT_NE(s.page.find("data-beyond=\"" + std::to_string(beyond) + "\""), std::string::npos) << beyond;
        for (const std::vector<Attributes>& row : rows) {
            for (const Attributes& cell : row) {
                bool any = false;
                for (std::int32_t session = std::stoi(cell.at("data-session-from"));
                     session <= std::stoi(cell.at("data-session-to")); ++session) {
                    for (std::int32_t d = std::stoi(cell.at("data-vials-from"));
                         d <= std::stoi(cell.at("data-vials-to")); ++d) {
                        const double optimal = s.evaluation.results.expectedVaccinations.at(T - session + 1, d);
                        any = any || optimal - everywhere[0].at(T - session + 1, d) > std::max(0.02 * optimal, 1.0);
                    }
                }
                EXPECT_EQ(cell.count("data-beyond-bound") != 0, any);
            }
        }
        // Never more lost from the start than by the first of the simple cards (within its printed hundredth).
        const PrintedCard first =
            printedCardCandidates(params, s.evaluation.results, s.analysis.rules.bestLastSlot).front();
        const BandedLastSlotRule tried = cardRule(first.rows);
        RuleWorkspace triedWorkspace;
        allocateRuleWorkspace(triedWorkspace, params, bandedRuleChoiceRows(params), 1);
        const double firstValue = evaluateBandedLastSlotRule(tried, params, s.evaluation.kernels,
                                                             s.evaluation.workspace.rearranged, triedWorkspace)
                                      .value;
        EXPECT_GE(printed.vaccinations, std::min(firstValue, s.evaluation.results.expectedVaccinations.at(T, params.IInv)) - 0.005);
        EXPECT_LE(printed.vaccinations, s.evaluation.results.expectedVaccinations.at(params.Nses, params.IInv));
        // Each row's words: clause by clause, from the most vials left down, the slot of its cells.
        const std::vector<Attributes> lines = findElements(s.page, "li");
        const std::vector<Attributes> clauses = findElements(s.page, "span", "card-clause");
        ASSERT_EQ(lines.size(), rows.size());
        std::size_t clause = 0;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            EXPECT_EQ(lines[r].at("data-session-from"), rows[r].front().at("data-session-from"));
            EXPECT_EQ(lines[r].at("data-session-to"), rows[r].front().at("data-session-to"));
            std::size_t said = 0;
            for (auto cell = rows[r].rbegin(); cell != rows[r].rend(); ++cell) {
                if (said == 0 || clauses[clause + said - 1].at("data-value") != cell->at("data-value")) {
                    ASSERT_LT(clause + said, clauses.size());
                    EXPECT_EQ(clauses[clause + said].at("data-value"), cell->at("data-value"));
                    EXPECT_EQ(clauses[clause + said].at("data-vials-to"), cell->at("data-vials-to"));
                    ++said;
                }
            }
            EXPECT_LE(said, static_cast<std::size_t>(cardDesignSlots));
            clause += said;
        }
        EXPECT_EQ(clause, clauses.size());
        // The words as the card's own: a row that opens for any late patient with more than X vials left.
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const Attributes& most = rows[r].back();
            if (std::stoi(most.at("data-value")) == N && std::stoi(rows[r].front().at("data-value")) != N) {
                std::int32_t x = 0;
                for (const Attributes& cell : rows[r]) {
                    if (std::stoi(cell.at("data-value")) != N) {
                        x = std::stoi(cell.at("data-vials-to"));
                    }
                }
                EXPECT_NE(s.page.find("with more than " + std::to_string(x) + " vials left, open a new vial for any "
                                      "late patient</span>; <span class=\"card-clause\" data-vials-to=\"" +
                                      std::to_string(x)),
                          std::string::npos) << x;
            }
        }
        // The headline: above the largest stock at which some session closes early, every cell opens.
        const std::int32_t above = cardOpenAbove(s.evaluation.results, T, params.IInv, N);
        for (const std::vector<Attributes>& row : rows) {
            for (const Attributes& cell : row) {
                if (std::stoi(cell.at("data-vials-to")) > above) {
                    EXPECT_EQ(std::stoi(cell.at("data-value")), N);
                }
            }
        }
        EXPECT_NE(s.page.find("data-field=\"card_rule\" data-open-above=\"" + std::to_string(above) + "\""),
                  std::string::npos);
    }
}

TEST(HtmlReport, LastSlotChartsCarryEveryRuleAndTheOptimalReference) {
    for (const ModelParameters& params : analysedScenarios) {
        SCOPED_TRACE(describe(params));
        const AnalysedScenario s = analysed(params);
        const RuleComparison& rules = s.analysis.rules;
        const double optimalVaccinations = s.evaluation.results.expectedVaccinations.at(params.Nses, params.IInv);
        const double optimalWasted = params.VSize * s.evaluation.results.expectedOpen.at(params.Nses, params.IInv) -
                                     optimalVaccinations;
        const struct {
            const char* id;
            bool vaccinations;
            double reference;
        } charts[] = {{"vaccinations-by-last-slot", true, optimalVaccinations},
                      {"doses-wasted-by-last-slot", false, optimalWasted}};
        for (const auto& chart : charts) {
            SCOPED_TRACE(chart.id);
            const std::size_t start = s.page.find("id=\"" + std::string(chart.id) + "\"");
            ASSERT_NE(start, std::string::npos);
            // Cut at the end of this chart, so that the points and titles of the next one are not
            // counted with it.
            const std::string svg = s.page.substr(start, s.page.find("</svg>", start) - start);
            const std::vector<Attributes> points = findElements(svg, "circle", "point");
            const std::vector<std::string> titles = elementTexts(svg, "title", "");
            // One point for each permitted last slot, twice over: first the rule's own series,
            // then the optimal policy as a level line. With 2 opening slots and 16 timeslots that
            // makes 30 points, and point 17 is the reference at slot 2 + 17 % 15 = 4.
            const std::size_t count = static_cast<std::size_t>(params.Timeslot - params.hhat + 1);
            ASSERT_EQ(points.size(), 2 * count);
            ASSERT_EQ(titles.size(), 2 * count);
            for (std::size_t i = 0; i < points.size(); ++i) {
                const bool rule = i < count;
                const std::int32_t c = params.hhat + static_cast<std::int32_t>(i % count);
                const PolicySummary& summary = rules.lastSlot[i % count].summary;
                // The optimal policy does not depend on c, so its value is the same at every slot,
                // while the rule's value follows c.
                const double want =
                    rule ? (chart.vaccinations ? summary.vaccinations : summary.dosesWasted) : chart.reference;
                EXPECT_EQ(points[i].at("data-series"), rule ? "last-slot" : "optimal");
                EXPECT_EQ(points[i].at("data-slot"), std::to_string(c));
                EXPECT_EQ(number(points[i].at("data-value")), want);
                // The text equivalent: the slot and the value with the summary's rounding.
                EXPECT_NE(titles[i].find(", " + std::to_string(c) + " slot: " + groupedFixed(want, 2)),
                          std::string::npos)
                    << titles[i];
            }
        }
    }
}

// Nearest-rank percentile of values sorted ascending.
std::int64_t nearestRank(const std::vector<std::int64_t>& sorted, int percent) {
    // Adding 99 before the division rounds up in whole numbers. Of 2000 values, 5 percent gives
    // place 100, which is index 99, and 95 percent gives place 1900, index 1899. The lower bound
    // of 1 keeps 0 percent at the first value. The list must not be empty.
    const std::size_t place = (sorted.size() * static_cast<std::size_t>(percent) + 99) / 100;
    return sorted[std::max<std::size_t>(place, 1) - 1];
}

TEST(HtmlReport, SpreadOfOutcomesIsThatOfTheSimulatedHorizons) {
    for (const ModelParameters& params : analysedScenarios) {
        SCOPED_TRACE(describe(params));
        const AnalysedScenario s = analysed(params);
        EXPECT_NE(s.page.find("<h2>The spread of outcomes</h2>"), std::string::npos);
        EXPECT_NE(s.page.find("2,000 horizons (seed 1)"), std::string::npos);
        EXPECT_NE(s.page.find("<b>simulated</b>"), std::string::npos);
        EXPECT_NE(s.page.find("data-horizons=\"2000\" data-seed=\"1\""), std::string::npos);

        // The best last slot is read from the analysis, so the rule simulated again here is the
        // one the page picked out.
        SimulatedPolicy best{SimulatedPolicy::Kind::rule, {}};
        best.rule.kind = ClinicRule::Kind::lastOpeningSlot;
        best.rule.lastSlot = s.analysis.rules.bestLastSlot;
        const std::pair<const char*, SimulatedPolicy> policies[] = {
            {"optimal", {SimulatedPolicy::Kind::optimal, {}}}, {"greedy", {SimulatedPolicy::Kind::greedy, {}}},
            {"last-slot", best}};
        for (const auto& [key, policy] : policies) {
            std::vector<HorizonOutcome> outcomes(2000);
            // The horizons are played again here, apart from the analysis. The figures can match
            // exactly only if the number of horizons and the seed are those the page states, 2000
            // and 1; changing either there means changing it here.
            playHorizons(params, s.evaluation.profile, &s.evaluation.workspace.decisions, policy, 1, outcomes, 1);
            for (const char* quantity : {"vaccinations", "doses_wasted"}) {
                SCOPED_TRACE(std::string(key) + " " + quantity);
                std::vector<std::int64_t> values;
                double sum = 0.0;
                for (const HorizonOutcome& o : outcomes) {
                    // Comparing through string_view compares the text. Comparing the two pointers
                    // directly would depend on where the compiler puts equal literals.
                    values.push_back(std::string_view(quantity) == "vaccinations" ? o.vaccinations
                                                                                  : o.dosesWasted(params.VSize));
                    // The outcomes are whole numbers, and sums of this size are exact in a double.
                    // The mean therefore does not depend on the order of adding, which allows it
                    // to be compared exactly below.
                    sum += static_cast<double>(values.back());
                }
                std::sort(values.begin(), values.end());
                const std::map<std::string, double> want{
                    {"p5", static_cast<double>(nearestRank(values, 5))},
                    {"p50", static_cast<double>(nearestRank(values, 50))},
                    {"p95", static_cast<double>(nearestRank(values, 95))},
                    {"mean", sum / 2000.0}};
                const Attributes match{{"data-series", key}, {"data-quantity", quantity}};
                const std::vector<Attributes> cells = cellsWith(s.page, match);
                ASSERT_EQ(cells.size(), 4u);
                for (const Attributes& cell : cells) {
                    const std::string statistic = cell.at("data-statistic");
                    EXPECT_EQ(number(cell.at("data-value")), want.at(statistic)) << statistic;
                }
                // The chart's marks carry the same figures.
                const std::string chartId =
                    std::string_view(quantity) == "vaccinations" ? "vaccinations-spread" : "doses-wasted-spread";
                const std::size_t start = s.page.find("id=\"" + chartId + "\"");
                ASSERT_NE(start, std::string::npos);
                const std::string svg = s.page.substr(start, s.page.find("</svg>", start) - start);
                std::map<std::string, Attributes> marks;
                for (const char* tag : {"rect", "line", "path"}) {
                    for (const Attributes& mark : findElements(svg, tag)) {
                        // Axes and grid lines are drawn with the same kinds of element but carry
                        // no series, so they are passed over, as are the marks of the other
                        // policies.
                        if (mark.count("data-series") != 0 && mark.at("data-series") == key) {
                            marks[mark.at("data-statistic")] = mark;
                        }
                    }
                }
                // One mark each for the median, the mean and the range from p5 to p95. The last
                // holds two figures in a single element, hence its separate low and high
                // attributes.
                ASSERT_EQ(marks.size(), 3u);
                EXPECT_EQ(number(marks["p50"].at("data-value")), want.at("p50"));
                EXPECT_EQ(number(marks["mean"].at("data-value")), want.at("mean"));
                EXPECT_EQ(number(marks["p5-p95"].at("data-low")), want.at("p5"));
                EXPECT_EQ(number(marks["p5-p95"].at("data-high")), want.at("p95"));
            }
        }
    }
}

// Two things are shown: dividing the simulation among threads does not change a digit, and a
// second run with the same settings repeats the first, so nothing such as the time of day may
// enter the page.
TEST(HtmlReport, PageWithRulesAndSpreadIsTheSameBytesWhateverTheThreads) {
    for (const ModelParameters& params : {analysedScenarios[0], analysedScenarios[2]}) {
        SCOPED_TRACE(describe(params));
        const AnalysedScenario once = analysed(params, 1);
        const AnalysedScenario twice = analysed(params, 2);
        // Compared inside EXPECT_TRUE so that a failure does not print both pages in full.
        EXPECT_TRUE(once.page == twice.page);
        EXPECT_TRUE(once.page == analysed(params, 1).page);
        for (const char* broken : {"nan", "inf"}) {
            EXPECT_EQ(once.page.find(broken), std::string::npos) << broken;
        }
    }
}

// Adds the rules and the simulation to the empty cases, where the best last slot is chosen among
// rules that open nothing. The section on the spread has to be present even so, rather than
// dropped for lack of data.
TEST(HtmlReport, RulesAndSpreadOfAnEmptyHorizonOrStockShowNoBrokenNumbers) {
    for (const ModelParameters& params : {commandLine(0, 0.0, 5, 10, 4, 1), commandLine(4, 6.0, 0, 10, 4, 1)}) {
        SCOPED_TRACE(describe(params));
        const AnalysedScenario s = analysed(params);
        for (const char* broken : {"nan", "inf", "n/a"}) {
            EXPECT_EQ(s.page.find(broken), std::string::npos) << broken;
        }
        EXPECT_NE(s.page.find("<h2>The spread of outcomes</h2>"), std::string::npos);
    }
}
}  // namespace
}  // namespace vialpolicy
