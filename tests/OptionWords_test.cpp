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
        {VIALPOLICY_EXECUTABLE, "vialpolicy", with(clinic, {"./", "--retrun-probability", "0.5"}),
         "unknown option --retrun-probability", true},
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
            EXPECT_EQ(said[1].rfind(std::string("usage: ") + c.name + " ", 0), 0u);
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
    // The calculator still ignores other words after its seventh, "-h" and
    // words after "--" that are no options among them.
    ScratchFolder ignoring;
    const ProgramRun ignored =
        runProgram(VIALPOLICY_EXECUTABLE, with(clinic, {"./", "-h", "extra", "--", "-x", "more"}), ignoring.path);
    ASSERT_EQ(ignored.status, 0) << ignored.errors;
    EXPECT_EQ(resultsIn(ignoring.path), resultsIn(folder.path / "-o"));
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
