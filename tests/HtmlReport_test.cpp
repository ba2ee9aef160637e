// The report page in process: every number it carries against the policy
// tables it was made from.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

#include "results/HtmlReport.h"
#include "run/ModelEvaluation.h"
#include "support/MarkupElements.h"
#include "support/ModelRuns.h"

namespace vialpolicy {
namespace {

using testing::commandLine;
using testing::describe;

using testing::Attributes;
using testing::elementTexts;
using testing::findElements;

double number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// The visible figure back as a number: grouping commas and a trailing unit dropped.
double shownNumber(std::string text) {
    std::string digits;
    for (char c : text) {
        if (c != ',') {
            digits += c;
        }
    }
    return number(digits);
}

struct Scenario {
    ModelParameters params;
    ModelEvaluation evaluation;
    std::string page;
};

void evaluate(Scenario& s) {
    ASSERT_TRUE(evaluatePolicies(s.evaluation, s.params));
    s.page = renderReport(s.params, s.evaluation.results);
}

const ModelParameters scenarios[] = {
    commandLine(10, 100.0, 12, 10, 20, 2), commandLine(3, 5.0, 4, 3, 4, 1), commandLine(1, 2.0, 1, 1, 3, 0),
    commandLine(4, 6.5, 3, 2, 5, 5),       commandLine(6, 30.0, 25, 5, 8, 0),
};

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
        const Table2<double>* tables[2][2] = {{&p.expectedVaccinations, &p.greedyExpectedVaccinations},
                                              {&p.expectedOpen, &p.greedyExpectedOpen}};
        const std::vector<Attributes> points = findElements(s.page, "circle", "point");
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

TEST(HtmlReport, HeatMapCellsCoverEverySessionAndVialCountWithTheCloseThreshold) {
    for (const ModelParameters& params : scenarios) {
        SCOPED_TRACE(describe(params));
        Scenario s{params, {}, {}};
        evaluate(s);
        std::set<std::pair<int, int>> covered;
        for (const Attributes& cell : findElements(s.page, "rect", "cell")) {
            const int session = std::stoi(cell.at("data-session"));
            const int t = std::stoi(cell.at("data-sessions-to-go"));
            EXPECT_EQ(t, params.Nses - session + 1);  // calendar order: the first session is t = T
            for (int d = std::stoi(cell.at("data-vials-from")); d <= std::stoi(cell.at("data-vials-to")); ++d) {
                EXPECT_TRUE(covered.insert({session, d}).second);
                EXPECT_EQ(std::stoi(cell.at("data-value")), s.evaluation.results.optimalClose.at(t, d));
            }
        }
        EXPECT_EQ(covered.size(), static_cast<std::size_t>(params.Nses) * static_cast<std::size_t>(params.IInv));
        // The legend has a swatch for every slot 0..N and marks the opening slots when there are any.
        EXPECT_EQ(findElements(s.page, "rect", "swatch").size(), static_cast<std::size_t>(params.Timeslot) + 1);
        EXPECT_EQ(s.page.find("class=\"opening-slots\"") != std::string::npos, params.hhat >= 1);
    }
}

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
            expected["wastage_rate/" + policy] = (V * vials[k] - vaccinations[k]) / (V * vials[k]);
            expected["vaccinations_per_vial/" + policy] = vaccinations[k] / vials[k];
        }

        const std::vector<Attributes> cells = findElements(s.page, "td");
        const std::vector<std::string> texts = elementTexts(s.page, "td", "");
        ASSERT_EQ(cells.size(), 18u);
        ASSERT_EQ(texts.size(), 18u);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const std::string metric = cells[i].at("data-metric");
            const std::string policy = cells[i].at("data-policy");
            SCOPED_TRACE(metric + "/" + policy);
            const double value = number(cells[i].at("data-value"));
            const double want = policy == "difference"
                                    ? expected[metric + "/optimal"] - expected[metric + "/greedy"]
                                    : expected[metric + "/" + policy];
            EXPECT_EQ(value, want);
            const bool percent = metric == "wastage_rate";
            const double shown = shownNumber(texts[i]);
            EXPECT_NEAR(shown, percent ? want * 100.0 : want, percent ? 0.05 : 0.005) << texts[i];
        }
    }
}

TEST(HtmlReport, PageStandsAloneAndNamesTheParameters) {
    Scenario s{commandLine(10, 100.0, 12, 10, 20, 2), {}, {}};
    evaluate(s);
    for (const char* outside : {"<script", "<link", "<img", "<iframe", "@import", "url(", "src=", "https:"}) {
        EXPECT_EQ(s.page.find(outside), std::string::npos) << outside;
    }
    // The only address is the SVG namespace name, which is never fetched.
    std::size_t at = 0;
    while ((at = s.page.find("http:", at)) != std::string::npos) {
        EXPECT_EQ(s.page.compare(at, 26, "http://www.w3.org/2000/svg"), 0);
        ++at;
    }
    EXPECT_EQ(findElements(s.page, "svg", "chart").size(), 3u);
    for (const char* words : {"10 sessions", "100 over the whole horizon", "12 vials", "10 doses each", "120 doses",
                              "20 timeslots", "first 2 slots"}) {
        EXPECT_NE(s.page.find(words), std::string::npos) << words;
    }
}

TEST(HtmlReport, EmptyHorizonOrStockGivesAPageWithoutBrokenNumbers) {
    for (const ModelParameters& params :
         {commandLine(0, 0.0, 5, 10, 4, 1), commandLine(4, 6.0, 0, 10, 4, 1), commandLine(3, 0.0, 4, 10, 4, 0)}) {
        SCOPED_TRACE(describe(params));
        Scenario s{params, {}, {}};
        evaluate(s);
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

}  // namespace
}  // namespace vialpolicy
