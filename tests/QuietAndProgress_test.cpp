// Where the four programs show their progress, and --quiet, which every one
// takes: the calculator's line on standard output, always, as it always was;
// the report's steps on standard output when it is a terminal, otherwise on
// standard error; the sweep's bar on standard error when that is a
// terminal; with --quiet none of them (and no summary from the simulator),
// the files the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "run/ReportRun.h"
#include "run/SweepRun.h"
#include "support/RunProgram.h"

namespace vialpolicy {
namespace {

using testing::ProgramRun;
using testing::readFile;
using testing::runProgram;
using testing::ScratchFolder;

const std::vector<std::string> clinic = {"6", "40", "10", "5", "10", "2"};

std::vector<std::string> with(std::vector<std::string> words, const std::vector<std::string>& more) {
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

// Runs a program of this library in this process, as its main would.
template <typename Run>
int runHere(Run run, const std::vector<std::string>& words, std::ostream& out, std::ostream& errors) {
    std::vector<const char*> argv{"program"};
    for (const std::string& word : words) {
        argv.push_back(word.c_str());
    }
    argv.push_back(nullptr);
    return run(static_cast<int>(argv.size()) - 1, argv.data(), out, errors);
}

TEST(QuietAndProgress, QuietShowsNothingAndWritesTheSameFiles) {
    for (const char* program : {VIALPOLICY_EXECUTABLE, VIALPOLICY_REPORT_EXECUTABLE, VIALPOLICY_SIMULATE_EXECUTABLE}) {
        SCOPED_TRACE(program);
        ScratchFolder shown;
        ScratchFolder quiet;
        const ProgramRun loud = runProgram(program, with(clinic, {"./", "--horizons=50"}), shown.path);
        const ProgramRun silent = runProgram(program, with(clinic, {"./", "--horizons=50", "--quiet"}), quiet.path);
        const bool simulator = std::string(program) == VIALPOLICY_SIMULATE_EXECUTABLE;
        if (!simulator) {
            // --horizons is the simulator's: the others refuse it, with and without --quiet.
            EXPECT_EQ(loud.status, 2);
            EXPECT_EQ(silent.status, 2);
            continue;
        }
        ASSERT_EQ(loud.status, 0) << loud.errors;
        ASSERT_EQ(silent.status, 0) << silent.errors;
        EXPECT_NE(loud.out, "");
        EXPECT_EQ(silent.out, "");
        EXPECT_EQ(silent.errors, "");
        EXPECT_EQ(readFile(quiet.path / "Simulation.CSV"), readFile(shown.path / "Simulation.CSV"));
    }
    for (const char* program : {VIALPOLICY_EXECUTABLE, VIALPOLICY_REPORT_EXECUTABLE}) {
        SCOPED_TRACE(program);
        ScratchFolder shown;
        ScratchFolder quiet;
        const ProgramRun loud = runProgram(program, with(clinic, {"./"}), shown.path);
        const ProgramRun silent = runProgram(program, with(clinic, {"./", "--quiet"}), quiet.path);
        ASSERT_EQ(loud.status, 0) << loud.errors;
        ASSERT_EQ(silent.status, 0) << silent.errors;
        EXPECT_NE(loud.out + loud.errors, "");  // the progress, somewhere
        EXPECT_EQ(silent.out, "");
        EXPECT_EQ(silent.errors, "");
        for (const auto& entry : std::filesystem::directory_iterator(shown.path)) {
            EXPECT_EQ(readFile(quiet.path / entry.path().filename()), readFile(entry.path()))
                << entry.path().filename();
        }
    }
    // The calculator's progress is its own, on standard output.
    ScratchFolder plain;
    const ProgramRun calculated = runProgram(VIALPOLICY_EXECUTABLE, with(clinic, {"./"}), plain.path);
    EXPECT_EQ(calculated.out.rfind("Calculating... 0%", 0), 0u);
    EXPECT_EQ(calculated.errors, "");
    // A quiet option among the seven is out of place, as every option is.
    const ProgramRun misplaced = runProgram(VIALPOLICY_EXECUTABLE, with({"--quiet"}, with(clinic, {"./"})), plain.path);
    EXPECT_EQ(misplaced.status, 2);
}

TEST(QuietAndProgress, TheReportShowsItsStepsOnTheTerminalItHas) {
    ScratchFolder folder;
    const std::string prefix = folder.path.string() + "/";
    // Standard output a terminal: the steps there, nothing on standard error.
    std::ostringstream out;
    std::ostringstream errors;
    ASSERT_EQ(runHere([](int argc, const char* const* argv, std::ostream& o,
                         std::ostream& e) { return runReport(argc, argv, o, e, true); },
                      with(clinic, {prefix}), out, errors),
              0)
        << errors.str();
    EXPECT_EQ(out.str().rfind("\rStep 1 of 3, calculating the policies: 0%", 0), 0u) << out.str();
    EXPECT_EQ(errors.str(), "");
    // Not a terminal (a pipe, a file): standard output stays empty.
    std::ostringstream piped;
    std::ostringstream told;
    ASSERT_EQ(runHere([](int argc, const char* const* argv, std::ostream& o,
                         std::ostream& e) { return runReport(argc, argv, o, e, false); },
                      with(clinic, {prefix}), piped, told),
              0);
    EXPECT_EQ(piped.str(), "");
    EXPECT_EQ(told.str().rfind("\rStep 1 of 3, calculating the policies: 0%", 0), 0u) << told.str();
    EXPECT_EQ(told.str().back(), '\n');
    // --quiet: on neither.
    std::ostringstream quietOut;
    std::ostringstream quietErrors;
    ASSERT_EQ(runHere([](int argc, const char* const* argv, std::ostream& o,
                         std::ostream& e) { return runReport(argc, argv, o, e, true); },
                      with(clinic, {prefix, "--quiet"}), quietOut, quietErrors),
              0);
    EXPECT_EQ(quietOut.str(), "");
    EXPECT_EQ(quietErrors.str(), "");
}

TEST(QuietAndProgress, TheSweepsBarGoesWithQuiet) {
    ScratchFolder folder;
    testing::writeFile(folder.path / "grid.csv", "sessions,demand,vials,vial_size,slots,opening_slots\n6,40,10,5,10,2\n");
    const std::string grid = (folder.path / "grid.csv").string();
    const std::string table = (folder.path / "out.csv").string();
    const auto sweep = [](bool terminal) {
        return [terminal](int argc, const char* const* argv, std::ostream& o, std::ostream& e) {
            return runSweepProgram(argc, argv, o, e, terminal);
        };
    };
    std::ostringstream out;
    std::ostringstream bar;
    ASSERT_EQ(runHere(sweep(true), {grid, table}, out, bar), 0) << bar.str();
    EXPECT_NE(bar.str(), "");
    const std::string swept = readFile(table);
    std::ostringstream quiet;
    ASSERT_EQ(runHere(sweep(true), {grid, table, "--quiet"}, out, quiet), 0) << quiet.str();
    EXPECT_EQ(quiet.str(), "");
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(readFile(table), swept);
}

}  // namespace
}  // namespace vialpolicy
