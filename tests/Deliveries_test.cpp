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
#include <cstdio>
#include <functional>
#include <optional>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "policy/ClinicRuleLists.h"
#include "policy/BandedLastSlotRule.h"
#include "policy/ClinicSimulation.h"
#include "policy/RuleComparison.h"
#include "policy/ClinicRules.h"
#include "policy/RuleEvaluation.h"
#include "policy/StartSummary.h"
#include "policy/VialStock.h"
#include "io/NumberText.h"
#include "results/DeliverySection.h"
#include "results/ResultFiles.h"
#include "results/SimulationSummary.h"
#include "run/DeliveryQuestions.h"
#include "run/ReportAnalysis.h"
#include "run/ParameterDescription.h"
#include "run/ArgumentAcceptance.h"
#include "run/CommandLine.h"
#include "support/EnumeratedClinic.h"
#include "support/ModelRuns.h"
#include "support/RandomClinics.h"
#include "support/RunProgram.h"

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
        for (const int workers : {1, 3, 8}) {
            const ModelEvaluation program = testing::evaluated(params, workers);
            EXPECT_TRUE(testing::sameResults(program.results, ref.results)) << "workers=" << workers;
        }
    }
}

// The calculator's command line for the clinic: the seven arguments, then
// every option off its default, as the report lists them.
std::vector<std::string> commandWords(const ModelParameters& params) {
    std::vector<std::string> words = {std::to_string(params.Nses),     roundTripText(params.TDem),
                                      std::to_string(params.IInv),     std::to_string(params.VSize),
                                      std::to_string(params.Timeslot), std::to_string(params.hhat),
                                      "./"};
    for (const std::string& set : modelOptionsSet(params)) {
        const std::size_t space = set.find(' ');
        words.push_back(set.substr(0, space));
        words.push_back(set.substr(space + 1));
    }
    return words;
}

// The five files of the reference's tables, each row from the storage limit
// down to one vial.
std::vector<std::string> referenceFiles(const ModelParameters& params) {
    const ReferenceEvaluation reference = testing::evaluatedByReference(params);
    testing::ScratchFolder folder;
    std::vector<std::string> faults;
    EXPECT_TRUE(writeResultFiles(folder.path.string() + "/", params.Nses, vialStockOf(params).vialsLast,
                                 reference.results, &faults));
    std::vector<std::string> contents;
    for (const std::string& name : testing::resultFileNames()) {
        contents.push_back(testing::readFile(folder.path / name));
    }
    return contents;
}

// The calculator run as a user runs it, --deliveries and --storage-limit
// among its options, writes the reference's files byte for byte.
TEST(DeliveriesDifferential, TheCalculatorWritesTheReferenceFiles) {
    std::mt19937_64 random(20270110);
    for (int i = 0; i < 12; ++i) {
        const ModelParameters params = drawStockClinic(random, i);
        SCOPED_TRACE(describeStock(params));
        testing::ScratchFolder folder;
        const testing::ProgramRun run = testing::runVialpolicy(commandWords(params), folder.path);
        ASSERT_EQ(run.status, 0) << run.errors;
        std::vector<std::string> written;
        for (const std::string& name : testing::resultFileNames()) {
            written.push_back(testing::readFile(folder.path / name));
        }
        EXPECT_EQ(written, referenceFiles(params));
    }
    // A first row whose fields run from C = 6 down: the answer, 3 + 2 vials, is its second field.
    testing::ScratchFolder folder;
    const testing::ProgramRun run = testing::runVialpolicy(
        {"3", "20", "3", "5", "10", "2", "./", "--deliveries", "2,0,4", "--storage-limit", "6"}, folder.path);
    ASSERT_EQ(run.status, 0) << run.errors;
    const std::string first = testing::lines(testing::readFile(folder.path / "ExpectedVaccinations.CSV")).front();
    EXPECT_EQ(std::count(first.begin(), first.end(), ','), 6);
}

// Refused with status 2 and a line in the user's words; nothing written.
TEST(DeliveriesDifferential, RefusalsInTheUsersWords) {
    struct Case {
        std::vector<std::string> options;
        std::string line;
    };
    const Case cases[] = {
        {{"--deliveries", "0,-4"},
         "vialpolicy: --deliveries takes a whole number of vials, 0 or more, for each session, separated by commas; "
         "read: 0,-4"},
        {{"--deliveries", "2.5"},
         "vialpolicy: --deliveries takes a whole number of vials, 0 or more, for each session, separated by commas; "
         "read: 2.5"},
        {{"--deliveries", "four"},
         "vialpolicy: --deliveries takes a whole number of vials, 0 or more, for each session, separated by commas; "
         "read: four"},
        {{"--deliveries", "1,2,3,4,5"},
         "vialpolicy: --deliveries (vials delivered before each session) has 5 numbers; accepted: at most one "
         "number per session, 4"},
        {{"--storage-limit", "5"},
         "vialpolicy: --storage-limit (most unopened vials the fridge holds) 5; accepted: the vials in stock, 6, "
         "or more"},
        {{"--storage-limit", "-1"}, "vialpolicy: --storage-limit takes a whole number of vials, 0 or more; read: -1"},
    };
    // Vials that come only later still need kernels in range: 1,100 opening
    // slots are refused as with a stock at the start.
    {
        testing::ScratchFolder folder;
        const testing::ProgramRun run =
            testing::runVialpolicy({"1", "0", "0", "10", "1100", "1100", "./", "--deliveries", "1"}, folder.path);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(testing::lines(run.errors).front(),
                  testing::lines(testing::runVialpolicy({"1", "0", "1", "10", "1100", "1100", "./"}, folder.path).errors)
                      .front());
        EXPECT_EQ(testing::entriesIn(folder.path), 0u);
    }
    // Two billion sessions with a delivery are refused for their tables'
    // memory, counted without making anything of the horizon's length.
    {
        testing::ScratchFolder folder;
        const testing::ProgramRun run =
            testing::runVialpolicy({"2000000000", "0", "0", "1", "1", "0", "./", "--deliveries", "1"}, folder.path);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(testing::lines(run.errors).front().rfind("vialpolicy: not enough memory: ", 0), 0u) << run.errors;
        EXPECT_EQ(testing::entriesIn(folder.path), 0u);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::string> words = {"4", "20", "6", "5", "10", "2", "./"};
        words.insert(words.end(), c.options.begin(), c.options.end());
        testing::ScratchFolder folder;
        const testing::ProgramRun run = testing::runVialpolicy(words, folder.path);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(testing::lines(run.errors).front(), c.line);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(testing::entriesIn(folder.path), 0u);
    }
}

// The report says what the clinic starts with and what it receives, and
// its figures are the first session's opening with its delivery.
TEST(DeliveriesDifferential, TheReportStartsFromTheFirstDelivery) {
    testing::ScratchFolder folder;
    const testing::ProgramRun run = testing::runProgram(
        VIALPOLICY_REPORT_EXECUTABLE, {"8", "60", "0", "10", "16", "2", "./", "--deliveries", "3,0", "--storage-limit", "5"},
        folder.path);
    ASSERT_EQ(run.status, 0) << run.errors;
    const std::string page = testing::readFile(folder.path / "Report.html");
    EXPECT_NE(page.find("<dt>Deliveries</dt><dd data-parameter=\"deliveries\">2 numbers (3,0), the vials that arrive "
                        "just before each session opens, first session first, repeated over the horizon; the fridge "
                        "holds at most 5 unopened vials</dd>"),
              std::string::npos);
    EXPECT_NE(page.find("starting the first session with its 3 vials (0 in stock and the delivery before it, up to "
                        "the fridge's 5) and nobody waiting."),
              std::string::npos);
    ModelParameters params = testing::commandLine(8, 60, 0, 10, 16, 2);
    params.deliveries = {3, 0};
    params.storageLimit = 5;
    const ModelEvaluation e = testing::evaluated(params);
    char expected[32];
    std::snprintf(expected, sizeof expected, "%.2f", e.results.expectedVaccinations.at(8, 3));
    EXPECT_NE(page.find(std::string(">") + expected + "<"), std::string::npos) << expected;
    // The section "Deliveries" with the planner's two questions, its answers those evaluated in process.
    const DeliveryAnswers answers = answerSupplyQuestions(params, 1);
    ASSERT_TRUE(answers.size.optimal.has_value());
    EXPECT_NE(page.find("<b id=\"delivery-size-optimal\">optimal policy, " + std::to_string(*answers.size.optimal) +
                        " vials</b>"),
              std::string::npos);
    EXPECT_NE(page.find("<table class=\"summary\" id=\"delivery-interval-table\">"), std::string::npos);
    EXPECT_EQ(answers.intervals.size(), 2u);  // 8 sessions: every month of 4 sessions and every two months
}

// The report's stock at each session's opening: the report's horizons of
// each policy played again in process give its means and stock-outs, the
// optimal policy's columns first (the two policies differ in this clinic).
TEST(DeliveriesDifferential, TheReportShowsTheStockAtEachOpening) {
    testing::ScratchFolder folder;
    const testing::ProgramRun run = testing::runProgram(
        VIALPOLICY_REPORT_EXECUTABLE, {"12", "60", "2", "5", "10", "2", "./", "--deliveries", "0,0,4", "--storage-limit", "6"},
        folder.path);
    ASSERT_EQ(run.status, 0) << run.errors;
    const std::string page = testing::readFile(folder.path / "Report.html");
    ModelParameters params = testing::commandLine(12, 60, 2, 5, 10, 2);
    params.deliveries = {0, 0, 4};
    params.storageLimit = 6;
    const ModelEvaluation kept = testing::evaluated(params, 1, true);
    std::uint64_t stockOutsAtSecond[2] = {0, 0};
    for (const SimulatedPolicy::Kind kind : {SimulatedPolicy::Kind::optimal, SimulatedPolicy::Kind::greedy}) {
        std::vector<HorizonOutcome> outcomes(static_cast<std::size_t>(reportHorizons));
        std::vector<std::uint64_t> stockOuts;
        std::vector<OpeningStockSums> stock;
        playHorizons(params, kept.profile, &kept.workspace.decisions, SimulatedPolicy{kind, {}}, reportSeed, outcomes,
                     2, {}, {}, &stockOuts, &stock);
        stockOutsAtSecond[kind == SimulatedPolicy::Kind::greedy ? 1 : 0] = stockOuts[2];
        for (std::size_t session = 1; session <= 12; ++session) {
            const std::size_t row = page.find("<tr data-session=\"" + std::to_string(session) + "\">");
            ASSERT_NE(row, std::string::npos);
            const std::size_t end = page.find("</tr>", row);
            const std::string cells = page.substr(row, end - row);
            // The optimal policy's columns come first, then those of always opening.
            const bool second = kind == SimulatedPolicy::Kind::greedy;
            const auto attribute = [&cells, second](const std::string& name) {
                std::size_t at = cells.find(name + "=\"");
                if (second) {
                    at = cells.find(name + "=\"", at + 1);
                }
                at += name.size() + 2;
                return cells.substr(at, cells.find('"', at) - at);
            };
            EXPECT_EQ(attribute("data-value"), roundTripText(openingStockSpread(stock[session]).mean)) << cells;
            EXPECT_EQ(attribute("data-stock-outs"), std::to_string(stockOuts[session])) << cells;
        }
    }
    EXPECT_NE(page.find("<tr data-session=\"12\">"), std::string::npos);
    EXPECT_EQ(page.find("<tr data-session=\"13\">"), std::string::npos);
    EXPECT_NE(page.find("<tr data-session=\"1\"><th scope=\"row\">1</th><td>0</td><td data-value=\"2\">2.00</td>"
                        "<td>0.00</td><td data-stock-outs=\"0\">0.0%</td>"),
              std::string::npos);
    // Always opening runs out before the second session in some horizons, the optimal policy never.
    EXPECT_EQ(stockOutsAtSecond[0], 0u);
    EXPECT_GT(stockOutsAtSecond[1], 100u);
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

// The simulated clinic plays the deliveries and the storage limit: its
// means over many horizons lie within a few standard errors of the
// expectations of the tiny clinic played over every pattern, for the
// optimal and the greedy policy, from the vials before the first delivery.
TEST(DeliveriesSimulation, MeansAgreeWithTheEnumeratedClinic) {
    struct Case {
        ModelParameters params;
        std::vector<std::int32_t> deliveries;
        std::int32_t C;
    };
    const Case cases[] = {
        {testing::commandLine(3, 9.0, 1, 3, 4, 1), {0, 2}, 2},  // the fridge holds 2: the second delivery is cut
        {testing::commandLine(3, 7.0, 0, 2, 4, 0), {1}, 5},     // no vial before the first delivery
        {testing::commandLine(2, 6.0, 1, 4, 5, 2), {0, 1}, 3},
    };
    for (const Case& c : cases) {
        ModelParameters params = c.params;
        params.deliveries = c.deliveries;
        params.storageLimit = c.C;
        params.keepOpen = params.Nses == 2 ? 1 : 0;
        SCOPED_TRACE(describeStock(params));
        const TinyClinic clinic = testing::tinyClinic(params);
        const int start = vialStockOf(params).startVials;
        ClinicTree tree = testing::optimalTree(clinic);
        const TreeValue optimal = testing::valueAtOpening(tree, clinic.T, start, 0, 0, 0);
        const testing::ClinicExpectation greedy =
            testing::sumOverPatterns(clinic, [](int, int) { return true; }, clinic.T, start);
        const ModelEvaluation e = testing::evaluated(params, 1, true);
        const auto expectMeans = [&](const SimulatedPolicy& policy, std::uint64_t seed, double vaccinations,
                                     double opened, bool withVials) {
            std::vector<HorizonOutcome> outcomes(40000);
            playHorizons(params, e.profile, &e.workspace.decisions, policy, seed, outcomes, 2);
            std::vector<std::int64_t> given;
            std::vector<std::int64_t> vials;
            for (const HorizonOutcome& o : outcomes) {
                given.push_back(o.vaccinations);
                vials.push_back(o.vialsOpened);
            }
            const QuantitySpread v = spreadOf(given);
            const QuantitySpread o = spreadOf(vials);
            EXPECT_NEAR(v.mean, vaccinations, std::max(4.0 * v.standardError, 1e-9));
            if (withVials) {
                EXPECT_NEAR(o.mean, opened, std::max(4.0 * o.standardError, 1e-9));
            }
        };
        expectMeans(SimulatedPolicy{}, 31, optimal.vaccinations, optimal.opened, !optimal.nearTie);
        expectMeans({SimulatedPolicy::Kind::greedy, {}}, 32, greedy.vaccinations, greedy.opened, true);
    }
}

// The search for the best last opening slot finds, under deliveries, the
// slot and the figures of evaluating every c, bit for bit; and a wall card
// whose cells all hold c is the rule c.
TEST(DeliveriesRules, TheSearchAndTheCardAgreeWithEveryRule) {
    std::mt19937_64 random(20270111);
    for (int i = 0; i < 24; ++i) {
        ModelParameters params;
        for (;;) {
            const auto pick = [&random](std::int32_t low, std::int32_t high) {
                return std::uniform_int_distribution<std::int32_t>(low, high)(random);
            };
            const std::int32_t T = pick(2, 6);
            const std::int32_t N = pick(10, 30);
            params = testing::commandLine(T, 0.0, pick(0, 4), pick(2, 10), N, pick(0, 3));
            params.TDem = std::uniform_real_distribution<double>(0.1, 0.8)(random) * T * N;
            params.keepOpen = i % 3 == 2 ? 1 : 0;
            drawDeliveries(random, i, params, 3);
            if (!findArgumentFault(params)) {
                break;
            }
        }
        SCOPED_TRACE(describeStock(params));
        const ModelEvaluation e = testing::evaluated(params);
        const RuleComparison every = compareClinicRules(params, e);
        const RuleComparison search = compareLastSlotRules(params, e);
        EXPECT_EQ(search.bestLastSlot, every.bestLastSlot);
        EXPECT_EQ(bits(search.best.vaccinations), bits(every.best.vaccinations));
        EXPECT_EQ(bits(search.best.vialsOpened), bits(every.best.vialsOpened));

        RuleWorkspace workspace;
        allocateRuleWorkspace(workspace, params, static_cast<std::int32_t>(e.kernels.kernelSets.size()));
        const std::int32_t c = every.bestLastSlot;
        const RuleExpectations rule =
            evaluateClinicRule(ClinicRule{ClinicRule::Kind::lastOpeningSlot, c, 0.0}, params, e.kernels,
                               e.workspace.rearranged, workspace);
        BandedLastSlotRule card;
        card.sessionsTo = {1, params.Nses};
        card.vialsTo = {1, vialStockOf(params).vialsLast};
        card.lastSlot = {c, c, c, c};
        RuleWorkspace cells;  // a row of choices for each cell
        allocateRuleWorkspace(cells, params, static_cast<std::int32_t>(card.lastSlot.size()), 1);
        const RuleExpectations banded =
            evaluateBandedLastSlotRule(card, params, e.kernels, e.workspace.rearranged, cells);
        EXPECT_EQ(bits(banded.value), bits(rule.value));
        EXPECT_EQ(bits(banded.opened), bits(rule.opened));
    }
}

// The stock-outs of each session: a clinic full at every slot uses one vial
// a session, so with one vial and one delivered before the second session
// only the third opens without a vial, in every horizon; the counts are the
// same whatever the number of threads, and the summary gives the shares.
TEST(DeliveriesSimulation, StockOutsOfEachSession) {
    ModelParameters params = testing::commandLine(3, 6.0, 1, 2, 2, 2);  // every slot holds a patient
    params.deliveries = {0, 1};
    const ModelEvaluation e = testing::evaluated(params, 1, true);
    std::vector<std::uint64_t> counts[2];
    for (const int threads : {1, 3}) {
        std::vector<HorizonOutcome> outcomes(1000);
        std::vector<std::uint64_t>& stockOuts = counts[threads == 1 ? 0 : 1];
        playHorizons(params, e.profile, &e.workspace.decisions, {SimulatedPolicy::Kind::greedy, {}}, 7, outcomes,
                     threads, {}, {}, &stockOuts);
        EXPECT_EQ(stockOuts, (std::vector<std::uint64_t>{0, 0, 0, 1000}));
    }
    EXPECT_EQ(stockOutShares(counts[0], 1000),
              "\nsessions opened with no vial in stock (a stock-out), share of the horizons:\n"
              "session    share\n      1   0.0000\n      2   0.0000\n      3   1.0000\n");
    // Half the slots filled: the counts are those of the horizons themselves.
    params.TDem = 3.0;
    params.deliveries = {0, 0, 1};
    const ModelEvaluation half = testing::evaluated(params, 1, true);
    std::vector<HorizonOutcome> outcomes(4000);
    std::vector<std::uint64_t> stockOuts;
    playHorizons(params, half.profile, &half.workspace.decisions, {SimulatedPolicy::Kind::greedy, {}}, 8, outcomes,
                 2, {}, {}, &stockOuts);
    std::uint64_t firstTwo = 0;  // horizons whose one vial is opened in session 1
    for (const HorizonOutcome& o : outcomes) {
        firstTwo += o.stockOutSession == 1 ? 1 : 0;
    }
    EXPECT_EQ(stockOuts[1], 0u);
    EXPECT_EQ(stockOuts[2], firstTwo);  // the session after the vial is opened opens with none
    EXPECT_EQ(stockOuts[3], 0u);        // a vial arrives before the third
}

// The distribution of the unopened vials at each session's opening, exact:
// carried forward session by session over every arrival pattern of the
// session's slots, each played as the clinic plays it (nobody comes back and
// no vial is kept, so the vials left are the whole state between sessions).
// [s][d]: the probability that session s (calendar order) opens with d.
std::vector<std::vector<double>> openingStockDistribution(const ModelParameters& params, const ArrivalProfile& profile,
                                                          const std::function<bool(int t, int d, int n)>& opens) {
    const int T = params.Nses;
    const int N = params.Timeslot;
    const int M = params.hhat;
    const int V = params.VSize;
    const int C = vialStockOf(params).vialsLast;
    std::vector<std::vector<double>> atOpening(static_cast<std::size_t>(T) + 1,
                                               std::vector<double>(static_cast<std::size_t>(C) + 1, 0.0));
    std::vector<double> left(static_cast<std::size_t>(C) + 1, 0.0);  // after the session before
    left[static_cast<std::size_t>(params.IInv)] = 1.0;
    for (int s = 1; s <= T; ++s) {
        const int t = T - s + 1;
        const int delivery = params.deliveries[static_cast<std::size_t>(s - 1) % params.deliveries.size()];
        for (int d = 0; d <= C; ++d) {
            atOpening[static_cast<std::size_t>(s)][static_cast<std::size_t>(std::min(d + delivery, C))] +=
                left[static_cast<std::size_t>(d)];
        }
        std::fill(left.begin(), left.end(), 0.0);
        const double po = profile.openingSlotProb[static_cast<std::size_t>(t)];
        const double pl = profile.slotProb[static_cast<std::size_t>(t)];
        for (int start = 0; start <= C; ++start) {
            const double reach = atOpening[static_cast<std::size_t>(s)][static_cast<std::size_t>(start)];
            if (reach == 0.0) {
                continue;
            }
            for (unsigned pattern = 0; pattern < (1u << N); ++pattern) {
                double probability = reach;
                int waiting = 0;
                for (int slot = 1; slot <= N; ++slot) {
                    const bool comes = (pattern >> (slot - 1) & 1u) != 0;
                    const double p = slot <= M ? po : pl;
                    probability *= comes ? p : 1.0 - p;
                    waiting += slot <= M && comes ? 1 : 0;
                }
                int d = start;
                const int served = std::min(waiting, V * d);
                const int vials = (served + V - 1) / V;
                d -= vials;
                int doses = vials * V - served;
                bool closed = false;
                for (int n = M + 1; n <= N; ++n) {
                    if ((pattern >> (n - 1) & 1u) == 0 || closed) {
                        continue;
                    }
                    if (doses > 0) {
                        --doses;
                    } else if (d > 0 && opens(t, d, n)) {
                        --d;
                        doses = V - 1;
                    } else if (d > 0) {
                        closed = true;
                    }
                }
                left[static_cast<std::size_t>(d)] += probability;
            }
        }
    }
    return atOpening;
}

// The simulator's stock at each session's opening, and its stock-outs, lie
// within a few standard errors of the exact distribution's mean and share of
// an empty stock, for the optimal policy and always opening, with a fridge
// that cuts deliveries; the sums are the same whatever the threads.
TEST(DeliveriesSimulation, OpeningStockAgreesWithTheExactDistribution) {
    ModelParameters params = testing::commandLine(5, 9.0, 1, 2, 4, 1);
    params.deliveries = {0, 2};
    params.storageLimit = 2;  // a delivery onto a vial left brings only one
    const ModelEvaluation e = testing::evaluated(params, 1, true);
    const std::size_t horizons = 40000;
    const std::function<bool(int, int, int)> policies[] = {
        [&e](int t, int d, int n) { return e.workspace.decisions.opens(t, d, n); },
        [](int, int, int) { return true; },
    };
    int sessionsWithSpread = 0;
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which == 0 ? "optimal" : "always open");
        const SimulatedPolicy policy{which == 0 ? SimulatedPolicy::Kind::optimal : SimulatedPolicy::Kind::greedy, {}};
        const std::vector<std::vector<double>> exact = openingStockDistribution(params, e.profile, policies[which]);
        std::vector<std::vector<OpeningStockSums>> sums(2);
        std::vector<std::vector<std::uint64_t>> stockOuts(2);
        for (const int threads : {1, 3}) {
            std::vector<HorizonOutcome> outcomes(horizons);
            const std::size_t k = threads == 1 ? 0 : 1;
            playHorizons(params, e.profile, &e.workspace.decisions, policy, 41, outcomes, threads, {}, {},
                         &stockOuts[k], &sums[k]);
        }
        ASSERT_EQ(sums[0].size(), 6u);
        for (std::size_t s = 1; s <= 5; ++s) {
            SCOPED_TRACE(s);
            EXPECT_EQ(sums[0][s].vials, sums[1][s].vials);
            EXPECT_EQ(sums[0][s].squaresLow, sums[1][s].squaresLow);
            EXPECT_EQ(stockOuts[0][s], stockOuts[1][s]);
            EXPECT_EQ(sums[0][s].horizons, horizons);
            double mean = 0.0;
            for (std::size_t d = 0; d < exact[s].size(); ++d) {
                mean += static_cast<double>(d) * exact[s][d];
            }
            const OpeningStockSpread spread = openingStockSpread(sums[0][s]);
            EXPECT_NEAR(spread.mean, mean, std::max(4.0 * spread.standardError, 1e-12));
            const double empty = exact[s][0];
            const double share = static_cast<double>(stockOuts[0][s]) / static_cast<double>(horizons);
            EXPECT_NEAR(share, empty, std::max(4.0 * std::sqrt(empty * (1.0 - empty) / horizons), 1e-12));
            sessionsWithSpread += spread.standardDeviation > 0.1 ? 1 : 0;
        }
    }
    EXPECT_GE(sessionsWithSpread, 4);  // the stock varies: the test has something to hold
}

// The spread of a stock from its sums, by hand: 1, 2 and 3 vials have mean
// 2 and standard deviation 1; one horizon has no spread; squares beyond one
// word carry into the high one.
TEST(DeliveriesSimulation, OpeningStockSpreadByHand) {
    OpeningStockSums sums;
    for (const std::uint64_t d : {1, 2, 3}) {
        sums.add(d);
    }
    OpeningStockSpread spread = openingStockSpread(sums);
    EXPECT_EQ(spread.mean, 2.0);
    EXPECT_DOUBLE_EQ(spread.standardDeviation, 1.0);
    EXPECT_DOUBLE_EQ(spread.standardError, 1.0 / std::sqrt(3.0));
    OpeningStockSums one;
    one.add(7);
    EXPECT_EQ(openingStockSpread(one).mean, 7.0);
    EXPECT_TRUE(std::isnan(openingStockSpread(one).standardDeviation));
    OpeningStockSums large;
    const std::uint64_t d = 2147483647;  // d^2 just below 2^62: five of them pass 2^64
    for (int i = 0; i < 5; ++i) {
        large.add(d);
    }
    EXPECT_EQ(large.squaresHigh, 1u);
    EXPECT_EQ(openingStockSpread(large).mean, static_cast<double>(d));
    EXPECT_LT(openingStockSpread(large).standardDeviation, 1e-3 * static_cast<double>(d));
    OpeningStockSums halves;  // the same sums added in two parts
    halves.add(d);
    halves.add(d);
    OpeningStockSums rest;
    for (int i = 0; i < 3; ++i) {
        rest.add(d);
    }
    halves.add(rest);
    EXPECT_EQ(halves.squaresHigh, large.squaresHigh);
    EXPECT_EQ(halves.squaresLow, large.squaresLow);
}

// The page's sentence on supply, from the answers as they stand.
TEST(DeliveriesQuestions, TheSentenceSaysTheSizesAndTheSchedules) {
    DeliveryAnswers answers;
    EXPECT_FALSE(deliverySentence(answers).has_value());  // nothing evaluated
    answers.size.optimal = 16;
    answers.size.greedy = 17;
    answers.size.curve.push_back({});
    EXPECT_EQ(deliverySentence(answers),
              "For 95.0% of the expected patients each delivery needs 16 vials under the optimal policy, 17 always "
              "opening.");
    for (const auto& [months, vaccinations] : {std::pair{1, 1956.57}, {2, 1899.85}, {3, 1813.51}, {6, 1533.45}}) {
        DeliveryIntervalRow row;
        row.months = months;
        row.start.optimal.vaccinations = vaccinations;
        answers.intervals.push_back(row);
    }
    answers.size.greedy.reset();
    answers.size.largestTried = 150;
    EXPECT_EQ(deliverySentence(answers),
              "For 95.0% of the expected patients each delivery needs 16 vials under the optimal policy, more than "
              "150 always opening; the same vials every 1, 2, 3 or 6 months vaccinate 1,956.6, 1,899.8, 1,813.5 and "
              "1,533.5 respectively.");
    answers.intervals.resize(1);
    EXPECT_EQ(deliverySentence(answers),
              "For 95.0% of the expected patients each delivery needs 16 vials under the optimal policy, more than "
              "150 always opening; the same vials every 1 month vaccinate 1,956.6.");
}

// "How many vials each delivery?": the bisection's answer is the smallest
// size found by evaluating every size, for the optimal policy and for
// always opening, with and without a storage limit; its curve does not fall.
TEST(DeliveriesQuestions, TheDeliverySizeIsTheSmallestOfEverySize) {
    struct Case {
        ModelParameters params;
        std::vector<std::int32_t> pattern;
        std::optional<std::int32_t> C;
        double share;
    };
    const Case cases[] = {
        {testing::commandLine(8, 60, 2, 5, 16, 2), {3, 0}, std::nullopt, 0.95},
        {testing::commandLine(12, 90, 0, 10, 20, 2), {0, 0, 4}, std::nullopt, 0.9},
        {testing::commandLine(8, 60, 2, 5, 16, 2), {3, 0}, 6, 0.95},  // the fridge holds too few: none reaches it
        {testing::commandLine(6, 40, 20, 10, 16, 2), {0, 1}, std::nullopt, 0.5},  // the stock alone reaches it
    };
    int reached = 0;
    int unreached = 0;
    int atZero = 0;
    for (const Case& c : cases) {
        ModelParameters params = c.params;
        params.deliveries = c.pattern;
        params.storageLimit = c.C;
        SCOPED_TRACE(describeStock(params));
        const DeliverySizeAnswer answer = answerDeliverySize(params, c.share, 1);
        std::optional<std::int32_t> optimal;
        std::optional<std::int32_t> greedy;
        for (std::int32_t size = 0; size <= 60 && !(optimal && greedy); ++size) {
            const ModelParameters sized = withDeliverySize(params, size);
            const StartSummary start = summariseStart(sized, testing::evaluated(sized).results);
            if (!optimal && start.optimal.vaccinations >= c.share * params.TDem) {
                optimal = size;
            }
            if (!greedy && start.greedy.vaccinations >= c.share * params.TDem) {
                greedy = size;
            }
        }
        EXPECT_EQ(answer.optimal, optimal);
        EXPECT_EQ(answer.greedy, greedy);
        reached += answer.optimal.value_or(0) > 0 ? 1 : 0;
        unreached += answer.optimal ? 0 : 1;
        atZero += answer.optimal == 0 ? 1 : 0;
        ASSERT_FALSE(answer.curve.empty());
        for (std::size_t i = 1; i < answer.curve.size(); ++i) {
            EXPECT_LT(answer.curve[i - 1].size, answer.curve[i].size);
            EXPECT_LE(answer.curve[i - 1].start.optimal.vaccinations,
                      answer.curve[i].start.optimal.vaccinations * (1 + 1e-12));
        }
    }
    EXPECT_EQ(reached, 2);
    EXPECT_EQ(unreached, 1);
    EXPECT_EQ(atZero, 1);
}

// "How often?": the same vials over the horizon delivered every 1, 2, 3 or
// 6 months, each row the calculator's own figures for that schedule.
TEST(DeliveriesQuestions, HowOftenSetsTheSchedulesSideBySide) {
    ModelParameters params = testing::commandLine(24, 300, 0, 5, 20, 2);
    params.deliveries = {5, 0};  // 60 vials over 24 sessions
    const std::vector<DeliveryIntervalRow> rows = compareDeliveryIntervals(params, 4, 1);
    ASSERT_EQ(rows.size(), 4u);
    const std::int32_t sizes[] = {10, 20, 30, 60};  // 6, 3, 2 and 1 deliveries of the 60 vials
    for (std::size_t r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE(rows[r].months);
        EXPECT_EQ(rows[r].size, sizes[r]);
        EXPECT_EQ(rows[r].delivered, 60);
        ModelParameters schedule = params;
        schedule.deliveries.assign(static_cast<std::size_t>(4 * rows[r].months), 0);
        schedule.deliveries.front() = sizes[r];
        const ModelEvaluation e = testing::evaluated(schedule);
        const StartSummary start = summariseStart(schedule, e.results);
        EXPECT_EQ(bits(rows[r].start.optimal.vaccinations), bits(start.optimal.vaccinations));
        EXPECT_EQ(bits(rows[r].start.greedy.dosesWasted), bits(start.greedy.dosesWasted));
        EXPECT_EQ(rows[r].bestLastSlot, compareClinicRules(schedule, e).bestLastSlot);
        // The stock-outs: the mean count of sessions a horizon opens with no
        // vial, over the report's horizons of each policy.
        const ModelEvaluation kept = testing::evaluated(schedule, 1, true);
        for (const SimulatedPolicy::Kind kind : {SimulatedPolicy::Kind::optimal, SimulatedPolicy::Kind::greedy}) {
            std::vector<HorizonOutcome> outcomes(static_cast<std::size_t>(reportHorizons));
            std::vector<std::uint64_t> stockOuts;
            playHorizons(schedule, kept.profile, &kept.workspace.decisions, SimulatedPolicy{kind, {}}, reportSeed,
                         outcomes, 3, {}, {}, &stockOuts);
            std::uint64_t sessions = 0;
            for (const std::uint64_t count : stockOuts) {
                sessions += count;
            }
            const std::optional<double>& shown =
                kind == SimulatedPolicy::Kind::optimal ? rows[r].stockOutsOptimal : rows[r].stockOutsGreedy;
            ASSERT_TRUE(shown.has_value());
            EXPECT_EQ(*shown, static_cast<double>(sessions) / static_cast<double>(reportHorizons));
        }
    }
    // Every vial in one delivery lets always opening run out sooner than monthly deliveries do.
    EXPECT_GT(*rows[3].stockOutsGreedy, *rows[0].stockOutsGreedy);
    EXPECT_GT(*rows[3].stockOutsGreedy, *rows[3].stockOutsOptimal);  // and sooner than the optimal policy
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
