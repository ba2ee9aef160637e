// The true demands a planner asks for (--demand-range LOW,HIGH): the shares
// it gives, each the double of its decimal text; the ranges refused; and the
// report's and the sweep's figures at those demands, against the advice
// evaluated in process.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "policy/DemandRobustness.h"
#include "policy/ModelEvaluation.h"
#include "policy/RuleComparison.h"
#include "run/DemandRange.h"
#include "support/ModelRuns.h"
#include "support/RunProgram.h"

namespace vialpolicy {
namespace {

TEST(DemandRange, SharesAreTheDecimalTextsOfTenthSteps) {
    struct Case {
        const char* text;
        std::vector<const char*> shares;
    };
    const Case cases[] = {
        {"0.7,1.3", {"0.7", "0.8", "0.9", "1", "1.1", "1.2", "1.3"}},
        {"0.75,1.05", {"0.75", "0.85", "0.95", "1", "1.05"}},
        {"1.2,1.5", {"1", "1.2", "1.3", "1.4", "1.5"}},
        {"0.5,0.5", {"0.5", "1"}},
        {"1,1", {"1"}},
        {".9,1.", {"0.9", "1"}},
        {"0.1,3", {"0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1", "1.1", "1.2", "1.3", "1.4",
                   "1.5", "1.6", "1.7", "1.8", "1.9", "2", "2.1", "2.2", "2.3", "2.4", "2.5", "2.6", "2.7", "2.8",
                   "2.9", "3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<double> shares;
        std::string err;
        ASSERT_TRUE(parseDemandRange(c.text, shares, &err)) << err;
        // Asserted, not just expected, because the loop indexes the expected texts by the
        // positions of the parsed shares.
        ASSERT_EQ(shares.size(), c.shares.size());
        for (std::size_t i = 0; i < shares.size(); ++i) {
            // The double nearest the text, not LOW plus i tenths.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(shares[i]),
                      std::bit_cast<std::uint64_t>(std::strtod(c.shares[i], nullptr)))
                << c.shares[i];
            // The way back to text drops needless digits: the HIGH written "1." reads back as "1",
            // and the LOW ".9" as "0.9".
            EXPECT_EQ(demandShareText(shares[i]), c.shares[i]);
        }
    }
    // 0.7 + 0.1 + 0.1 is not the double of "0.9": the shares are read, not added.
    std::vector<double> shares;
    std::string err;
    ASSERT_TRUE(parseDemandRange("0.7,0.9", shares, &err));
    // The range gives 0.7, 0.8, 0.9 and 1, so index 2 is the 0.9. Adding tenths to 0.7 ends just
    // below it, at about 0.8999999999999999.
    EXPECT_NE(0.7 + 0.1 + 0.1, shares[2]);
}

TEST(DemandRange, RangesThatAreNotTwoOrderedSharesAreRefused) {
    // Covers missing ends, reversed order, zero and negative shares, letters, a wrong separator, a
    // third value, an exponent, a LOW of seven decimals and a HIGH of 30.
    for (const char* text : {"", "0.7", "0.7,", ",1.3", "1.3,0.7", "0,1", "0,0", "a,b", "-0.5,1", "0.7;1.3",
                             "0.7,1.3,1.5", "1e0,2", "0.1234567,1", "0.1,30"}) {
        SCOPED_TRACE(text);
        std::vector<double> shares{9.0};
        std::string err;
        EXPECT_FALSE(parseDemandRange(text, shares, &err));
        EXPECT_FALSE(err.empty());
        // rfind from position 0 can match only at the start, so this checks that the message opens
        // with the option's name.
        EXPECT_EQ(err.rfind("--demand-range", 0), 0u) << err;
    }
}

TEST(DemandRange, ASharePastOnePatientASlotIsTheModelsFault) {
    // 10 sessions of 20 slots make 200 slots for 180 patients, 0.9 a slot. A share of 1.1 gives
    // 0.99 and still fits; 1.2 gives 1.08, more than one patient a slot.
    const ModelParameters params = testing::commandLine(10, 180, 20, 10, 20, 2);  // 90% of the slots
    EXPECT_FALSE(findDemandRangeFault(params, {0.7, 1.0, 1.1}));
    const std::optional<std::string> fault = findDemandRangeFault(params, {0.7, 1.0, 1.2});
    ASSERT_TRUE(fault);
    EXPECT_NE(fault->find("at 1.2 times the expected patients"), std::string::npos) << *fault;
}

// The report with a range asked for: a row for each share, with the figures
// evaluated in process at those demands; a range the model cannot take is
// refused before anything is written.
TEST(DemandRange, TheReportShowsTheRangeAskedFor) {
    using testing::ProgramRun;
    const testing::ScratchFolder folder;
    const std::vector<std::string> clinic{"12", "300", "30", "10", "40", "4"};
    std::vector<std::string> arguments = clinic;
    // The range has to stay the last argument: the refusals further down replace it through
    // back().
    arguments.insert(arguments.end(), {"r-", "--demand-range", "0.85,1.15"});
    const ProgramRun report = testing::runProgram(VIALPOLICY_REPORT_EXECUTABLE, arguments, folder.path);
    ASSERT_EQ(report.status, 0) << report.errors;
    const std::string page = testing::readFile(folder.path / "r-Report.html");

    // The same six numbers as the program's arguments; the page's figures can match only while the
    // two agree.
    const ModelParameters params = testing::commandLine(12, 300, 30, 10, 40, 4);
    const ModelEvaluation evaluation = testing::evaluated(params);
    const RuleComparison rules = compareLastSlotRules(params, evaluation);
    const std::vector<double> shares{0.85, 0.95, 1.0, 1.05, 1.15};
    const DemandRobustness expected =
        evaluateUnderDemands(params, shares, {&evaluation.results, rules.bestLastSlot, {}});
    EXPECT_NE(page.find("data-robust-slot=\"" + std::to_string(expected.robustLastSlot) + "\""), std::string::npos);
    // The dot does not match a line break, so a row is found only when its planned-optimal cell
    // stands on the same line as its opening tag.
    const std::regex row("<tr data-share=\"([^\"]+)\">.*?data-advice=\"planned-optimal\" data-value=\"([^\"]+)\"");
    std::vector<std::string> seen;
    for (auto it = std::sregex_iterator(page.begin(), page.end(), row); it != std::sregex_iterator(); ++it) {
        seen.push_back((*it)[1]);
        const std::size_t s = seen.size() - 1;
        // Stops before an extra row on the page would read past the end of the shares.
        ASSERT_LT(s, shares.size());
        EXPECT_EQ(std::strtod((*it)[2].str().c_str(), nullptr), expected.demands[s].estimateOptimal) << (*it)[1];
    }
    // Also catches missing rows: with no match at all the loop above would check nothing and pass.
    EXPECT_EQ(seen, (std::vector<std::string>{"0.85", "0.95", "1", "1.05", "1.15"}));

    // 300 patients over 12 sessions of 40 slots are 0.625 a slot. A share of 1.6 fills the 480
    // slots exactly, so 1.7 is the first that does not fit and the one the message names.
    arguments.back() = "0.7,3";
    const ProgramRun refused = testing::runProgram(VIALPOLICY_REPORT_EXECUTABLE, arguments, folder.path);
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.errors.find("--demand-range: at 1.7 times the expected patients"), std::string::npos)
        << refused.errors;
    arguments.back() = "1.3,0.7";
    EXPECT_EQ(testing::runProgram(VIALPOLICY_REPORT_EXECUTABLE, arguments, folder.path).status, 2);
}

// The sweep's columns with a range: last, the robust rule and the worst
// shares, the same doubles as in process; without one the table is as before.
TEST(DemandRange, TheSweepWritesTheRobustRulesColumns) {
    using testing::ProgramRun;
    const testing::ScratchFolder folder;
    testing::writeFile(folder.path / "grid.csv",
                       "sessions,demand,vials,vial_size,slots,opening_slots\n12,300,30,10,40,4\n6,30,8,5,12,2\n");
    // The run without a range is the baseline that the other table is compared with, line by line.
    const ProgramRun plain =
        testing::runProgram(VIALPOLICY_SWEEP_EXECUTABLE, {"grid.csv", "plain.csv", "--rules"}, folder.path);
    ASSERT_EQ(plain.status, 0) << plain.errors;
    const ProgramRun swept = testing::runProgram(
        VIALPOLICY_SWEEP_EXECUTABLE, {"grid.csv", "out.csv", "--rules", "--demand-range", "0.8,1.2"}, folder.path);
    ASSERT_EQ(swept.status, 0) << swept.errors;
    const std::vector<std::string> before = testing::lines(testing::readFile(folder.path / "plain.csv"));
    const std::vector<std::string> after = testing::lines(testing::readFile(folder.path / "out.csv"));
    ASSERT_EQ(before.size(), 3u);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0], before[0] + ",robust_last_slot,robust_worst_share,optimal_worst_share,"
                                    "best_last_slot_worst_share");
    // In the order of the grid's rows, since index i pairs a scenario with line i + 1, after the
    // header.
    const ModelParameters scenarios[] = {testing::commandLine(12, 300, 30, 10, 40, 4),
                                         testing::commandLine(6, 30, 8, 5, 12, 2)};
    for (std::size_t i = 0; i < 2; ++i) {
        // The baseline line must be an unchanged prefix, which also makes the cut at its length
        // below valid.
        ASSERT_EQ(after[i + 1].rfind(before[i + 1], 0), 0u);
        const ModelEvaluation evaluation = testing::evaluated(scenarios[i]);
        const RuleComparison rules = compareLastSlotRules(scenarios[i], evaluation);
        const DemandRobustness expected = evaluateUnderDemands(scenarios[i], {0.8, 0.9, 1.0, 1.1, 1.2},
                                                               {&evaluation.results, rules.bestLastSlot, {}});
        const std::string tail = after[i + 1].substr(before[i + 1].size());
        std::vector<std::string> cells;
        // The tail begins with a comma, so cells start at 1. After the last cell find returns
        // npos, min turns that into the tail's length, and the next start lies past the end. The
        // <= lets an empty cell after a final comma count, so the size check sees it.
        for (std::size_t at = 1; at <= tail.size();) {
            const std::size_t comma = std::min(tail.find(',', at), tail.size());
            cells.push_back(tail.substr(at, comma - at));
            at = comma + 1;
        }
        ASSERT_EQ(cells.size(), 4u) << tail;
        EXPECT_EQ(cells[0], std::to_string(expected.robustLastSlot));
        EXPECT_EQ(std::strtod(cells[1].c_str(), nullptr), expected.worstShares.robust);
        EXPECT_EQ(std::strtod(cells[2].c_str(), nullptr), expected.worstShares.estimateOptimal);
        // An optional, filled here because the advice passed in names a best last slot.
        EXPECT_EQ(std::strtod(cells[3].c_str(), nullptr), *expected.worstShares.bestLastSlot);
    }
}

}  // namespace
}  // namespace vialpolicy
