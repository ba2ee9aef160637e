// The four programs read their options with one parser and one behaviour:
// a long option may be shortened to any prefix that names only it, a
// prefix that names several is called ambiguous, an option is never
// dropped without a word (not after "--" either), and a word that begins
// with one "-" but cannot be an option ("-o/") is an argument.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run/CommandLine.h"
#include "run/OptionParsing.h"
#include "support/RunProgram.h"

namespace vialpolicy {
namespace {

using testing::lines;
using testing::ProgramRun;
using testing::readFile;
using testing::resultFileNames;
using testing::runProgram;
using testing::ScratchFolder;

const std::vector<std::string> clinic = {"4", "30", "6", "5", "12", "2"};

std::vector<std::string> with(std::vector<std::string> words, const std::vector<std::string>& more) {
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

std::vector<std::string> resultsIn(const std::filesystem::path& folder, const std::string& prefix = "") {
    std::vector<std::string> contents;
    for (const std::string& name : resultFileNames()) {
        contents.push_back(readFile(folder / (prefix + name)));
    }
    return contents;
}

TEST(OptionWords, AShortenedOptionIsTheOptionInEveryProgram) {
    // The calculator: the same files as with the full names.
    ScratchFolder full;
    ASSERT_EQ(runProgram(VIALPOLICY_EXECUTABLE,
                         with(clinic, {"./", "--return-probability", "0.4", "--keep-open=2"}), full.path).status, 0);
    ScratchFolder shortened;
    const ProgramRun run =
        runProgram(VIALPOLICY_EXECUTABLE, with(clinic, {"./", "--return", "0.4", "--k=2"}), shortened.path);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(resultsIn(shortened.path), resultsIn(full.path));
    // The report lists the option by its full name.
    ScratchFolder report;
    const ProgramRun reported =
        runProgram(VIALPOLICY_REPORT_EXECUTABLE, with(clinic, {"./", "--return=0.4"}), report.path);
    ASSERT_EQ(reported.status, 0) << reported.errors;
    EXPECT_NE(readFile(report.path / "Report.html").find("<code>--return-probability 0.4</code>"), std::string::npos);
}

TEST(OptionWords, FaultsAreNamedAlikeAndNothingIsWritten) {
    struct Case {
        const char* program;
        const char* name;  // as the program calls itself
        std::vector<std::string> words;
        std::string line;  // the first line on standard error, after the name
        bool usage;        // followed by the usage
    };
    const Case cases[] = {
        // A prefix of several options.
        {VIALPOLICY_SIMULATE_EXECUTABLE, "vialpolicy-simulate", with(clinic, {"./", "--s", "3"}),
         "option --s is ambiguous: it may be --seed, --session-demand, --storage-limit", false},
        {VIALPOLICY_SIMULATE_EXECUTABLE, "vialpolicy-simulate", with(clinic, {"./", "--p=greedy"}),
         "option --p is ambiguous: it may be --policy, --price-per-dose", false},
        // Options after "--" are arguments: where arguments beyond the
        // seventh are ignored, they are refused rather than dropped.
        {VIALPOLICY_EXECUTABLE, "vialpolicy", with(clinic, {"./", "--", "--return-probability", "0.5"}),
         "--return-probability comes after \"--\", which ends the options, and would be ignored: give the options "
         "before \"--\"",
         false},
        {VIALPOLICY_REPORT_EXECUTABLE, "vialpolicy-report", with(clinic, {"./", "--", "--return-probability", "0.5"}),
         "--return-probability comes after \"--\", which ends the options, and would be ignored: give the options "
         "before \"--\"",
         false},
        {VIALPOLICY_SIMULATE_EXECUTABLE, "vialpolicy-simulate", with(clinic, {"./", "--", "--horizons", "5"}),
         "takes seven arguments and the options, but 9 arguments are given", false},
        // An option among the calculator's seven arguments, shortened too.
        {VIALPOLICY_EXECUTABLE, "vialpolicy", with({"--ret=0.5"}, with(clinic, {"./"})),
         "--ret is an option, given as argument 1: options go after the seven arguments", true},
        {VIALPOLICY_EXECUTABLE, "vialpolicy", with(clinic, {"./", "--colour", "0.5"}), "unknown option --colour",
         true},
        // A misspelt option: the one it resembles, without the whole usage.
        {VIALPOLICY_EXECUTABLE, "vialpolicy", with(clinic, {"./", "--retrun-probability", "0.5"}),
         "unknown option --retrun-probability: did you mean --return-probability?", false},
        {VIALPOLICY_REPORT_EXECUTABLE, "vialpolicy-report", with(clinic, {"./", "--keep_open", "3"}),
         "unknown option --keep_open: did you mean --keep-open?", false},
        {VIALPOLICY_SIMULATE_EXECUTABLE, "vialpolicy-simulate", with(clinic, {"./", "--Keep-Open=3"}),
         "unknown option --Keep-Open: did you mean --keep-open?", false},
        {VIALPOLICY_SWEEP_EXECUTABLE, "vialpolicy-sweep", {"grid.csv", "out.csv", "--rulse"},
         "unknown option --rulse: did you mean --rules?", false},
        // One dash, or a dash a word processor made of two: refused in every
        // program, naming the option meant, never ignored.
        {VIALPOLICY_EXECUTABLE, "vialpolicy", with(clinic, {"sd-", "-keep-open", "3"}),
         "-keep-open is not an option: an option begins with two hyphens \"--\": --keep-open", false},
        {VIALPOLICY_EXECUTABLE, "vialpolicy", with(clinic, {"sd-", "\u2014keep-open", "3"}),
         "\u2014keep-open is not an option: an option begins with two hyphens \"--\", not a dash (a word processor "
         "may have joined them): --keep-open",
         false},
        {VIALPOLICY_EXECUTABLE, "vialpolicy", with(clinic, {"sd-", "\u2013keep-open=3"}),
         "\u2013keep-open is not an option: an option begins with two hyphens \"--\", not a dash (a word processor "
         "may have joined them): --keep-open",
         false},
        {VIALPOLICY_EXECUTABLE, "vialpolicy", with(clinic, {"sd-", "-h"}), "unknown option -h", true},
        {VIALPOLICY_REPORT_EXECUTABLE, "vialpolicy-report", with(clinic, {"./", "-keep-open", "3"}),
         "-keep-open is not an option: an option begins with two hyphens \"--\": --keep-open", false},
        {VIALPOLICY_REPORT_EXECUTABLE, "vialpolicy-report", with(clinic, {"./", "-k", "3"}),
         "-k is not an option: an option begins with two hyphens \"--\": --keep-open", false},
        {VIALPOLICY_SIMULATE_EXECUTABLE, "vialpolicy-simulate", with(clinic, {"./", "-keep-open", "3"}),
         "-keep-open is not an option: an option begins with two hyphens \"--\": --keep-open", false},
        {VIALPOLICY_SWEEP_EXECUTABLE, "vialpolicy-sweep", {"grid.csv", "out.csv", "-rules"},
         "-rules is not an option: an option begins with two hyphens \"--\": --rules", false},
        {VIALPOLICY_SWEEP_EXECUTABLE, "vialpolicy-sweep", {"grid.csv", "out.csv", "\u2014jobs=2"},
         "\u2014jobs is not an option: an option begins with two hyphens \"--\", not a dash (a word processor "
         "may have joined them): --jobs",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ScratchFolder folder;
        const ProgramRun run = runProgram(c.program, c.words, folder.path);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        const std::vector<std::string> said = lines(run.errors);
        ASSERT_FALSE(said.empty());
        EXPECT_EQ(said[0], std::string(c.name) + ": " + c.line);
        if (c.usage) {
            ASSERT_GE(said.size(), 2u);
            EXPECT_NE(run.errors.find(std::string("\nusage: ") + c.name + " "), std::string::npos);
        } else {
            EXPECT_EQ(said.size(), 1u) << run.errors;
        }
        EXPECT_EQ(testing::entriesIn(folder.path), 0u);
    }
}

TEST(OptionWords, AWordThatCannotBeAnOptionIsAnArgument) {
    // "-o/" names the folder -o, for the report as for the calculator.
    ScratchFolder folder;
    std::filesystem::create_directory(folder.path / "-o");
    const ProgramRun reported = runProgram(VIALPOLICY_REPORT_EXECUTABLE, with(clinic, {"-o/"}), folder.path);
    ASSERT_EQ(reported.status, 0) << reported.errors;
    EXPECT_TRUE(std::filesystem::exists(folder.path / "-o" / "Report.html"));
    const ProgramRun calculated = runProgram(VIALPOLICY_EXECUTABLE, with(clinic, {"-o/"}), folder.path);
    ASSERT_EQ(calculated.status, 0) << calculated.errors;
    EXPECT_EQ(resultsIn(folder.path / "-o").size(), 5u);
    // The calculator still ignores other words after its seventh, "-" and
    // words after "--" that are no options among them, "-x" too.
    ScratchFolder ignoring;
    const ProgramRun ignored =
        runProgram(VIALPOLICY_EXECUTABLE, with(clinic, {"./", "-", "extra", "--", "-x", "more"}), ignoring.path);
    ASSERT_EQ(ignored.status, 0) << ignored.errors;
    EXPECT_EQ(resultsIn(ignoring.path), resultsIn(folder.path / "-o"));
}

// "--" ends the options in all four programs, and is no argument itself:
// among the calculator's seven it is taken out, and what follows is read as
// arguments, "-o/" and "-keep-open" alike.
TEST(OptionWords, TwoHyphensEndTheOptionsInEveryProgram) {
    ScratchFolder plain;
    ASSERT_EQ(runProgram(VIALPOLICY_EXECUTABLE, with(clinic, {"./"}), plain.path).status, 0);
    for (std::size_t place = 0; place <= clinic.size(); ++place) {
        SCOPED_TRACE(place);
        std::vector<std::string> words = with(clinic, {"./"});
        words.insert(words.begin() + static_cast<long>(place), "--");
        ScratchFolder folder;
        const ProgramRun run = runProgram(VIALPOLICY_EXECUTABLE, words, folder.path);
        ASSERT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(resultsIn(folder.path), resultsIn(plain.path));
        EXPECT_EQ(testing::entriesIn(folder.path), 5u);
    }
    // After "--" a prefix that begins with a dash is the prefix.
    ScratchFolder dashed;
    ASSERT_EQ(runProgram(VIALPOLICY_EXECUTABLE, with(with({"--"}, clinic), {"-keep-open"}), dashed.path).status, 0);
    EXPECT_EQ(resultsIn(dashed.path, "-keep-open"), resultsIn(plain.path));
    ScratchFolder report;
    const ProgramRun reported =
        runProgram(VIALPOLICY_REPORT_EXECUTABLE, with(with({"--"}, clinic), {"-keep-open"}), report.path);
    ASSERT_EQ(reported.status, 0) << reported.errors;
    EXPECT_TRUE(std::filesystem::exists(report.path / "-keep-openReport.html"));
    ScratchFolder simulated;
    const ProgramRun simulate = runProgram(VIALPOLICY_SIMULATE_EXECUTABLE,
                                           with({"--horizons", "10", "--"}, with(clinic, {"-keep-open"})), simulated.path);
    ASSERT_EQ(simulate.status, 0) << simulate.errors;
    EXPECT_TRUE(std::filesystem::exists(simulated.path / "-keep-openSimulation.CSV"));
}

}  // namespace
}  // namespace vialpolicy

namespace vialpolicy {
namespace {

// One rule for signs in every option's number: a "+" may stand in front; a
// "-" is a sign that the option's range refuses, or -0, which is 0.
TEST(OptionWords, EveryOptionsNumberMayHaveAPlus) {
    ScratchFolder plain;
    ASSERT_EQ(runProgram(VIALPOLICY_EXECUTABLE, with(clinic, {"./", "--keep-open", "2", "--return-probability", "0.5"}),
                         plain.path)
                  .status,
              0);
    ScratchFolder signed_;
    const ProgramRun run = runProgram(
        VIALPOLICY_EXECUTABLE, with(clinic, {"./", "--keep-open", "+2", "--return-probability", "+0.5"}), signed_.path);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(resultsIn(signed_.path), resultsIn(plain.path));
    ScratchFolder simulated;
    const ProgramRun simulate = runProgram(
        VIALPOLICY_SIMULATE_EXECUTABLE,
        with(clinic, {"./", "--horizons", "+10", "--seed=+3", "--threads", "+1", "--policy", "last-slot=+5"}),
        simulated.path);
    EXPECT_EQ(simulate.status, 0) << simulate.errors;
    ScratchFolder swept;
    testing::writeFile(swept.path / "grid.csv", "sessions,demand,vials,vial_size,slots,opening_slots\n4,30,6,5,12,2\n");
    const ProgramRun sweep =
        runProgram(VIALPOLICY_SWEEP_EXECUTABLE, {"grid.csv", "out.csv", "--jobs=+2", "--shard", "+0/+1"}, swept.path);
    EXPECT_EQ(sweep.status, 0) << sweep.errors;
    // A minus is refused by the ranges.
    EXPECT_EQ(runProgram(VIALPOLICY_EXECUTABLE, with(clinic, {"./", "--keep-open", "-2"}), plain.path).status, 2);
    EXPECT_EQ(runProgram(VIALPOLICY_SIMULATE_EXECUTABLE, with(clinic, {"./", "--seed", "-1"}), plain.path).status, 2);
}

// Why the parser refused is told as a kind, which the programs decide on
// (the usage follows an unknown or ambiguous option), not found in its words.
TEST(OptionWords, TheKindOfARefusalIsToldBesideItsWords) {
    struct Case {
        std::vector<const char*> words;  // after the seven arguments
        CommandLineFault fault;
    };
    const Case cases[] = {
        {{"--keep-open", "2"}, CommandLineFault::none},
        {{"--return-probability", "0.4", "--demand-ratio=2"}, CommandLineFault::none},
        {{"--bogus", "1"}, CommandLineFault::unknownOption},
        {{"--keep_open", "3"}, CommandLineFault::misspeltOption},
        {{"-keep-open", "3"}, CommandLineFault::misspeltOption},
        {{"\xe2\x80\x94keep-open", "3"}, CommandLineFault::misspeltOption},
        {{"--keep-open"}, CommandLineFault::missingValue},
        {{"--keep-open", "x"}, CommandLineFault::refusedValue},
        {{"--keep-open", "1", "--keep-open", "2"}, CommandLineFault::refusedValue},
        {{"--", "--keep-open", "1"}, CommandLineFault::refusedValue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.front());
        ModelParameters params;
        std::string err;
        CommandLineFault fault = CommandLineFault::unknownOption;
        const bool read = readModelOptions(static_cast<int>(c.words.size()), c.words.data(), params, &err, &fault);
        EXPECT_EQ(read, c.fault == CommandLineFault::none) << err;
        EXPECT_EQ(fault, c.fault) << err;
    }
    // The calculator's options share no prefix; a sweep's may.
    const std::vector<OptionSpec> specs{{"seed", 0, true, 256}, {"shard", 0, true, 257}};
    const char* const ambiguous[] = {"program", "--s", "1"};
    ParsedCommandLine parsed;
    std::string err;
    EXPECT_FALSE(parseCommandLine(3, ambiguous, specs, parsed, &err));
    EXPECT_EQ(parsed.fault, CommandLineFault::ambiguousOption) << err;
}

}  // namespace
}  // namespace vialpolicy
