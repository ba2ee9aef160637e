// The built calculator run as a user runs it, each time in a fresh folder:
// what it prints, its exit status and the files it leaves, for valid runs,
// refused arguments and result files that cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "run/CommandLine.h"
#include "support/CommaLocale.h"
#include "support/RunProgram.h"

namespace vialpolicy {
namespace {

using testing::lines;
using testing::entriesIn;
using testing::ProgramRun;
using testing::readFile;
using testing::resultFileNames;
using testing::runVialpolicy;
using testing::ScratchFolder;

std::vector<std::string> readResults(const std::filesystem::path& folder, const std::string& prefix = "") {
    std::vector<std::string> contents;
    for (const std::string& name : resultFileNames()) {
        contents.push_back(readFile(folder / (prefix + name)));
    }
    return contents;
}

std::vector<std::string> fields(const std::string& row) {
    std::vector<std::string> result;
    std::istringstream in(row);
    for (std::string field; std::getline(in, field, ',');) {
        result.push_back(field);
    }
    return result;
}

std::vector<std::string> withPrefix(std::vector<std::string> arguments, const std::string& prefix) {
    arguments.push_back(prefix);
    return arguments;
}

const std::string oneSessionProgress = "Calculating... 0%\b\b50%\b\b\b100%";

// One session, one vial of one dose, three later slots, 2 patients expected:
// each slot holds a patient with chance 2/3. The one dose goes to the first
// patient, so vaccinations and vials opened both equal the chance of at
// least one patient, 1 - (1/3)^3 = 26/27 = 0.96296296... In the last session
// opening is always worth it, so the close threshold is the last slot, 3.
const std::vector<std::string> oneSessionArguments = {"1", "2", "1", "1", "3", "0"};
const std::vector<std::string> oneSessionFiles = {"3,\n", "0.962963,\n", "0.962963,", "0.962963,\n",
                                                  "0.962963,\n"};

struct HandWorkedRun {
    const char* what;
    std::vector<std::string> arguments;
    std::vector<std::string> files;
};

const HandWorkedRun handWorkedRuns[] = {
    {"one vial, one dose", oneSessionArguments, oneSessionFiles},
    // Two one-dose vials: everyone is vaccinated up to two patients. With X
    // patients out of 3 slots at 2/3 each, E[min(X, 2)] = (6 + 2 * 20) / 27
    // = 46/27 = 1.7037037...; one vial opened per vaccination.
    {"two vials, one dose each",
     {"1", "2", "2", "1", "3", "0"},
     {"3,3,\n", "1.7037,0.962963,\n", "1.7037,0.962963,", "1.7037,0.962963,\n", "1.7037,0.962963,\n"}},
    // Slot 1 opens the session, slot 2 is later, one patient expected: each
    // slot holds a patient with chance 1/2. A patient at the opening opens
    // the vial of two doses and leaves one for slot 2; otherwise a patient at
    // slot 2 opens it. Vaccinations: 1/2 * 3/2 + 1/2 * 1/2 = 1; vials
    // opened: 1/2 + 1/2 * 1/2 = 0.75.
    {"an opening slot and a later slot", {"1", "1", "1", "2", "2", "1"}, {"2,\n", "1,\n", "1,", "0.75,\n", "0.75,\n"}},
    // The demand 1.5 over three slots, 1/2 each: 1 - 1/8 = 0.875.
    {"fractional demand", {"1", "1.5", "1", "1", "3", "0"}, {"3,\n", "0.875,\n", "0.875,", "0.875,\n", "0.875,\n"}},
    // A demand that does not begin with a number is no demand at all.
    {"demand \"inf\" reads as 0", {"1", "inf", "1", "1", "3", "0"}, {"3,\n", "0,\n", "0,", "0,\n", "0,\n"}},
    // Numbers are read up to the first character that does not fit.
    {"trailing text ignored", {"1abc", "2e0x", "1.9", " 1", "3 slots", "0"}, oneSessionFiles},
};

TEST(EndToEndCommandLine, HandWorkedRunsWithoutPrefix) {
    for (const HandWorkedRun& c : handWorkedRuns) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        // An empty prefix puts the bare names in the current folder.
        const ProgramRun run = runVialpolicy(withPrefix(c.arguments, ""), folder.path);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, oneSessionProgress);
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(readResults(folder.path), c.files);
        EXPECT_EQ(entriesIn(folder.path), 5u);
    }
}

TEST(EndToEndCommandLine, LayoutOfSeveralSessionsAndVials) {
    // T = 3 sessions, L = 6 patients, D = 4 vials of V = 2 doses, N = 4 slots
    // of which M = 1 opens the session.
    constexpr std::size_t T = 3;
    constexpr std::size_t D = 4;
    ScratchFolder folder;
    std::filesystem::create_directory(folder.path / "results");
    const ProgramRun run = runVialpolicy({"3", "6", "4", "2", "4", "1", "results/"}, folder.path);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.out, "Calculating... 0%\b\b17%\b\b\b50%\b\b\b84%\b\b\b100%");
    EXPECT_EQ(run.errors, "");
    const std::vector<std::string> files = readResults(folder.path, "results/");
    EXPECT_EQ(entriesIn(folder.path / "results"), 5u);

    std::vector<std::vector<double>> values(5);
    for (std::size_t file = 0; file < 5; ++file) {
        SCOPED_TRACE(resultFileNames()[file]);
        const std::string& text = files[file];
        // One row per session, each ending in a line end, except the greedy
        // vaccinations: the first session only, without a line end.
        const bool singleRow = file == 2;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), singleRow ? 0 : static_cast<long>(T));
        const std::vector<std::string> rows = lines(text);
        ASSERT_EQ(rows.size(), singleRow ? 1u : T);
        for (const std::string& row : rows) {
            // A field per vial count, each followed by a comma; nothing else.
            ASSERT_FALSE(row.empty());
            EXPECT_EQ(row.back(), ',') << row;
            EXPECT_EQ(std::count(row.begin(), row.end(), ','), static_cast<long>(D)) << row;
            EXPECT_EQ(row.find_first_not_of("0123456789.e+-,"), std::string::npos) << row;
            for (const std::string& field : fields(row)) {
                ASSERT_FALSE(field.empty()) << row;
                values[file].push_back(std::strtod(field.c_str(), nullptr));
            }
        }
    }
    // In the last session opening pays whenever a patient comes, up to the last slot.
    EXPECT_EQ(lines(files[0]).back(), "4,4,4,4,");
    for (std::size_t d = 0; d < D; ++d) {
        // The optimal policy does at least as well as the greedy one; nobody
        // is vaccinated beyond the patients expected or the doses in stock.
        EXPECT_GE(values[1][d], values[2][d]);
        EXPECT_LE(values[1][d], 6.0);
        EXPECT_LE(values[1][d], 2.0 * static_cast<double>(D - d));
        EXPECT_GT(values[1][d], 0.0);
        // No more vials are opened than are in stock.
        EXPECT_LE(values[3][d], static_cast<double>(D - d));
        EXPECT_LE(values[4][d], static_cast<double>(D - d));
    }
}

TEST(EndToEndCommandLine, NoSessionOrNoVialIsAValidRun) {
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::string out;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        // No session: no update, so the final text erases the opening "0%";
        // the greedy file holds a zero for each vial count.
        {"no session", {"0", "5", "2", "1", "3", "0", ""}, "Calculating... 0%\b\b100%", {"", "", "0,0,", "", ""}},
        // Without a session the demand is never spread over slots, so any
        // finite demand is accepted, as the README and the manual pages say.
        {"no session, any demand",
         {"0", "1e308", "5", "5", "5", "5", ""},
         "Calculating... 0%\b\b100%",
         {"", "", "0,0,0,0,0,", "", ""}},
        // No vial: the display still goes through both sessions; each row is empty.
        {"no vial",
         {"2", "2", "0", "1", "3", "0", ""},
         "Calculating... 0%\b\b25%\b\b\b75%\b\b\b100%",
         {"\n\n", "\n\n", "", "\n\n", "\n\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        const ProgramRun run = runVialpolicy(c.arguments, folder.path);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(readResults(folder.path), c.files);
    }
}

TEST(EndToEndCommandLine, PrefixIsPlainTextInFrontOfEachName) {
    ScratchFolder folder;
    std::filesystem::create_directory(folder.path / "sub");
    for (const std::string prefix : {"sub/", "run-", "sub/run-"}) {
        SCOPED_TRACE(prefix);
        const ProgramRun run = runVialpolicy(withPrefix(oneSessionArguments, prefix), folder.path);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(readResults(folder.path, prefix), oneSessionFiles);
    }
    EXPECT_EQ(entriesIn(folder.path), 6u);          // sub and the five run- files
    EXPECT_EQ(entriesIn(folder.path / "sub"), 10u);  // bare names and run- names
}

TEST(EndToEndCommandLine, FurtherArgumentsChangeNothing) {
    ScratchFolder seven;
    ScratchFolder more;
    const ProgramRun expected = runVialpolicy(withPrefix(oneSessionArguments, ""), seven.path);
    std::vector<std::string> arguments = withPrefix(oneSessionArguments, "");
    // Words that are no options; one written like an option is refused
    // (OptionWords_test).
    arguments.insert(arguments.end(), {"extra", "9", "-", "-5", "x-y"});
    const ProgramRun run = runVialpolicy(arguments, more.path);
    EXPECT_EQ(run.status, expected.status);
    EXPECT_EQ(run.out, expected.out);
    EXPECT_EQ(run.errors, expected.errors);
    EXPECT_EQ(readResults(more.path), readResults(seven.path));
    EXPECT_EQ(readResults(more.path), oneSessionFiles);
}

TEST(EndToEndCommandLine, TooFewArgumentsShowUsage) {
    const std::vector<std::string> all = withPrefix(oneSessionArguments, "");
    for (std::size_t count = 0; count < all.size(); ++count) {
        SCOPED_TRACE(::testing::Message() << count << " arguments");
        ScratchFolder folder;
        const ProgramRun run =
            runVialpolicy(std::vector<std::string>(all.begin(), all.begin() + static_cast<long>(count)), folder.path);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.errors.rfind("usage: vialpolicy ", 0), 0u) << run.errors;
        EXPECT_EQ(entriesIn(folder.path), 0u);
    }
}

TEST(EndToEndCommandLine, HelpAndVersion) {
    std::ostringstream usage;
    writeUsage(usage);
    ASSERT_EQ(usage.str().rfind("usage: vialpolicy ", 0), 0u);
    struct Case {
        const char* argument;
        std::string out;
    };
    const Case cases[] = {
        {"--help", usage.str()},
        {"-h", usage.str()},
        {"--version", std::string(programName) + " " + programVersion + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        ScratchFolder folder;
        const ProgramRun run = runVialpolicy({c.argument}, folder.path);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(entriesIn(folder.path), 0u);
    }
}

TEST(EndToEndCommandLine, RefusedArgumentsLeaveEverythingAsItWas) {
    struct Case {
        const char* what;
        std::vector<std::string> arguments;  // the six model arguments
        int position;                        // the argument named in the message
    };
    const Case cases[] = {
        {"negative sessions", {"-1", "2", "1", "1", "3", "0"}, 1},
        {"negative demand", {"1", "-2", "1", "1", "3", "0"}, 2},
        {"demand too large for a number", {"1", "1e999", "1", "1", "3", "0"}, 2},
        {"more demand than slots", {"2", "6.5", "1", "1", "3", "0"}, 2},
        {"negative vials", {"1", "2", "-1", "1", "3", "0"}, 3},
        {"vials of no dose", {"1", "2", "1", "0", "3", "0"}, 4},
        {"vial size not a number", {"1", "2", "1", "none", "3", "0"}, 4},
        {"negative slots", {"1", "0", "1", "1", "-1", "0"}, 5},
        {"a session without slots", {"1", "0", "1", "1", "0", "0"}, 5},
        {"negative opening slots", {"1", "2", "1", "1", "3", "-1"}, 6},
        {"more opening slots than slots", {"1", "2", "1", "1", "3", "4"}, 6},
    };
    const std::string earlier = "an earlier run's results\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        for (const std::string& name : resultFileNames()) {
            testing::writeFile(folder.path / name, earlier);
        }
        const ProgramRun run = runVialpolicy(withPrefix(c.arguments, ""), folder.path);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        const std::vector<std::string> messages = lines(run.errors);
        ASSERT_EQ(messages.size(), 1u) << run.errors;
        EXPECT_EQ(run.errors.back(), '\n');
        EXPECT_NE(messages[0].find("argument " + std::to_string(c.position) + " "), std::string::npos)
            << messages[0];
        EXPECT_EQ(readResults(folder.path), std::vector<std::string>(5, earlier));
        EXPECT_EQ(entriesIn(folder.path), 5u);
    }
}

TEST(EndToEndCommandLine, OptionsAmongTheSevenArgumentsAreRefused) {
    // Read as arguments, "--return-probability" would be 0 sessions and
    // the 16 the prefix: five empty files named 16OptimalClose.CSV...
    struct Case {
        std::vector<std::string> arguments;
        const char* named;  // the option the message names, and its place
    };
    const Case cases[] = {
        {{"--return-probability", "0.5", "20", "150", "20", "10", "16", "2", "out/"},
         "--return-probability is an option, given as argument 1:"},
        {{"1", "2", "1", "1", "3", "0", "--keep-open=2"}, "--keep-open is an option, given as argument 7:"},
        {{"1", "2", "--help", "1", "3", "0", ""}, "--help is an option, given as argument 3:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        ScratchFolder folder;
        const ProgramRun run = runVialpolicy(c.arguments, folder.path);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        const std::vector<std::string> messages = lines(run.errors);
        ASSERT_GE(messages.size(), 2u) << run.errors;
        EXPECT_EQ(messages[0], std::string("vialpolicy: ") + c.named + " options go after the seven arguments");
        EXPECT_EQ(messages[1].rfind("usage: vialpolicy ", 0), 0u);
        EXPECT_EQ(entriesIn(folder.path), 0u);
    }
    // A word that begins with "--" but names no option keeps its reading as
    // an argument: a prefix "--run-" is a name like any other.
    ScratchFolder folder;
    const ProgramRun run = runVialpolicy(withPrefix(oneSessionArguments, "--run-"), folder.path);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(readResults(folder.path, "--run-"), oneSessionFiles);
}

TEST(EndToEndCommandLine, RunLargerThanMemoryStopsBeforeAnything) {
    // Two billion sessions of one vial: the values kept for every session
    // alone would take some 80 GB, beyond any machine here, and even the
    // per-session arrays must not be created before that is known. With a
    // demand ratio every session has a demand of its own, and the refusal
    // must not wait for two billion of them to be formed (read from the
    // first session, or, at 10, from the last).
    for (const std::vector<std::string>& options :
         std::vector<std::vector<std::string>>{{}, {"--demand-ratio", "10"}, {"--demand-ratio", "1.0000001"}}) {
        ScratchFolder folder;
        const std::string earlier = "an earlier run's results\n";
        testing::writeFile(folder.path / "OptimalClose.CSV", earlier);
        std::vector<std::string> arguments = withPrefix({"2000000000", "0", "1", "1", "1", "0"}, "");
        arguments.insert(arguments.end(), options.begin(), options.end());
        const auto started = std::chrono::steady_clock::now();
        const ProgramRun run = runVialpolicy(arguments, folder.path);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_EQ(run.status, 1) << run.errors;
        EXPECT_LT(seconds, 2.0) << "refused only after " << seconds << " s";
        EXPECT_EQ(run.out, "");
        const std::vector<std::string> messages = lines(run.errors);
        ASSERT_EQ(messages.size(), 1u) << run.errors;
        EXPECT_NE(messages[0].find("not enough memory"), std::string::npos) << messages[0];
        EXPECT_EQ(readFile(folder.path / "OptimalClose.CSV"), earlier);
        EXPECT_FALSE(std::filesystem::exists(folder.path / "ExpectedVaccinations.CSV"));
    }
}

TEST(EndToEndCommandLine, MissingFolderIsToldBeforeTheRun) {
    ScratchFolder folder;
    const ProgramRun run = runVialpolicy(withPrefix(oneSessionArguments, "missing/"), folder.path);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");  // nothing computed, nothing shown
    EXPECT_EQ(run.errors,
              "vialpolicy: the folder missing/ does not exist: create it, or give a PREFIX whose folder exists\n");
    EXPECT_EQ(entriesIn(folder.path), 0u);
}

TEST(EndToEndCommandLine, FilesThatCannotBeCreatedAreEachNamed) {
    ScratchFolder folder;
    for (const std::string& name : resultFileNames()) {
        std::filesystem::create_directory(folder.path / ("taken-" + name));
    }
    const ProgramRun run = runVialpolicy(withPrefix(oneSessionArguments, "taken-"), folder.path);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, oneSessionProgress);  // the run itself completes
    const std::vector<std::string> messages = lines(run.errors);
    ASSERT_EQ(messages.size(), 5u) << run.errors;
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_NE(messages[i].find("taken-" + resultFileNames()[i]), std::string::npos) << messages[i];
    }
}

TEST(EndToEndCommandLine, OneUnwritableFileLeavesTheOthersWritten) {
    ScratchFolder folder;
    std::filesystem::create_directory(folder.path / "GreedyExpectedVaccinations.CSV");
    const ProgramRun run = runVialpolicy(withPrefix(oneSessionArguments, ""), folder.path);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, oneSessionProgress);
    const std::vector<std::string> messages = lines(run.errors);
    ASSERT_EQ(messages.size(), 1u) << run.errors;
    EXPECT_NE(messages[0].find("GreedyExpectedVaccinations.CSV"), std::string::npos) << messages[0];
    std::vector<std::string> expected = oneSessionFiles;
    expected[2] = "";  // the folder in its place reads as nothing
    EXPECT_EQ(readResults(folder.path), expected);
}

// Sets environment variables for the lifetime of the object; the programs
// started meanwhile inherit them.
class ScopedEnvironment {
public:
    void set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old != nullptr ? std::optional<std::string>(old) : std::nullopt});
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                unsetenv(it->first.c_str());
            }
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(EndToEndCommandLine, CommaLocaleChangesNeitherReadingNorWriting) {
    testing::CommaLocale comma;
    if (comma.name().empty()) {
        GTEST_SKIP() << comma.problem();
    }
    ScopedEnvironment environment;
    environment.set("LANG", comma.name());
    environment.set("LC_ALL", comma.name());
    ScratchFolder folder;
    // 1.5 read as 1 would give 26/27; written with a comma it would be 0,875.
    const ProgramRun run = runVialpolicy({"1", "1.5", "1", "1", "3", "0", ""}, folder.path);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, oneSessionProgress);
    EXPECT_EQ(readResults(folder.path),
              (std::vector<std::string>{"3,\n", "0.875,\n", "0.875,", "0.875,\n", "0.875,\n"}));
}

}  // namespace
}  // namespace vialpolicy
