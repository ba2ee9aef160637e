// The sweep program end to end: its table against the calculator's files
// for the same scenarios, refused rows, shards merged back, and an output
// file that appears only when complete.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "io/CsvText.h"
#include "io/GridFile.h"
#include "io/NumberText.h"
#include "policy/ModelEvaluation.h"
#include "policy/RuleComparison.h"
#include "run/SweepCommandLine.h"
#include "run/SweepRun.h"
#include "support/RunProgram.h"

namespace vialpolicy::testing {
namespace {

ProgramRun runSweep(const std::vector<std::string>& arguments, const std::filesystem::path& folder) {
    return runProgram(VIALPOLICY_SWEEP_EXECUTABLE, arguments, folder);
}

std::vector<std::string> split(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::istringstream text(line);
    for (std::string field; std::getline(text, field, separator);) {
        fields.push_back(field);
    }
    return fields;
}

// The table as one map of column name to text per row.
std::vector<std::map<std::string, std::string>> readTable(const std::string& text) {
    std::vector<std::string> lines = split(text, '\n');
    std::vector<std::map<std::string, std::string>> rows;
    const std::vector<std::string> header = split(lines.at(0), ',');
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> fields = split(lines[i], ',');
        EXPECT_EQ(fields.size(), header.size()) << lines[i];
        std::map<std::string, std::string> row;
        for (std::size_t k = 0; k < header.size() && k < fields.size(); ++k) {
            row[header[k]] = fields[k];
        }
        rows.push_back(row);
    }
    return rows;
}

double number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// A value as the result files write it: six significant digits.
std::string asWrittenInFiles(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

std::string firstField(const std::string& file) { return file.substr(0, file.find(',')); }

// A table row's figures for the full stock, to the files' six digits, are
// the first fields of the calculator's files for the same clinic.
void expectFiguresAsInFiles(const std::map<std::string, std::string>& row, const std::filesystem::path& folder) {
    const std::pair<const char*, const char*> files[] = {
        {"optimal_vaccinations", "ExpectedVaccinations.CSV"},
        {"greedy_vaccinations", "GreedyExpectedVaccinations.CSV"},
        {"optimal_vials_opened", "ExpectedOpen.CSV"},
        {"greedy_vials_opened", "GreedyExpectedOpen.CSV"}};
    for (const auto& [column, file] : files) {
        EXPECT_EQ(asWrittenInFiles(number(row.at(column))), firstField(readFile(folder / file))) << column;
    }
}

// Scenarios in a column order of their own, with a column the sweep carries through.
const std::string grid =
    "vials,clinic,slots,sessions,opening_slots,demand,vial_size\n"
    "12,north,20,10,2,100,10\n"
    "4,south,4,3,1,5,3\n"
    "1,east,3,1,0,2,1\n"
    "3,west,5,4,0,6.5,2\n"
    "25,centre,8,6,0,30,5\n";

TEST(SweepProgram, ValuesEqualTheFirstRowsOfTheCalculatorsFiles) {
    ScratchFolder folder;
    writeFile(folder.path / "grid.csv", grid);
    const ProgramRun run = runSweep({"grid.csv", "out.csv", "--jobs", "2", "--rules"}, folder.path);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(namesIn(folder.path), (std::vector<std::string>{"grid.csv", "out.csv"}));

    // With --rules: the table as it always was, then the planners' figures.
    const std::string out = readFile(folder.path / "out.csv");
    EXPECT_EQ(out.substr(0, out.find('\n')),
              "row,vials,clinic,slots,sessions,opening_slots,demand,vial_size,optimal_vaccinations,"
              "greedy_vaccinations,optimal_vials_opened,greedy_vials_opened,optimal_doses_wasted,"
              "greedy_doses_wasted,optimal_wastage_rate,greedy_wastage_rate,best_last_slot,best_last_slot_vaccinations,"
              "best_last_slot_vials_opened,best_last_slot_doses_wasted,optimal_wastage_factor,greedy_wastage_factor,"
              "optimal_unvaccinated,greedy_unvaccinated,best_last_slot_wastage_factor,best_last_slot_unvaccinated");
    const auto rows = readTable(out);
    const auto scenarios = readTable(grid);
    ASSERT_EQ(rows.size(), scenarios.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        const auto& scenario = scenarios[i];
        SCOPED_TRACE(scenario.at("clinic"));
        EXPECT_EQ(row.at("row"), std::to_string(i));
        for (const auto& [column, value] : scenario) {
            EXPECT_EQ(row.at(column), value) << column;
        }
        ScratchFolder calculatorFolder;
        const ProgramRun calculator =
            runVialpolicy({scenario.at("sessions"), scenario.at("demand"), scenario.at("vials"),
                           scenario.at("vial_size"), scenario.at("slots"), scenario.at("opening_slots"), ""},
                          calculatorFolder.path);
        ASSERT_EQ(calculator.status, 0);
        expectFiguresAsInFiles(row, calculatorFolder.path);
        // Doses wasted and the wastage rate, from the exact values and the vial size.
        const double V = number(scenario.at("vial_size"));
        for (const char* policy : {"optimal", "greedy"}) {
            const std::string p(policy);
            const double opened = V * number(row.at(p + "_vials_opened"));
            const double wasted = opened - number(row.at(p + "_vaccinations"));
            EXPECT_EQ(number(row.at(p + "_doses_wasted")), wasted) << policy;
            EXPECT_EQ(number(row.at(p + "_wastage_rate")), wasted / opened) << policy;
        }
        // The best last opening slot: a slot of the session's later part (or its
        // last opening slot), between the greedy policy and the optimal one, its
        // doses wasted from its own exact values.
        const double c = number(row.at("best_last_slot"));
        EXPECT_GE(c, number(scenario.at("opening_slots")));
        EXPECT_LE(c, number(scenario.at("slots")));
        const double best = number(row.at("best_last_slot_vaccinations"));
        EXPECT_GE(best, number(row.at("greedy_vaccinations")) * (1 - 1e-9));
        EXPECT_LE(best, number(row.at("optimal_vaccinations")) * (1 + 1e-9));
        EXPECT_EQ(number(row.at("best_last_slot_doses_wasted")),
                  V * number(row.at("best_last_slot_vials_opened")) - best);
        // The planners' figures: doses opened per dose given, and the demand
        // less the vaccinations, for both policies and the best rule.
        const double L = number(scenario.at("demand"));
        for (const char* policy : {"optimal", "greedy", "best_last_slot"}) {
            const std::string p(policy);
            const double vaccinations = number(row.at(p + "_vaccinations"));
            EXPECT_EQ(number(row.at(p + "_wastage_factor")), (V * number(row.at(p + "_vials_opened"))) / vaccinations)
                << policy;
            EXPECT_GE(number(row.at(p + "_wastage_factor")), 1.0) << policy;
            EXPECT_EQ(number(row.at(p + "_unvaccinated")), L - vaccinations) << policy;
        }
    }
    // Progress as plain lines when standard error is not a terminal.
    for (int line = 2; line <= 6; ++line) {
        EXPECT_NE(run.errors.find("vialpolicy-sweep: line " + std::to_string(line) + " done, "), std::string::npos);
    }
    EXPECT_NE(run.errors.find("5 of 5 scenarios"), std::string::npos);

    // The same table whatever the number of threads.
    const ProgramRun single = runSweep({"grid.csv", "single.csv", "--jobs", "1", "--rules"}, folder.path);
    ASSERT_EQ(single.status, 0);
    EXPECT_EQ(readFile(folder.path / "single.csv"), out);

    // Without --rules: no rule column, and every other cell the same text.
    const ProgramRun plain = runSweep({"grid.csv", "plain.csv"}, folder.path);
    ASSERT_EQ(plain.status, 0) << plain.errors;
    const std::string plainText = readFile(folder.path / "plain.csv");
    EXPECT_EQ(plainText.substr(0, plainText.find('\n')),
              "row,vials,clinic,slots,sessions,opening_slots,demand,vial_size,optimal_vaccinations,"
              "greedy_vaccinations,optimal_vials_opened,greedy_vials_opened,optimal_doses_wasted,"
              "greedy_doses_wasted,optimal_wastage_rate,greedy_wastage_rate,optimal_wastage_factor,"
              "greedy_wastage_factor,optimal_unvaccinated,greedy_unvaccinated");
    const auto plainRows = readTable(plainText);
    ASSERT_EQ(plainRows.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        for (const auto& [column, value] : plainRows[i]) {
            EXPECT_EQ(rows[i].at(column), value) << "row " << i << " " << column;
        }
    }
}

// The column keep_open is the calculator's --keep-open: each row's figures
// are those of vialpolicy run with the option (to the files' digits) and of
// the same evaluation in process (to the bit); a blank field, or no column,
// is 0.
TEST(SweepProgram, KeepOpenColumnGivesTheCalculatorsFiguresWithTheOption) {
    ScratchFolder folder;
    writeFile(folder.path / "grid.csv",
              "sessions,demand,vials,vial_size,slots,opening_slots,keep_open\n"
              "6,40,10,5,10,2,\n"
              "6,40,10,5,10,2,0\n"
              "6,40,10,5,10,2,2\n"
              "6,40,10,5,10,2,9\n"
              "3,5,4,3,4,1,1\n");
    writeFile(folder.path / "plain.csv",
              "sessions,demand,vials,vial_size,slots,opening_slots\n"
              "6,40,10,5,10,2\n");
    const ProgramRun run = runSweep({"grid.csv", "out.csv", "--rules"}, folder.path);
    ASSERT_EQ(run.status, 0) << run.errors;
    const ProgramRun plain = runSweep({"plain.csv", "plain-out.csv", "--rules"}, folder.path);
    ASSERT_EQ(plain.status, 0) << plain.errors;
    const auto rows = readTable(readFile(folder.path / "out.csv"));
    const auto plainRows = readTable(readFile(folder.path / "plain-out.csv"));
    ASSERT_EQ(rows.size(), 5u);
    ASSERT_EQ(plainRows.size(), 1u);

    const char* const figures[] = {"optimal_vaccinations", "greedy_vaccinations", "optimal_vials_opened",
                                   "greedy_vials_opened", "best_last_slot", "best_last_slot_vaccinations",
                                   "optimal_wastage_factor"};
    // Blank, 0 and no column at all: the same figures, text for text.
    for (const char* figure : figures) {
        EXPECT_EQ(rows[0].at(figure), plainRows[0].at(figure)) << figure;
        EXPECT_EQ(rows[1].at(figure), plainRows[0].at(figure)) << figure;
    }
    // Keeping changes the figures, so the column is read.
    EXPECT_GT(number(rows[2].at("optimal_vaccinations")), number(rows[1].at("optimal_vaccinations")));

    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        SCOPED_TRACE(i);
        std::vector<std::string> arguments{row.at("sessions"), row.at("demand"),       row.at("vials"),
                                           row.at("vial_size"), row.at("slots"), row.at("opening_slots"), ""};
        ModelParameters params;
        params.Nses = std::stoi(row.at("sessions"));
        params.TDem = number(row.at("demand"));
        params.IInv = std::stoi(row.at("vials"));
        params.VSize = std::stoi(row.at("vial_size"));
        params.Timeslot = std::stoi(row.at("slots"));
        params.hhat = std::stoi(row.at("opening_slots"));
        if (!row.at("keep_open").empty()) {
            arguments.insert(arguments.end(), {"--keep-open", row.at("keep_open")});
            params.keepOpen = std::stoi(row.at("keep_open"));
        }
        ScratchFolder calculatorFolder;
        ASSERT_EQ(runVialpolicy(arguments, calculatorFolder.path).status, 0);
        expectFiguresAsInFiles(row, calculatorFolder.path);
        // To the bit: the calculator's evaluation with the option, and its best last opening slot.
        ModelEvaluation evaluation;
        ASSERT_TRUE(evaluatePolicies(evaluation, params));
        const std::size_t T = static_cast<std::size_t>(params.Nses);
        const std::size_t D = static_cast<std::size_t>(params.IInv);
        EXPECT_EQ(row.at("optimal_vaccinations"), roundTripText(evaluation.results.expectedVaccinations.at(T, D)));
        EXPECT_EQ(row.at("greedy_vials_opened"), roundTripText(evaluation.results.greedyExpectedOpen.at(T, D)));
        const RuleComparison rules = compareLastSlotRules(params, evaluation);
        EXPECT_EQ(row.at("best_last_slot"), std::to_string(rules.bestLastSlot));
        EXPECT_EQ(row.at("best_last_slot_vaccinations"), roundTripText(rules.best.vaccinations));
    }
}

TEST(SweepProgram, BadRowsAreReportedAndTheOthersStillRun) {
    ScratchFolder folder;
    writeFile(folder.path / "grid.csv",
              "sessions,demand,vials,vial_size,slots,opening_slots\n"
              "3,5,4,3,4,1\n"        // line 2: fine
              "3,5,4,0,4,1\n"        // line 3: no dose in a vial
              "3,5,4,3,4\n"          // line 4: a field missing
              "\n"                   // line 5: blank, skipped
              "3,500,4,3,4,1\n"      // line 6: more patients than slots
              "3,5,,3,4,1\n"         // line 7: no value
              "2,3,2,2,3,4\n"        // line 8: more opening slots than slots
              "1,2,1,1,3,0\n");      // line 9: fine
    const ProgramRun run = runSweep({"grid.csv", "out.csv"}, folder.path);
    EXPECT_EQ(run.status, 1);
    const std::pair<int, const char*> faults[] = {
        {3, "column vial_size (doses per vial) is read as 0; accepted: 1 or more"},
        {4, "has 5 fields where the header names 6 columns"},
        {6, "column demand (total demand) is read as 500"},
        {7, "no value in column vials"},
        {8, "column opening_slots (opening slots) is read as 4"}};
    for (const auto& [line, reason] : faults) {
        EXPECT_NE(run.errors.find("vialpolicy-sweep: grid.csv line " + std::to_string(line) + ": " + reason),
                  std::string::npos)
            << line << '\n'
            << run.errors;
    }
    EXPECT_NE(run.errors.find("5 of 7 scenarios refused"), std::string::npos) << run.errors;
    const auto rows = readTable(readFile(folder.path / "out.csv"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at("row"), "0");
    EXPECT_EQ(rows[1].at("row"), "6");
    EXPECT_EQ(rows[1].at("demand"), "2");
}

TEST(SweepProgram, ShardsMergedGiveTheUnshardedTableByteForByte) {
    ScratchFolder folder;
    writeFile(folder.path / "grid.csv", grid);
    ASSERT_EQ(runSweep({"grid.csv", "whole.csv", "--rules"}, folder.path).status, 0);
    std::vector<std::string> merge{"--merge", "merged.csv"};
    for (int k = 2; k >= 0; --k) {  // any order of shards
        const std::string shard = "shard" + std::to_string(k) + ".csv";
        const ProgramRun run =
            runSweep({"grid.csv", shard, "--shard", std::to_string(k) + "/3", "--rules"}, folder.path);
        ASSERT_EQ(run.status, 0) << run.errors;
        for (const auto& row : readTable(readFile(folder.path / shard))) {
            EXPECT_EQ(std::stoi(row.at("row")) % 3, k);
        }
        merge.push_back(shard);
    }
    const ProgramRun merged = runSweep(merge, folder.path);
    ASSERT_EQ(merged.status, 0) << merged.errors;
    EXPECT_EQ(readFile(folder.path / "merged.csv"), readFile(folder.path / "whole.csv"));

    // A shard given twice is refused, and nothing is written.
    const ProgramRun twice = runSweep({"--merge", "again.csv", "shard0.csv", "shard0.csv"}, folder.path);
    EXPECT_EQ(twice.status, 1);
    EXPECT_NE(twice.errors.find("row 0 is in both shard0.csv and shard0.csv"), std::string::npos) << twice.errors;
    EXPECT_FALSE(std::filesystem::exists(folder.path / "again.csv"));
}

TEST(SweepProgram, OutputAppearsOnlyWhenCompleteAndNothingIsLeftBehind) {
    ScratchFolder folder;
    writeFile(folder.path / "out.csv", "old contents\n");
    // A grid without a parameter column: refused before anything is evaluated.
    writeFile(folder.path / "bad.csv", "sessions,demand,vials,slots,opening_slots\n1,2,1,3,0\n");
    const ProgramRun refused = runSweep({"bad.csv", "out.csv"}, folder.path);
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.errors.find("bad.csv line 1: no column named vial_size"), std::string::npos) << refused.errors;
    EXPECT_EQ(readFile(folder.path / "out.csv"), "old contents\n");

    // A grid that cannot be read.
    const ProgramRun unread = runSweep({"absent.csv", "out.csv"}, folder.path);
    EXPECT_EQ(unread.status, 1);
    EXPECT_EQ(readFile(folder.path / "out.csv"), "old contents\n");

    // An output that cannot be put in place: a folder stands in its way, or its folder is missing.
    writeFile(folder.path / "grid.csv", grid);
    std::filesystem::create_directory(folder.path / "taken.csv");
    for (const std::string out : {"taken.csv", "missing/out.csv"}) {
        const ProgramRun run = runSweep({"grid.csv", out}, folder.path);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.errors.find("vialpolicy-sweep: " + out + ": cannot "), std::string::npos) << run.errors;
    }
    EXPECT_EQ(namesIn(folder.path), (std::vector<std::string>{"bad.csv", "grid.csv", "out.csv", "taken.csv"}));
    EXPECT_TRUE(std::filesystem::is_empty(folder.path / "taken.csv"));

    // A complete sweep replaces the old contents, and only then.
    const ProgramRun run = runSweep({"grid.csv", "out.csv"}, folder.path);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(readFile(folder.path / "out.csv").substr(0, 4), "row,");
    EXPECT_EQ(namesIn(folder.path), (std::vector<std::string>{"bad.csv", "grid.csv", "out.csv", "taken.csv"}));
}

// A cell as OUT.csv holds it, read back with the quoting taken off.
std::vector<std::vector<std::string>> csvRecords(const std::string& text) {
    std::vector<CsvRecord> records;
    EXPECT_TRUE(readCsv(text, records, nullptr));
    std::vector<std::vector<std::string>> all;
    for (const CsvRecord& record : records) {
        all.push_back(record.fields);
    }
    return all;
}

TEST(SweepProgram, QuotedCellsAndFormulasRoundTripThroughTheTable) {
    ScratchFolder folder;
    // CR-only line ends, as older spreadsheet programs save; a cell with a
    // comma, one with quotes and a line end, and cells a spreadsheet would run.
    const std::vector<std::string> clinics{"north, upper",
                                           "=HYPERLINK(\"http://x\",\"y\")",
                                           "+cmd|' /C calc'!A0",
                                           "@SUM(1)",
                                           "two\r\nlines",
                                           "-2+3",
                                           "-5"};
    std::string text = "clinic,sessions,demand,vials,vial_size,slots,opening_slots\r";
    for (const std::string& clinic : clinics) {
        text += csvField(clinic) + ",2,3,2,2,3,1\r";
    }
    writeFile(folder.path / "grid.csv", text);
    const ProgramRun run = runSweep({"grid.csv", "out.csv"}, folder.path);
    ASSERT_EQ(run.status, 0) << run.errors;
    const auto table = csvRecords(readFile(folder.path / "out.csv"));
    ASSERT_EQ(table.size(), clinics.size() + 1);
    const std::vector<std::string> shown{"north, upper",
                                         "'=HYPERLINK(\"http://x\",\"y\")",
                                         "'+cmd|' /C calc'!A0",
                                         "'@SUM(1)",
                                         "two\r\nlines",
                                         "'-2+3",
                                         "-5"};
    for (std::size_t i = 0; i < clinics.size(); ++i) {
        ASSERT_EQ(table[i + 1].size(), table[0].size());
        EXPECT_EQ(table[i + 1][0], std::to_string(i));
        EXPECT_EQ(table[i + 1][1], shown[i]);
        EXPECT_EQ(table[i + 1][8], "2.765625");  // the same scenario on every row
    }

    // A quote never closed is the grid's fault, with its line; nothing is written.
    writeFile(folder.path / "open.csv",
              "sessions,demand,vials,vial_size,slots,opening_slots,clinic\n"
              "1,2,1,1,3,0,north\n1,2,1,1,3,0,\"abc\n1,2,1,1,3,0,south\n");
    const ProgramRun open = runSweep({"open.csv", "open-out.csv"}, folder.path);
    EXPECT_EQ(open.status, 2);
    EXPECT_EQ(open.errors, "vialpolicy-sweep: open.csv line 3: the quote that opens field 7 is never closed\n");
    EXPECT_FALSE(std::filesystem::exists(folder.path / "open-out.csv"));
}

TEST(SweepProgram, MergesOfMixedOrIncompleteShardSetsAreRefused) {
    ScratchFolder folder;
    writeFile(folder.path / "a.csv", grid);
    // Grid b: the same header and rows, one value changed.
    std::string other = grid;
    other.replace(other.find("east"), 4, "EAST");
    writeFile(folder.path / "b.csv", other);
    for (const char* g : {"a", "b"}) {
        for (int k = 0; k < 3; ++k) {
            const std::string shard = std::string(g) + std::to_string(k) + ".csv";
            ASSERT_EQ(
                runSweep({std::string(g) + ".csv", shard, "--shard", std::to_string(k) + "/3"}, folder.path).status, 0);
        }
    }
    struct Case {
        std::vector<std::string> shards;
        const char* fault;
    };
    const Case cases[] = {
        {{"a0.csv", "a1.csv", "b2.csv"}, "vialpolicy-sweep: b2.csv comes from another grid than a0.csv"},
        {{"a0.csv", "a2.csv"}, "vialpolicy-sweep: rows 1, 4 of the grid's 5 are in none of the tables"},
        {{"a0.csv", "a1.csv", "a2.csv", "a1.csv"}, "vialpolicy-sweep: row 1 is in both a1.csv and a1.csv"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words{"--merge", "merged.csv"};
        words.insert(words.end(), c.shards.begin(), c.shards.end());
        const ProgramRun run = runSweep(words, folder.path);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errors.rfind(c.fault, 0), 0u) << run.errors;
        EXPECT_FALSE(std::filesystem::exists(folder.path / "merged.csv"));
    }
    // A refused row is in its shard's table, so the merge knows the set is complete.
    writeFile(folder.path / "r.csv",
              "sessions,demand,vials,vial_size,slots,opening_slots\n"
              "1,2,1,1,3,0\n1,2,1,0,3,0\n1,2,1,1,3,0\n");
    ASSERT_EQ(runSweep({"r.csv", "whole.csv"}, folder.path).status, 1);
    ASSERT_EQ(runSweep({"r.csv", "r0.csv", "--shard", "0/2"}, folder.path).status, 0);
    ASSERT_EQ(runSweep({"r.csv", "r1.csv", "--shard", "1/2"}, folder.path).status, 1);
    const ProgramRun merged = runSweep({"--merge", "merged.csv", "r1.csv", "r0.csv"}, folder.path);
    ASSERT_EQ(merged.status, 0) << merged.errors;
    EXPECT_EQ(readFile(folder.path / "merged.csv"), readFile(folder.path / "whole.csv"));
}

// A shard without rows, or one cut down to its header, still names its
// grid: a merge that does not cover the grid is refused, whatever the
// shards hold, and answered at once whatever number of rows they claim.
TEST(SweepProgram, ShardsWithoutRowsStillProveWhichGridTheyBelongTo) {
    ScratchFolder folder;
    const std::string small =
        "sessions,demand,vials,vial_size,slots,opening_slots\n1,2,1,1,3,0\n2,3,2,2,3,1\n3,9,2,3,6,2\n";
    writeFile(folder.path / "grid.csv", small);
    ASSERT_EQ(runSweep({"grid.csv", "whole.csv"}, folder.path).status, 0);
    std::vector<std::string> all{"--merge", "all.csv"};
    for (int k = 0; k < 8; ++k) {
        const std::string shard = std::string("e").append(std::to_string(k)).append(".csv");
        ASSERT_EQ(runSweep({"grid.csv", shard, "--shard", std::to_string(k).append("/8")}, folder.path).status, 0);
        all.push_back(shard);
    }
    // Eight shards, five of them without rows: the unsharded table.
    const ProgramRun merged = runSweep(all, folder.path);
    ASSERT_EQ(merged.status, 0) << merged.errors;
    EXPECT_EQ(readFile(folder.path / "all.csv"), readFile(folder.path / "whole.csv"));

    const std::string full = readFile(folder.path / "e0.csv");
    writeFile(folder.path / "cut.csv", full.substr(0, full.find('\n') + 1));
    struct Case {
        std::vector<std::string> shards;
        std::string fault;
    };
    const Case cases[] = {
        {{"e5.csv", "e6.csv", "e7.csv"}, "vialpolicy-sweep: rows 0, 1, 2 of the grid's 3 are in none of the tables"},
        {{"cut.csv"}, "vialpolicy-sweep: rows 0, 1, 2 of the grid's 3 are in none of the tables"},
        {{"cut.csv", "e1.csv", "e2.csv", "e5.csv"}, "vialpolicy-sweep: row 0 of the grid's 3 is in none of the tables"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words{"--merge", "m.csv"};
        words.insert(words.end(), c.shards.begin(), c.shards.end());
        const ProgramRun run = runSweep(words, folder.path);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errors.rfind(c.fault, 0), 0u) << run.errors;
        EXPECT_FALSE(std::filesystem::exists(folder.path / "m.csv"));
    }

    // A fingerprint edited to claim a billion rows, or the most there can be.
    const std::string fingerprint = full.substr(full.rfind("=3:") + 1, 2 + 16);
    for (const std::string claimed : {"1000000000", "9223372036854775807"}) {
        std::string edited = full;
        for (std::size_t at = edited.find(fingerprint); at != std::string::npos; at = edited.find(fingerprint, at)) {
            edited.replace(at, 1, claimed);
        }
        writeFile(folder.path / "huge.csv", edited);
        const auto start = std::chrono::steady_clock::now();
        const ProgramRun run = runSweep({"--merge", "m.csv", "huge.csv"}, folder.path);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errors, "vialpolicy-sweep: rows 1, 2, 3, 4, 5 and " + std::to_string(std::stoll(claimed) - 6) +
                                  " more of the grid's " + claimed +
                                  " are in none of the tables (is a shard missing?)\n");
        EXPECT_FALSE(std::filesystem::exists(folder.path / "m.csv"));
    }
}

// What the sweep reads must be a file: a folder given as the grid or as a
// shard is named with the system's reason.
TEST(SweepProgram, AFolderIsNoGridAndNoShard) {
    ScratchFolder folder;
    std::filesystem::create_directory(folder.path / "dir");
    writeFile(folder.path / "grid.csv", grid);
    ASSERT_EQ(runSweep({"grid.csv", "s.csv", "--shard", "0/1"}, folder.path).status, 0);
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"dir", "out.csv"}, std::vector<std::string>{"--merge", "out.csv", "s.csv", "dir"}}) {
        const ProgramRun run = runSweep(words, folder.path);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errors, "vialpolicy-sweep: dir: cannot read: Is a directory\n");
        EXPECT_FALSE(std::filesystem::exists(folder.path / "out.csv"));
    }
}

// An output that cannot be created is told before any scenario is evaluated:
// no progress line, only the failure.
TEST(SweepProgram, AnOutputThatCannotBeCreatedIsToldBeforeAnyScenarioRuns) {
    ScratchFolder folder;
    writeFile(folder.path / "grid.csv", grid);
    for (const std::string out : {"nodir/out.csv", ""}) {
        const ProgramRun run = runSweep({"grid.csv", out}, folder.path);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errors, "vialpolicy-sweep: " + out + ": cannot create: No such file or directory\n");
    }
    EXPECT_EQ(namesIn(folder.path), std::vector<std::string>{"grid.csv"});
}

// The table's temporary file exists from before the first scenario: a
// signal while the scenarios run (here SIGUSR1, which ends a process that
// does not catch it) removes it, and the old table stays.
TEST(SweepProgram, ASignalWhileScenariosRunLeavesNoTemporaryFile) {
    ScratchFolder folder;
    std::string slow = "sessions,demand,vials,vial_size,slots,opening_slots\n";
    for (int row = 0; row < 40; ++row) {
        slow += "300," + std::to_string(150 + row) + ",400,3,2,1\n";
    }
    writeFile(folder.path / "grid.csv", slow);
    writeFile(folder.path / "out.csv", "old\n");
    bool caught = false;
    for (int attempt = 0; attempt < 3 && !caught; ++attempt) {
        const pid_t child =
            startProgram(VIALPOLICY_SWEEP_EXECUTABLE, {"grid.csv", "out.csv", "--jobs", "1"}, folder.path, "/dev/null",
                         "/dev/null");
        ASSERT_GT(child, 0);
        int status = 0;
        for (;;) {
            if (waitpid(child, &status, WNOHANG) == child) {
                break;
            }
            if (namesIn(folder.path).size() > 2) {  // the temporary file is there
                kill(child, SIGUSR1);
                waitpid(child, &status, 0);
                caught = true;
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGUSR1) << status;
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    ASSERT_TRUE(caught) << "the sweep never made its temporary file";
    EXPECT_EQ(readFile(folder.path / "out.csv"), "old\n");
    EXPECT_EQ(namesIn(folder.path), (std::vector<std::string>{"grid.csv", "out.csv"}));
}

// "-" and /dev/stdout are standard output as the shell opened it: after ">>"
// the table is appended, never put in place of the file.
TEST(SweepProgram, StandardOutputIsWrittenAsTheShellOpenedIt) {
    ScratchFolder folder;
    writeFile(folder.path / "grid.csv", grid);
    ASSERT_EQ(runSweep({"grid.csv", "whole.csv"}, folder.path).status, 0);
    const std::string table = readFile(folder.path / "whole.csv");
    ASSERT_EQ(runSweep({"grid.csv", "s.csv", "--shard", "0/1"}, folder.path).status, 0);
    for (const std::string out : {"-", "/dev/stdout"}) {
        SCOPED_TRACE(out);
        writeFile(folder.path / "log.csv", "old\n");
        const ProgramRun appended = runProgram(
            "/bin/sh", {"-c", "exec \"$0\" grid.csv \"$1\" >> log.csv", VIALPOLICY_SWEEP_EXECUTABLE, out}, folder.path);
        EXPECT_EQ(appended.status, 0) << appended.errors;
        EXPECT_EQ(readFile(folder.path / "log.csv"), "old\n" + table);
        const ProgramRun merged = runProgram(
            "/bin/sh", {"-c", "exec \"$0\" --merge \"$1\" s.csv >> log.csv", VIALPOLICY_SWEEP_EXECUTABLE, out},
            folder.path);
        EXPECT_EQ(merged.status, 0) << merged.errors;
        EXPECT_EQ(readFile(folder.path / "log.csv"), "old\n" + table + table);
        const ProgramRun piped = runSweep({"grid.csv", out}, folder.path);
        EXPECT_EQ(piped.status, 0);
        EXPECT_EQ(piped.out, table);
    }
    EXPECT_EQ(namesIn(folder.path), (std::vector<std::string>{"grid.csv", "log.csv", "s.csv", "whole.csv"}));
}

TEST(SweepProgram, ATableNeverReplacesItsOwnGridOrShard) {
    ScratchFolder folder;
    writeFile(folder.path / "grid.csv", grid);
    std::filesystem::create_directory(folder.path / "sub");
    std::filesystem::create_symlink("../grid.csv", folder.path / "sub" / "link.csv");
    std::filesystem::create_hard_link(folder.path / "grid.csv", folder.path / "hard.csv");
    for (const std::string out : {"grid.csv", "./grid.csv", "sub/../grid.csv", "sub/link.csv", "hard.csv"}) {
        const ProgramRun run = runSweep({"grid.csv", out}, folder.path);
        EXPECT_EQ(run.status, 2) << out;
        EXPECT_EQ(run.errors, "vialpolicy-sweep: " + out + " is the grid itself; give the table another name\n");
        EXPECT_EQ(readFile(folder.path / "grid.csv"), grid);
    }
    ASSERT_EQ(runSweep({"grid.csv", "s0.csv", "--shard", "0/1"}, folder.path).status, 0);
    const std::string shard = readFile(folder.path / "s0.csv");
    const ProgramRun merge = runSweep({"--merge", "s0.csv", "s0.csv"}, folder.path);
    EXPECT_EQ(merge.status, 2);
    EXPECT_EQ(readFile(folder.path / "s0.csv"), shard);
}

TEST(SweepProgram, NamesInMessagesCannotForgeLines) {
    ScratchFolder folder;
    const ProgramRun run = runSweep({"no\nvialpolicy-sweep: 0 of 0 scenarios refused", "out.csv"}, folder.path);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    EXPECT_EQ(run.errors.rfind("vialpolicy-sweep: no\\nvialpolicy-sweep: 0 of 0 scenarios refused: cannot read", 0), 0u)
        << run.errors;
    writeFile(folder.path / "grid.csv", "sessions,demand,vials,vial_size,slots,opening_slots,\"x\ry\",\"x\ry\"\n");
    const ProgramRun twice = runSweep({"grid.csv", "out.csv"}, folder.path);
    EXPECT_EQ(twice.status, 2);
    EXPECT_EQ(twice.errors, "vialpolicy-sweep: grid.csv line 1: the column x\\ry is named twice\n");
}

TEST(SweepProgram, HelpOrVersionThatCannotBeWrittenIsAFailure) {
    ScratchFolder folder;
    for (const char* option : {"--help", "--version"}) {
        const ProgramRun full = runProgram(
            "/bin/sh", {"-c", "exec \"$0\" \"$1\" > /dev/full", VIALPOLICY_SWEEP_EXECUTABLE, option}, folder.path);
        EXPECT_EQ(full.status, 1) << option;
        EXPECT_EQ(full.errors, "vialpolicy-sweep: cannot write to standard output: No space left on device\n");
        EXPECT_EQ(runSweep({option}, folder.path).status, 0);
    }
}

TEST(SweepProgram, AScenarioLargerThanMemoryIsItsRowsFault) {
    ScratchFolder folder;
    // Line 3: a hundred thousand sessions with a million vials: the values
    // of every session and vial count alone take some 4 TB.
    writeFile(folder.path / "grid.csv",
              "sessions,demand,vials,vial_size,slots,opening_slots\n"
              "2,3,2,2,3,1\n100000,10,1000000,10,100,0\n1,2,1,1,3,0\n");
    const ProgramRun run = runSweep({"grid.csv", "out.csv", "--jobs", "2"}, folder.path);
    EXPECT_EQ(run.status, 1);
    const std::string told = "vialpolicy-sweep: grid.csv line 3: not enough memory: the tables of this run need ";
    const std::size_t at = run.errors.find(told);
    EXPECT_NE(at, std::string::npos) << run.errors;
    // Told once, as its scenario ended: not again after the sweep.
    EXPECT_EQ(run.errors.find("grid.csv line 3", at + told.size()), std::string::npos) << run.errors;
    const auto rows = readTable(readFile(folder.path / "out.csv"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].at("row"), "2");
}

TEST(SweepProgram, ARowIsShortOfMemoryByWhatHappenedNotByItsWords) {
    // Line 2 does not fit in memory; line 3 is refused for a value made of
    // the words of a memory shortage, which its fault then quotes; line 4 is
    // evaluated.
    Grid grid;
    std::string reason;
    ASSERT_TRUE(readSweepGrid("sessions,demand,vials,vial_size,slots,opening_slots,return_probability\n"
                              "100000,10,1000000,10,100,0,\n"
                              "2,3,2,2,3,1,not enough memory\n"
                              "2,3,2,2,3,1,\n",
                              grid, &reason))
        << reason;
    SweepOptions options;
    options.jobs = 1;
    std::vector<std::string> watched;
    SweepWatch watch;
    watch.scenarioDone = [&](std::int64_t line, const std::string& fault) {
        watched.push_back(std::to_string(line) + ": " + fault);
    };
    const SweepTableRun run = sweepGrid(grid, options, {}, watch);
    ASSERT_EQ(run.faults.size(), 2u);
    EXPECT_EQ(run.faults[0].line, 2);
    EXPECT_TRUE(run.faults[0].memory);
    EXPECT_TRUE(run.faults[0].toldWhileRunning);
    EXPECT_EQ(run.faults[0].reason.rfind("not enough memory: the tables of this run need ", 0), 0u)
        << run.faults[0].reason;
    EXPECT_EQ(run.faults[1].line, 3);
    EXPECT_FALSE(run.faults[1].memory);
    EXPECT_TRUE(run.faults[1].toldWhileRunning);
    EXPECT_NE(run.faults[1].reason.find("not enough memory"), std::string::npos) << run.faults[1].reason;
    ASSERT_EQ(watched.size(), 3u);
    EXPECT_EQ(watched[0], "2: " + run.faults[0].reason);
    EXPECT_EQ(watched[1], "3: " + run.faults[1].reason);
    EXPECT_EQ(watched[2], "4: ");
    EXPECT_EQ(std::count(run.table.begin(), run.table.end(), '\n'), 2) << run.table;
}

// Runs the sweep with the address space of the process limited to kilobytes.
ProgramRun runSweepWithin(long kilobytes, const std::vector<std::string>& arguments,
                          const std::filesystem::path& folder) {
    std::vector<std::string> words{"-c", "ulimit -v " + std::to_string(kilobytes) + " && exec \"$0\" \"$@\"",
                                   VIALPOLICY_SWEEP_EXECUTABLE};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return runProgram("/bin/sh", words, folder);
}

// AddressSanitizer needs far more address space than any limit here leaves.
#if defined(__SANITIZE_ADDRESS__)
#define SKIP_UNDER_SANITIZERS() GTEST_SKIP() << "address space limits do not apply under AddressSanitizer"
#else
#define SKIP_UNDER_SANITIZERS() (void)0
#endif

TEST(SweepProgram, ThreadsThatCannotBeHadMeanFewerThreads) {
    SKIP_UNDER_SANITIZERS();
    ScratchFolder folder;
    std::string text = "sessions,demand,vials,vial_size,slots,opening_slots\n";
    for (int i = 0; i < 300; ++i) {
        text += "2,3,2,2,3,1\n";
    }
    writeFile(folder.path / "grid.csv", text);
    // A thousand threads' stacks do not fit in a gigabyte of address space.
    const ProgramRun run = runSweepWithin(1'000'000, {"grid.csv", "out.csv", "--jobs", "1000"}, folder.path);
    ASSERT_EQ(run.status, 0) << run.errors.substr(run.errors.size() > 2000 ? run.errors.size() - 2000 : 0);
    const auto rows = readTable(readFile(folder.path / "out.csv"));
    ASSERT_EQ(rows.size(), 300u);
    EXPECT_EQ(rows[299].at("optimal_vaccinations"), "2.765625");
}

TEST(SweepProgram, AnAllocationThatFailsEndsOnlyItsRow) {
    SKIP_UNDER_SANITIZERS();
    ScratchFolder folder;
    // Line 2 needs more memory than the limit leaves once its tables are
    // made; lines 3 and 4 are small.
    writeFile(folder.path / "grid.csv",
              "sessions,demand,vials,vial_size,slots,opening_slots\n"
              "1,0,1,1,1020,510\n2,3,2,2,3,1\n1,2,1,1,3,0\n");
    const ProgramRun run = runSweepWithin(60'000, {"grid.csv", "out.csv", "--jobs", "1"}, folder.path);
    ASSERT_TRUE(run.status == 0 || run.status == 1) << run.status << run.errors;
    if (run.status == 1) {
        EXPECT_NE(run.errors.find("vialpolicy-sweep: grid.csv line 2: not enough memory"), std::string::npos)
            << run.errors;
    }
    const auto rows = readTable(readFile(folder.path / "out.csv"));
    ASSERT_EQ(rows.size(), run.status == 0 ? 3u : 2u);
    EXPECT_EQ(rows.back().at("row"), "2");
    EXPECT_EQ(rows[rows.size() - 2].at("optimal_vaccinations"), "2.765625");
}

// Under an address-space limit the workers' stacks and malloc arenas take
// room as they start, and the room the system reports moves with them and
// with the scenarios' own tables. Whatever fits alone is still evaluated,
// every run ends, and every run writes the same table as one without the
// limit: fewer scenarios at once where the room asks for it. (Asked for
// fifteen at once, the workers' arenas alone would take three times the
// room.)
TEST(SweepProgram, UnderAnAddressSpaceLimitEveryScenarioThatFitsAloneIsEvaluatedEveryTime) {
    SKIP_UNDER_SANITIZERS();
    ScratchFolder folder;
    std::string text = "sessions,demand,vials,vial_size,slots,opening_slots\n";
    for (int i = 0; i < 24; ++i) {
        text += "52,2000,150,20,96,10\n";
    }
    // Beside them one whose tables take more than half the room left by
    // the limit below: it leaves room for fewer workers still.
    text += "1000,1000,2800,1,2,1\n";
    writeFile(folder.path / "grid.csv", text);
    const ProgramRun free = runSweep({"grid.csv", "free.csv", "--rules"}, folder.path);
    ASSERT_EQ(free.status, 0) << free.errors;
    const std::string expected = readFile(folder.path / "free.csv");
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::string out = "limited-" + std::to_string(attempt) + ".csv";
        // A run that hangs is ended, and fails, after two minutes.
        const ProgramRun run = runProgram(
            "/bin/sh",
            {"-c", "ulimit -v 300000 && exec timeout 120 \"$0\" grid.csv \"$1\" --rules --jobs 15",
             VIALPOLICY_SWEEP_EXECUTABLE, out},
            folder.path);
        ASSERT_EQ(run.status, 0) << "attempt " << attempt << ": "
                                 << run.errors.substr(run.errors.size() > 2000 ? run.errors.size() - 2000 : 0);
        EXPECT_EQ(readFile(folder.path / out), expected) << "attempt " << attempt;
    }
}

}  // namespace
}  // namespace vialpolicy::testing
