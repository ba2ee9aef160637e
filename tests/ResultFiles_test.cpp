// The five result files written from hand-filled tables and read back byte
// for byte: which entries are written, in which order, how numbers look,
// where the files go, and what happens when one cannot be written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "policy/ResultTables.h"
#include "results/ResultFiles.h"
#include "support/RunProgram.h"

namespace vialpolicy {
namespace {

using testing::lines;
using testing::entriesIn;
using testing::readFile;
using testing::resultFileNames;
using testing::ScratchFolder;

// The files written as the calculator writes them: a line on errors for
// each file not written, under the calculator's name. Returns how many; the
// answer, true only when all five are written, agrees.
int writeTold(const std::string& dirpath, std::int32_t Nses, std::int32_t IInv, const ResultTables& results,
              std::ostream& errors) {
    std::vector<std::string> faults{"left from before"};
    const bool written = writeResultFiles(dirpath, Nses, IInv, results, &faults);
    EXPECT_EQ(written, faults.empty());
    for (const std::string& fault : faults) {
        EXPECT_EQ(fault.find('\n'), std::string::npos) << fault;
        errors << "vialpolicy: " << fault << '\n';
    }
    return static_cast<int>(faults.size());
}

// Zero-filled tables for sessions t = 0..T+1 and vial counts d = 0..D.
ResultTables makeTables(std::int32_t T, std::int32_t D) {
    const std::size_t sessions = static_cast<std::size_t>(T) + 2;
    const std::size_t vials = static_cast<std::size_t>(D) + 1;
    ResultTables results;
    allocateTable(results.optimalClose, sessions, vials);
    for (Table2<double>* table : {&results.expectedVaccinations, &results.greedyExpectedVaccinations,
                                  &results.expectedOpen, &results.greedyExpectedOpen}) {
        allocateTable(*table, sessions, vials);
    }
    return results;
}

std::vector<std::string> readResults(const std::string& prefix) {
    std::vector<std::string> contents;
    for (const std::string& name : resultFileNames()) {
        contents.push_back(readFile(prefix + name));
    }
    return contents;
}

// T = 2 sessions, D = 3 vials. Every entry the files must not show holds a
// value of its own.
ResultTables layoutTables() {
    constexpr std::int32_t T = 2;
    constexpr std::int32_t D = 3;
    ResultTables results = makeTables(T, D);
    Table2<double>* opening[] = {&results.expectedVaccinations, &results.greedyExpectedVaccinations,
                                 &results.expectedOpen, &results.greedyExpectedOpen};
    for (Table2<double>* table : opening) {
        for (std::int32_t t = 0; t <= T + 1; ++t) {
            for (std::int32_t d = 0; d <= D; ++d) {
                table->at(t, d) = 99.0;  // no vial, outside the horizon
            }
        }
    }
    for (std::int32_t t = 0; t <= T + 1; ++t) {
        for (std::int32_t d = 0; d <= D; ++d) {
            results.optimalClose.at(t, d) = 9;
        }
    }
    for (std::int32_t t = 1; t <= T; ++t) {
        for (std::int32_t d = 1; d <= D; ++d) {
            results.expectedVaccinations.at(t, d) = t * 10 + d + 0.5;
            results.greedyExpectedVaccinations.at(t, d) = t * 10 + d + 0.25;
            results.expectedOpen.at(t, d) = t + d / 4.0;
            results.greedyExpectedOpen.at(t, d) = t * 100 + d;
            results.optimalClose.at(t, d) = t == 1 ? 2 : d - 1;
        }
    }
    return results;
}

const std::vector<std::string> layoutFiles = {
    "2,1,0,\n2,2,2,\n",
    "23.5,22.5,21.5,\n13.5,12.5,11.5,\n",
    "23.25,22.25,21.25,",  // first session of the horizon only, no line end
    "2.75,2.5,2.25,\n1.75,1.5,1.25,\n",
    "203,202,201,\n103,102,101,\n",
};

TEST(ResultFiles, RowsPerSessionFieldsPerVialCount) {
    ScratchFolder folder;
    const std::string prefix = folder.path.string() + "/";
    std::ostringstream errors;
    EXPECT_EQ(writeTold(prefix, 2, 3, layoutTables(), errors), 0);
    EXPECT_EQ(errors.str(), "");
    EXPECT_EQ(readResults(prefix), layoutFiles);
    EXPECT_EQ(entriesIn(folder.path), 5u);
}

struct FormatCase {
    double value;
    const char* text;
};

// Six significant digits; fixed notation for decimal exponents -4 to 5,
// scientific otherwise; no trailing zeros.
const FormatCase formatCases[] = {
    {0.0, "0"},
    {2.5, "2.5"},
    {12.0, "12"},
    {100.0, "100"},
    {1.0 / 3.0, "0.333333"},
    {2.0 / 3.0, "0.666667"},
    {5.3240963, "5.3241"},
    {0.0001, "0.0001"},
    {0.000123456789, "0.000123457"},
    {0.00001234, "1.234e-05"},
    {123456.4, "123456"},
    {999999.0, "999999"},
    {999999.5, "1e+06"},  // rounds up to seven digits, so the exponent is 6
    {1000000.0, "1e+06"},
    {1234567.0, "1.23457e+06"},
    {1e-300, "1e-300"},
};

TEST(ResultFiles, NumberFormatting) {
    constexpr std::int32_t D = static_cast<std::int32_t>(std::size(formatCases));
    ResultTables results = makeTables(1, D);
    std::string row;
    for (std::int32_t i = 0; i < D; ++i) {
        results.expectedVaccinations.at(1, D - i) = formatCases[i].value;  // fields run from d = D down
        row += std::string(formatCases[i].text) + ",";
    }
    results.optimalClose.at(1, D) = 0;
    results.optimalClose.at(1, D - 1) = 7;
    results.optimalClose.at(1, D - 2) = 2147483647;

    ScratchFolder folder;
    const std::string prefix = folder.path.string() + "/";
    std::ostringstream errors;
    ASSERT_EQ(writeTold(prefix, 1, D, results, errors), 0);
    EXPECT_EQ(readFile(prefix + "ExpectedVaccinations.CSV"), row + "\n");
    EXPECT_EQ(readFile(prefix + "OptimalClose.CSV").substr(0, 15), "0,7,2147483647,");
}

TEST(ResultFiles, NoSessionOrNoVial) {
    ScratchFolder folder;
    std::ostringstream errors;

    // No session: four empty files; the greedy file reads session index 0,
    // which holds zeros, once per vial count.
    const std::string none = folder.path.string() + "/no-session-";
    ResultTables noSession = makeTables(0, 2);
    noSession.greedyExpectedVaccinations.at(1, 2) = 5.0;  // row T + 1 is not read
    EXPECT_EQ(writeTold(none, 0, 2, noSession, errors), 0);
    EXPECT_EQ(readResults(none), (std::vector<std::string>{"", "", "0,0,", "", ""}));

    // No vial: one empty row per session; the greedy file is empty.
    const std::string noVial = folder.path.string() + "/no-vial-";
    ResultTables vialless = makeTables(3, 0);
    vialless.expectedVaccinations.at(3, 0) = 5.0;  // column d = 0 is not written
    vialless.greedyExpectedVaccinations.at(3, 0) = 5.0;
    EXPECT_EQ(writeTold(noVial, 3, 0, vialless, errors), 0);
    EXPECT_EQ(readResults(noVial), (std::vector<std::string>{"\n\n\n", "\n\n\n", "", "\n\n\n", "\n\n\n"}));
    EXPECT_EQ(errors.str(), "");
}

TEST(ResultFiles, PrefixIsPlainTextInFrontOfEachName) {
    ScratchFolder folder;
    std::filesystem::create_directory(folder.path / "sub");
    std::ostringstream errors;
    // A prefix ending in a separator names a folder; any other prefix starts
    // each file name.
    for (const std::string& prefix : {folder.path.string() + "/sub/", folder.path.string() + "/run7-"}) {
        SCOPED_TRACE(prefix);
        EXPECT_EQ(writeTold(prefix, 2, 3, layoutTables(), errors), 0);
        EXPECT_EQ(readResults(prefix), layoutFiles);
    }
    EXPECT_EQ(errors.str(), "");
    EXPECT_EQ(entriesIn(folder.path / "sub"), 5u);
    EXPECT_EQ(entriesIn(folder.path), 6u);  // sub and the five run7- files
    EXPECT_TRUE(std::filesystem::exists(folder.path / "run7-GreedyExpectedOpen.CSV"));
}

TEST(ResultFiles, WritingAgainReplacesTheFiles) {
    ScratchFolder folder;
    const std::string prefix = folder.path.string() + "/";
    for (const std::string& name : resultFileNames()) {
        testing::writeFile(prefix + name, std::string(500, 'x') + "\nan older and much longer file\n");
    }
    std::ostringstream errors;
    EXPECT_EQ(writeTold(prefix, 2, 3, layoutTables(), errors), 0);
    EXPECT_EQ(readResults(prefix), layoutFiles);
}

// Files go to the disk together, but a file written through is finished
// before the next is opened: one reader taking FIFOs in turn, as `cat` of
// the five names would, gets every file whole and the run ends.
TEST(ResultFiles, FifosReadOneAfterAnotherEachGetTheirFileWhole) {
    ScratchFolder folder;
    const std::string prefix = folder.path.string() + "/";
    for (const std::string& name : resultFileNames()) {
        ASSERT_EQ(mkfifo((prefix + name).c_str(), 0600), 0);
    }
    std::vector<std::string> received;
    std::thread reader([&] {
        for (const std::string& name : resultFileNames()) {
            received.push_back(readFile(prefix + name));
        }
    });
    std::ostringstream errors;
    EXPECT_EQ(writeTold(prefix, 2, 3, layoutTables(), errors), 0);
    reader.join();
    EXPECT_EQ(received, layoutFiles);
    EXPECT_EQ(errors.str(), "");
}

// Formed side by side on several workers, the files are the bytes one
// worker writes, each larger than the buffer it is formed in; a FIFO among
// them is still written through in its turn, whole.
TEST(ResultFiles, SideBySideTheSameBytes) {
    const std::int32_t T = 150;
    const std::int32_t D = 1200;
    ResultTables results = makeTables(T, D);
    for (std::int32_t t = 1; t <= T; ++t) {
        for (std::int32_t d = 1; d <= D; ++d) {
            results.optimalClose.at(t, d) = (t * 31 + d * 7) % 97;
            results.expectedVaccinations.at(t, d) = t * 1.25 + d / 7.0;
            results.greedyExpectedVaccinations.at(t, d) = t / 3.0 + d;
            results.expectedOpen.at(t, d) = d * 0.001 + t;
            results.greedyExpectedOpen.at(t, d) = 1.0 / (t + d);
        }
    }
    ScratchFolder folder;
    const std::string one = folder.path.string() + "/one-";
    std::vector<std::string> faults;
    ASSERT_TRUE(writeResultFiles(one, T, D, results, &faults, {}, 1));
    const std::vector<std::string> expected = readResults(one);
    ASSERT_GT(expected[1].size(), std::size_t{1} << 20);
    const std::string many = folder.path.string() + "/many-";
    ASSERT_TRUE(writeResultFiles(many, T, D, results, &faults, {}, 4));
    EXPECT_EQ(readResults(many), expected);

    const std::string mixed = folder.path.string() + "/mixed-";
    ASSERT_EQ(mkfifo((mixed + "ExpectedVaccinations.CSV").c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = readFile(mixed + "ExpectedVaccinations.CSV"); });
    const bool written = writeResultFiles(mixed, T, D, results, &faults, {}, 4);
    reader.join();
    EXPECT_TRUE(written);
    EXPECT_EQ(received, expected[1]);
    for (const std::size_t i : {0u, 2u, 3u, 4u}) {
        EXPECT_EQ(readFile(mixed + resultFileNames()[i]), expected[i]) << resultFileNames()[i];
    }
}

TEST(ResultFiles, MissingFolderFailsEveryFileAndSaysSo) {
    ScratchFolder folder;
    const std::string prefix = folder.path.string() + "/missing/";
    std::ostringstream errors;
    EXPECT_EQ(writeTold(prefix, 2, 3, layoutTables(), errors), 5);
    const std::vector<std::string> messages = lines(errors.str());
    ASSERT_EQ(messages.size(), 5u) << errors.str();
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_NE(messages[i].find(prefix + resultFileNames()[i]), std::string::npos) << messages[i];
    }
    EXPECT_EQ(entriesIn(folder.path), 0u);
}

TEST(ResultFiles, OneFailedFileLeavesTheOthersWritten) {
    ScratchFolder folder;
    const std::string prefix = folder.path.string() + "/";
    // A folder where the second file should be cannot be opened as a file.
    std::filesystem::create_directory(prefix + "ExpectedVaccinations.CSV");
    std::ostringstream errors;
    EXPECT_EQ(writeTold(prefix, 2, 3, layoutTables(), errors), 1);
    const std::vector<std::string> messages = lines(errors.str());
    ASSERT_EQ(messages.size(), 1u) << errors.str();
    EXPECT_NE(messages[0].find(prefix + "ExpectedVaccinations.CSV"), std::string::npos) << messages[0];
    std::vector<std::string> expected = layoutFiles;
    expected[1] = "";  // a folder reads as nothing
    EXPECT_EQ(readResults(prefix), expected);
    EXPECT_TRUE(std::filesystem::is_directory(prefix + "ExpectedVaccinations.CSV"));
}

TEST(ResultFiles, FailedWritesAreReportedToo) {
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full to write into";
    }
    ScratchFolder folder;
    const std::string prefix = folder.path.string() + "/";
    // The device opens but refuses every byte: the second file fails at the
    // flush of its first line end, the third (which has none) when it is closed.
    std::filesystem::create_symlink("/dev/full", prefix + "ExpectedVaccinations.CSV");
    std::filesystem::create_symlink("/dev/full", prefix + "GreedyExpectedVaccinations.CSV");
    std::ostringstream errors;
    EXPECT_EQ(writeTold(prefix, 2, 3, layoutTables(), errors), 2);
    const std::vector<std::string> messages = lines(errors.str());
    ASSERT_EQ(messages.size(), 2u) << errors.str();
    EXPECT_NE(messages[0].find(prefix + "ExpectedVaccinations.CSV"), std::string::npos) << messages[0];
    EXPECT_NE(messages[1].find(prefix + "GreedyExpectedVaccinations.CSV"), std::string::npos) << messages[1];
    EXPECT_EQ(readFile(prefix + "OptimalClose.CSV"), layoutFiles[0]);
    EXPECT_EQ(readFile(prefix + "ExpectedOpen.CSV"), layoutFiles[3]);
    EXPECT_EQ(readFile(prefix + "GreedyExpectedOpen.CSV"), layoutFiles[4]);
}

// A stop while the files are formed, or before they reach the disk, leaves
// every old file as it was and no temporary file: asked again and again,
// the writing stops at the k-th question whatever k is (the first file's
// first megabyte, the last file's, the flushes), and without a stop the
// same writing replaces all five.
TEST(ResultFiles, AStopLeavesTheOldFilesAndNothingElse) {
    ScratchFolder folder;
    const std::string prefix = (folder.path / "").string();
    // 400 sessions of 2000 vials: 1.6 to 6.4 megabytes a file, so that each is
    // formed in several pieces.
    ResultTables results = makeTables(400, 2000);
    for (double& value : results.expectedVaccinations.values) {
        value = 1234.56789;
    }
    for (const std::string& name : resultFileNames()) {
        testing::writeFile(prefix + name, "old " + name);
    }
    int questions = 0;
    std::vector<std::string> faults{"left from before"};
    ASSERT_TRUE(writeResultFiles(prefix, 400, 2000, results, &faults, [&] {
        ++questions;
        return false;
    }));
    EXPECT_GE(questions, 5 + 5);  // a question for every megabyte formed, and before every flush
    const std::vector<std::string> written = readResults(prefix);
    for (int k = 1; k <= questions; ++k) {
        for (const std::string& name : resultFileNames()) {
            testing::writeFile(prefix + name, "old " + name);
        }
        int asked = 0;
        faults = {"left from before"};
        EXPECT_FALSE(writeResultFiles(prefix, 400, 2000, results, &faults, [&] { return ++asked >= k; }))
            << "stopped at question " << k;
        EXPECT_TRUE(faults.empty());
        for (const std::string& name : resultFileNames()) {
            EXPECT_EQ(readFile(prefix + name), "old " + name) << "stopped at question " << k;
        }
        EXPECT_EQ(entriesIn(folder.path), resultFileNames().size()) << "stopped at question " << k;
    }
    EXPECT_TRUE(writeResultFiles(prefix, 400, 2000, results, &faults, [] { return false; }));
    EXPECT_EQ(readResults(prefix), written);
}

}  // namespace
}  // namespace vialpolicy
