// How many vials to order: the smallest stock whose expected vaccinations,
// as the result files write them, reach a share of the patients, exactly in
// decimals. The cases are the page's own (tests/web/unit), so that the page
// and the programs give one figure.
#include "results/VialsToOrder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "io/NumberText.h"
#include "policy/VialStock.h"
#include "results/ResultFiles.h"
#include "run/ArgumentAcceptance.h"
#include "run/CommandLine.h"
#include "support/ModelRuns.h"
#include "support/RunProgram.h"

namespace vialpolicy {
namespace {

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::istringstream in(text);
    for (std::string piece; std::getline(in, piece, separator);) {
        pieces.push_back(piece);
    }
    return pieces;
}

TEST(VialsToOrder, TheCasesThePageGives) {
    std::ifstream file(std::string(VIALPOLICY_SOURCE_DIR) + "/tests/web/unit/vials-to-order-cases.txt");
    ASSERT_TRUE(file);
    int cases = 0;
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const std::vector<std::string> fields = split(line, ';');
        ASSERT_EQ(fields.size(), 4u) << line;
        SCOPED_TRACE(line.substr(0, 40));
        const std::optional<std::int32_t> found = vialsForTarget(split(fields[3], ','), fields[0], fields[1]);
        EXPECT_EQ(found ? std::to_string(*found) : "none", fields[2]);
        ++cases;
    }
    EXPECT_GE(cases, 30);
}

TEST(VialsToOrder, DecimalsAreComparedExactly) {
    // 95% of 150 is 142.5 exactly; in binary floating point 0.95 x 150 is not.
    EXPECT_EQ(decimalReaches("142.5", "0.95", "150"), true);
    EXPECT_EQ(decimalReaches("142.49999999999999", "0.95", "150"), false);
    EXPECT_EQ(decimalReaches("1.425e+02", "0.95", "150"), true);
    EXPECT_EQ(decimalReaches("0.3", "0.1", "3"), true);
    EXPECT_EQ(decimalReaches("0", "0.5", "0"), true);
    EXPECT_EQ(decimalReaches("2.5e-05", "0.5", "5e-5"), true);
    EXPECT_EQ(decimalReaches("2.4e-05", "0.5", "5e-5"), false);
    EXPECT_EQ(decimalReaches("abc", "0.5", "1"), std::nullopt);
    EXPECT_EQ(decimalReaches("1", "0.5", "-1"), std::nullopt);
}

TEST(VialsToOrder, TheShareIsAboveZeroAndAtMostOne) {
    for (const char* accepted : {"0.95", ".5", "1", "1.000", "9.5e-1", "0.0001", "1e0"}) {
        EXPECT_TRUE(readTargetShare(accepted, nullptr)) << accepted;
    }
    for (const char* refused : {"0", "0.0", "1.0001", "2", "-0.5", "+0.5", "95%", "", " 0.9", "0,9", "1e1", "nan"}) {
        std::string err;
        EXPECT_FALSE(readTargetShare(refused, &err)) << refused;
        EXPECT_EQ(err, "a share above 0 and at most 1, as a decimal number (0.95 is 95 in 100)");
    }
}

// The stocks read from an evaluation are those read from its files.
TEST(VialsToOrder, TheFirstSessionIsReadAsTheFilesWriteIt) {
    const ModelParameters params = testing::commandLine(20, 150, 20, 10, 16, 2);
    const ModelEvaluation evaluation = testing::evaluated(params);
    testing::ScratchFolder folder;
    std::vector<std::string> faults;
    ASSERT_TRUE(writeResultFiles(folder.path.string() + "/", params.Nses, params.IInv, evaluation.results, &faults));
    for (const auto& [name, table] : {std::pair{"ExpectedVaccinations.CSV", &evaluation.results.expectedVaccinations},
                                      std::pair{"GreedyExpectedVaccinations.CSV",
                                                &evaluation.results.greedyExpectedVaccinations}}) {
        const std::string text = testing::readFile(folder.path / name);
        std::vector<std::string> row = split(text.substr(0, text.find('\n')), ',');
        std::vector<std::string> byStock{"0"};
        byStock.insert(byStock.end(), row.rbegin(), row.rend());
        EXPECT_EQ(firstSessionByStock(*table, params.Nses, params.IInv), byStock) << name;
    }
    // The page's answer for this clinic (the cases above): 20 and none of 20 vials for 95%.
    const VialsToOrder found = vialsToOrder(evaluation.results, params, "0.95");
    EXPECT_EQ(found.optimal, 20);
    EXPECT_EQ(found.greedy, std::nullopt);
    const VialsToOrder half = vialsToOrder(evaluation.results, params, "0.5");
    EXPECT_EQ(half.optimal, 10);
    EXPECT_EQ(half.greedy, 11);
}

// With deliveries the files hold the stocks up to the storage limit: the
// figure is read over all of them, as the page reads the file's first row.
TEST(VialsToOrder, WithDeliveriesEveryStockTheFilesHoldIsRead) {
    ModelParameters params = testing::commandLine(12, 90, 4, 10, 16, 2);
    params.deliveries = {0, 0, 3};
    params.storageLimit = 12;
    ASSERT_FALSE(findArgumentFault(params));
    const ModelEvaluation evaluation = testing::evaluated(params);
    testing::ScratchFolder folder;
    std::vector<std::string> faults;
    const std::int32_t stocks = vialStockOf(params).vialsLast;
    ASSERT_GT(stocks, params.IInv);
    ASSERT_TRUE(writeResultFiles(folder.path.string() + "/", params.Nses, stocks, evaluation.results, &faults));
    const std::string text = testing::readFile(folder.path / "ExpectedVaccinations.CSV");
    std::vector<std::string> row = split(text.substr(0, text.find('\n')), ',');
    std::vector<std::string> byStock{"0"};
    byStock.insert(byStock.end(), row.rbegin(), row.rend());
    for (const char* share : {"0.5", "0.8", "0.9", "0.99"}) {
        SCOPED_TRACE(share);
        EXPECT_EQ(vialsToOrder(evaluation.results, params, share).optimal,
                  vialsForTarget(byStock, share, roundTripText(params.TDem)));
    }
}

// The programs give the same figure: the calculator's line after its
// progress, the sweep's columns, the report's paragraph.
TEST(VialsToOrder, EveryProgramGivesIt) {
    const std::vector<std::string> clinic{"20", "150", "20", "10", "16", "2", "./"};
    testing::ScratchFolder folder;
    std::vector<std::string> words = clinic;
    words.insert(words.end(), {"--target-share", "0.5"});
    const testing::ProgramRun calculated = testing::runProgram(VIALPOLICY_EXECUTABLE, words, folder.path);
    ASSERT_EQ(calculated.status, 0) << calculated.errors;
    EXPECT_TRUE(calculated.out.ends_with(
        "100%\nVials to order for 0.5 of the 150 expected patients: 10 with the optimal policy, 11 always opening\n"))
        << calculated.out;
    // Without the option, the calculator's bytes of always.
    testing::ScratchFolder plain;
    const testing::ProgramRun without = testing::runProgram(VIALPOLICY_EXECUTABLE, clinic, plain.path);
    EXPECT_TRUE(without.out.ends_with("100%")) << without.out;
    for (const std::string& name : testing::resultFileNames()) {
        EXPECT_EQ(testing::readFile(folder.path / name), testing::readFile(plain.path / name)) << name;
    }
    // A share outside (0, 1] is refused before anything is computed.
    for (const char* refused : {"0", "1.5", "0,5"}) {
        testing::ScratchFolder none;
        std::vector<std::string> bad = clinic;
        bad.insert(bad.end(), {"--target-share", refused});
        const testing::ProgramRun run = testing::runProgram(VIALPOLICY_EXECUTABLE, bad, none.path);
        EXPECT_EQ(run.status, 2) << refused;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.errors.rfind("vialpolicy: --target-share takes a share above 0 and at most 1", 0), 0u)
            << run.errors;
        EXPECT_EQ(testing::entriesIn(none.path), 0u);
    }

    testing::writeFile(folder.path / "grid.csv",
                       "sessions,demand,vials,vial_size,slots,opening_slots\n20,150,20,10,16,2\n6,40,10,5,10,2\n");
    const testing::ProgramRun swept = testing::runProgram(
        VIALPOLICY_SWEEP_EXECUTABLE, {"grid.csv", "out.csv", "--target-share=0.95"}, folder.path);
    ASSERT_EQ(swept.status, 0) << swept.errors;
    const std::vector<std::string> lines = split(testing::readFile(folder.path / "out.csv"), '\n');
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[0].ends_with(",optimal_vials_to_order,greedy_vials_to_order")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with(",20,")) << lines[1];     // none of the 20 vials always opening
    EXPECT_TRUE(lines[2].ends_with(",10,")) << lines[2];     // the page's cases: 10, none

    const testing::ProgramRun reported =
        testing::runProgram(VIALPOLICY_REPORT_EXECUTABLE, {"20", "150", "20", "10", "16", "2", "./", "--quiet"},
                            folder.path);
    ASSERT_EQ(reported.status, 0) << reported.errors;
    EXPECT_NE(testing::readFile(folder.path / "Report.html")
                  .find("<p id=\"vials-to-order\" data-target-share=\"0.95\" data-optimal=\"20\" data-greedy=\"\">"),
              std::string::npos);
}

}  // namespace
}  // namespace vialpolicy
