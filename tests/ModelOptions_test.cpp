// The model options through the programs' command lines: the files of a run
// with options against the term-by-term reference evaluated with the same
// constants, the default bytes when the options say what the default says,
// and every mistyped or out-of-range option refused before anything is
// written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "model/ArrivalProfile.h"
#include "io/CsvText.h"
#include "io/NumberText.h"
#include "results/ResultFiles.h"
#include "run/ArgumentAcceptance.h"
#include "run/CommandLine.h"
#include "support/ModelRuns.h"
#include "support/RunProgram.h"

namespace vialpolicy {
namespace {

using testing::ProgramRun;
using testing::ScratchFolder;

// The contents come back in the order of resultFileNames() and without the folder's name, so the
// results of two runs in different folders can be compared with one ==, file by file and byte by
// byte.
std::vector<std::string> resultsIn(const std::filesystem::path& folder) {
    std::vector<std::string> contents;
    for (const std::string& name : testing::resultFileNames()) {
        contents.push_back(testing::readFile(folder / name));
    }
    return contents;
}

// The five files as the reference's tables give them, through the writer.
std::vector<std::string> referenceFiles(const ModelParameters& params) {
    const ReferenceEvaluation reference = testing::evaluatedByReference(params);
    ScratchFolder folder;
    std::vector<std::string> faults;
    // The checks are EXPECT and not ASSERT because an ASSERT returns without a value, which a
    // function with a result cannot do. After a failed write the function still returns what it
    // can read, and the failure is already recorded.
    EXPECT_TRUE(writeResultFiles(folder.path.string() + "/", params.Nses, params.IInv, reference.results, &faults));
    EXPECT_EQ(faults, std::vector<std::string>{});
    return resultsIn(folder.path);
}

// The first list is taken by value and grown, so the caller's list, often a shared constant, stays
// as it was. Order is kept: what is in b follows what is in a, which puts the options after the
// numbers and the output folder.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One run told twice: arguments and options go to the program as text, while q, r, w and shares
// are set directly in the reference's parameters. The two halves must be kept equal by hand. The
// initial values stand for an option that is not given; an empty shares list means no session
// demand.
struct OptionCase {
    const char* what;
    std::vector<std::string> arguments;  // the six numbers
    std::vector<std::string> options;
    double q = 0.0;
    double r = 1.0;
    double w = 1.0;
    std::vector<double> shares = {};
};

// The constants are filled by position in the order q, r, w, shares, so a case that needs only
// shares still writes 0.0, 1.0, 1.0 before them. The cases mix the two spellings, "--name value"
// and "--name=value", and vary the order of the options, so both forms of parsing are covered
// along with the arithmetic.
const OptionCase optionCases[] = {
    {"returning patients", {"4", "30", "6", "5", "12", "2"}, {"--return-probability", "0.4"}, 0.4},
    {"rising demand", {"4", "30", "6", "5", "12", "2"}, {"--demand-ratio=1.3"}, 0.0, 1.3},
    {"falling demand", {"5", "20", "5", "3", "9", "0"}, {"--demand-ratio", "0.7"}, 0.0, 0.7},
    {"a queue at the opening", {"4", "30", "6", "5", "12", "2"}, {"--opening-weight", "1.6"}, 0.0, 1.0, 1.6},
    {"a market day first", {"4", "20", "6", "5", "12", "2"}, {"--session-demand", "3,1,1,1"}, 0.0, 1.0, 1.0,
     {3, 1, 1, 1}},
    {"a session without patients", {"3", "10", "4", "4", "8", "1"}, {"--session-demand=0,2.5,1"}, 0.0, 1.0, 1.0,
     {0, 2.5, 1}},
    {"shares that do not sum exactly", {"3", "7", "5", "3", "10", "2"}, {"--session-demand", "0.1,0.2,0.3"}, 0.0,
     1.0, 1.0, {0.1, 0.2, 0.3}},
    {"returns, a queue and a spread",
     {"4", "15", "7", "4", "11", "3"},
     {"--return-probability=0.25", "--opening-weight", "0.5", "--session-demand", "0,2,1.5,1"},
     0.25,
     1.0,
     0.5,
     {0, 2, 1.5, 1}},
    {"returns, a ratio and a queue",
     {"5", "24", "6", "6", "10", "2"},
     {"--opening-weight=1.5", "--demand-ratio", "1.2", "--return-probability", "0.6"},
     0.6,
     1.2,
     1.5},
    {"a longer clinic", {"6", "80", "12", "10", "30", "3"}, {"--return-probability", "0.3", "--session-demand",
     "1,2,1,1,3,1"}, 0.3, 1.0, 1.0, {1, 2, 1, 1, 3, 1}},
};

TEST(ModelOptions, FilesAreTheReferencesWithTheSameConstants) {
    for (const OptionCase& c : optionCases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        // The "./" comes seventh, after the six numbers, and the program runs in the scratch
        // folder, so its files land where resultsIn reads them.
        const ProgramRun run =
            testing::runVialpolicy(concat(concat(c.arguments, {"./"}), c.options), folder.path);
        // A failed run leaves nothing worth comparing. ASSERT ends the whole test here, so the
        // remaining cases are not run, and the program's own message is shown.
        ASSERT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.errors, "");
        // Only the six numbers pass through the text conversion. The option constants are then set
        // as doubles, so the reference does not depend on how the program parses its options.
        ModelParameters params = convertArguments(copyArgumentTexts(c.arguments.data()));
        params.returnProbability = c.q;
        params.rateRatio = c.r;
        params.openingSlotWeight = c.w;
        params.sessionDemand = c.shares;
        // The hand-set constants must pass the same acceptance check as any arguments before the
        // reference is evaluated with them.
        ASSERT_FALSE(findArgumentFault(params));
        EXPECT_EQ(resultsIn(folder.path), referenceFiles(params));
        // The options change the numbers: none of these runs is the default one.
        ScratchFolder plain;
        ASSERT_EQ(testing::runVialpolicy(concat(c.arguments, {"./"}), plain.path).status, 0);
        // Without this, a case whose options make no difference to the results would pass the
        // comparison above while testing nothing.
        EXPECT_NE(resultsIn(folder.path), resultsIn(plain.path));
    }
}

TEST(ModelOptions, TheDefaultsSpelledOutGiveTheDefaultBytes) {
    // Ten sessions and a demand of 100 give 10 patients a session by either route: the even spread
    // is 100 / 10, shares of 1 give (100 * 1) / 10, and shares of 2.5 give (100 * 2.5) / 25. Each
    // step is exact in a double, so equal bytes can be demanded.
    const std::vector<std::string> clinic = {"10", "100", "20", "10", "20", "2", "./"};
    ScratchFolder plainFolder;
    const ProgramRun plain = testing::runVialpolicy(clinic, plainFolder.path);
    ASSERT_EQ(plain.status, 0);
    // Only the first list names its type. The element type of the outer braces is deduced from it,
    // and the bare lists after it are converted to that type; with bare lists alone the loop would
    // not compile.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--session-demand", "1,1,1,1,1,1,1,1,1,1"},
          {"--session-demand=2.5,2.5,2.5,2.5,2.5,2.5,2.5,2.5,2.5,2.5"},
          {"--return-probability", "0", "--demand-ratio", "1", "--opening-weight", "1"},
          {"--session-demand", "1,1,1,1,1,1,1,1,1,1", "--demand-ratio=1.0"},
          {"--price-per-dose", "0.35"}}) {
        SCOPED_TRACE(options.front());
        ScratchFolder folder;
        const ProgramRun run = testing::runVialpolicy(concat(clinic, options), folder.path);
        EXPECT_EQ(run.status, 0);
        // Standard output is compared as well as the files, so an option spelled out at its
        // default must not add a line to what the program prints.
        EXPECT_EQ(run.out, plain.out);
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(resultsIn(folder.path), resultsIn(plainFolder.path));
    }
}

// Market days: a session demand shorter than the horizon repeats over it,
// its last repetition cut short, and gives the bytes of the list written
// out. A list as long as the horizon is read
// as it always was (the cases above).
TEST(ModelOptions, ASessionDemandPatternIsTheListWrittenOut) {
    // With 60 patients and 12 slots a session, each pattern below stays under one patient a slot,
    // as a run must to be accepted. The tightest is 2,1,1,1,1,1,1,1,1,1: its first session gets 60
    // * 2 / 11 = 10.9 patients in 12 slots.
    const std::vector<std::string> clinic = {"10", "60", "20", "5", "12", "2", "./"};
    struct Pattern {
        const char* pattern;
        const char* writtenOut;  // by hand
    };
    // For ten sessions, 1,1,1,2 is used twice in full and then gives its first two numbers, 1,1.
    // The pattern starts at the first session of the calendar, so it is the end of the horizon
    // that loses the rest of a repetition.
    const Pattern patterns[] = {
        {"1,1,1,2", "1,1,1,2,1,1,1,2,1,1"},  // two repetitions and a half
        {"3,1", "3,1,3,1,3,1,3,1,3,1"},      // a whole number of them
        {"2", "2,2,2,2,2,2,2,2,2,2"},        // one number: the even spread
        {"2,1,1,1,1,1,1,1,1,1", "2,1,1,1,1,1,1,1,1,1"},  // the whole list, as always
    };
    for (const Pattern& p : patterns) {
        SCOPED_TRACE(p.pattern);
        ScratchFolder shortFolder;
        const ProgramRun run =
            testing::runVialpolicy(concat(clinic, {"--session-demand", p.pattern}), shortFolder.path);
        ASSERT_EQ(run.status, 0) << run.errors;
        ScratchFolder longFolder;
        // The pattern was given as two arguments and the list is given with "=". The std::string
        // is needed to join the two, since a literal and a char pointer cannot be added.
        const ProgramRun written =
            testing::runVialpolicy(concat(clinic, {"--session-demand=" + std::string(p.writtenOut)}), longFolder.path);
        ASSERT_EQ(written.status, 0) << written.errors;
        EXPECT_EQ(run.out, written.out);
        EXPECT_EQ(resultsIn(shortFolder.path), resultsIn(longFolder.path));
    }
    // The pattern's figures are those of the reference given the list.
    ModelParameters params = convertArguments(copyArgumentTexts(clinic.data()));
    // The comparisons above set the program against itself, and a mistake common to both forms
    // would pass them. Here the list goes to the reference: its sum is 12, so an ordinary session
    // gets 60 * 1 / 12 = 5 patients and a double one 10.
    params.sessionDemand = {1, 1, 1, 2, 1, 1, 1, 2, 1, 1};
    ScratchFolder folder;
    ASSERT_EQ(testing::runVialpolicy(concat(clinic, {"--session-demand", "1,1,1,2"}), folder.path).status, 0);
    EXPECT_EQ(resultsIn(folder.path), referenceFiles(params));
    // Not the even spread's.
    ScratchFolder even;
    ASSERT_EQ(testing::runVialpolicy(clinic, even.path).status, 0);
    // The even spread would give 6 patients in every session, so a pattern that was read and then
    // ignored would show here.
    EXPECT_NE(resultsIn(folder.path), resultsIn(even.path));
}

TEST(ModelOptions, MistypedOrRefusedOptionsWriteNothing) {
    const std::vector<std::string> clinic = {"4", "30", "6", "5", "12", "2", "./"};
    // The expected line is compared whole, including the option's name, the text that was read and
    // the accepted range. A change of wording in the program therefore has to be made here too.
    struct Refusal {
        std::vector<std::string> options;
        const char* line;  // the first line on standard error
        bool usage;        // followed by the usage
    };
    // Text that cannot be read as a number in range is echoed as typed, even with its leading
    // space, whereas a value already read is written out again: 1.1 becomes 1.1000000000000001. In
    // the last case the shares grow as 1, 3, 9, 27 with sum 40, so session 4 gets 30 * 27 / 40 =
    // 20.25 patients in 12 slots, which is 1.6875; the return probability given with it does not
    // enter that figure.
    const Refusal refusals[] = {
        {{"--return-probabilty", "0.4"},
         "vialpolicy: unknown option --return-probabilty: did you mean --return-probability?", false},
        {{"--colour", "0.4"}, "vialpolicy: unknown option --colour", true},
        {{"--return-probability"}, "vialpolicy: --return-probability needs a value", false},
        {{"--return-probability", "1.5"}, "vialpolicy: --return-probability takes a number from 0 to 1; read: 1.5",
         false},
        {{"--return-probability=0.4x"}, "vialpolicy: --return-probability takes a number from 0 to 1; read: 0.4x",
         false},
        {{"--return-probability", " 0.4"},
         "vialpolicy: --return-probability takes a number from 0 to 1; read:  0.4", false},
        {{"--opening-weight", "0"}, "vialpolicy: --opening-weight takes a number above 0; read: 0", false},
        {{"--demand-ratio", "-1"}, "vialpolicy: --demand-ratio takes a number above 0; read: -1", false},
        {{"--demand-ratio", "inf"}, "vialpolicy: --demand-ratio takes a number above 0; read: inf", false},
        {{"--session-demand", "1,,1,1"},
         "vialpolicy: --session-demand takes one number, 0 or more, per session, separated by commas, at least one "
         "above 0; read: 1,,1,1",
         false},
        {{"--session-demand", "0,0,0,0"},
         "vialpolicy: --session-demand takes one number, 0 or more, per session, separated by commas, at least one "
         "above 0; read: 0,0,0,0",
         false},
        {{"--session-demand", "1,1,1,1,1"},
         "vialpolicy: --session-demand (session demand) has 5 numbers; accepted: one number per session, or a "
         "shorter pattern repeated over the sessions (at most 4)",
         false},
        {{"--session-demand", "3,1,1,1", "--demand-ratio", "1.1"},
         "vialpolicy: --session-demand (session demand) is given with --demand-ratio 1.1000000000000001; accepted: "
         "--demand-ratio 1 or none (both describe the spread of the demand)",
         false},
        {{"--opening-weight", "2", "--opening-weight=2"}, "vialpolicy: --opening-weight is given twice", false},
        // 30 patients over 4 sessions of 12 slots fit when spread evenly, but
        // not with 10 of every 13 on the first session: 23.08 in 12 slots.
        {{"--session-demand", "10,1,1,1"},
         "vialpolicy: --session-demand takes the opening slot probability of session 1 to 1.9230769230769231; "
         "accepted: 0 to 1 in every session (at most one patient per slot)",
         false},
        // An opening slot 6 times as likely: 6 * 7.5 / (12 + 2 * 5) = 2.05 patients a slot.
        {{"--opening-weight", "6"},
         "vialpolicy: --opening-weight takes the opening slot probability of session 1 to 2.0454545454545454; "
         "accepted: 0 to 1 in every session (at most one patient per slot)",
         false},
        // Rising by 3 a session: the last session holds most of the demand.
        {{"--demand-ratio", "3", "--return-probability", "0.5"},
         "vialpolicy: --demand-ratio takes the opening slot probability of session 4 to 1.6875; accepted: 0 to 1 in "
         "every session (at most one patient per slot)",
         false},
    };
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.line);
        ScratchFolder folder;
        const ProgramRun run = testing::runVialpolicy(concat(clinic, c.options), folder.path);
        // Status 2, an empty standard output and an empty folder together show that the refusal
        // comes before any result is printed or any file is created.
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(testing::entriesIn(folder.path), 0u);
        const std::vector<std::string> lines = testing::lines(run.errors);
        // lines[0] below would be out of range if the program said nothing, so an empty error text
        // ends the test here.
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], c.line);
        if (c.usage) {
            // rfind with position 0 can match only at the start, so this asks whether the second
            // line begins with the usage text. at(1) throws when there is no second line, which
            // fails the test instead of reading past the end.
            EXPECT_EQ(lines.at(1).rfind("usage: vialpolicy ", 0), 0u);
        } else {
            // The usage follows only an unknown option with no close match; any other refusal in
            // the table must be a single line.
            EXPECT_EQ(lines.size(), 1u) << run.errors;
        }
    }
}

// The demand of each session, worked by hand: the share of session i over
// the shares' sum, S summed first to last, times L, in the order (L * Ai) / S.
TEST(ModelOptions, SessionDemandSpreadsTheTotalInProportion) {
    ModelParameters params = testing::commandLine(4, 10.0, 1, 1, 5, 1);
    params.sessionDemand = {3, 1, 1, 1};
    ArrivalProfile profile;
    // The arrays are allocated for the parameters before they are computed, and again whenever the
    // parameters change below, since the same profile object goes from four sessions to three.
    allocateArrivalProfile(profile, params);
    computeArrivalProfile(profile, params);
    // t counts sessions to go: the first session of the calendar is t = 4.
    EXPECT_EQ(profile.arrivalRate[4], 5.0);
    EXPECT_EQ(profile.arrivalRate[3], 1.6666666666666667);
    EXPECT_EQ(profile.arrivalRate[1], 1.6666666666666667);
    // Five patients in five slots give a probability of exactly 1, the upper end of the accepted
    // range.
    EXPECT_EQ(profile.slotProb[4], 1.0);

    // S = (0.1 + 0.2) + 0.3 = 0.6000000000000001 (0.1 + (0.2 + 0.3) is 0.6),
    // and (7 * 0.3) / S = 3.4999999999999996 where 7 * (0.3 / S) is 3.499999999999999.
    params = testing::commandLine(3, 7.0, 1, 1, 10, 0);
    // The calendar runs against the index: 0.1 belongs to t = 3 and 0.3 to t = 1.
    params.sessionDemand = {0.1, 0.2, 0.3};
    allocateArrivalProfile(profile, params);
    computeArrivalProfile(profile, params);
    EXPECT_EQ(profile.arrivalRate[3], 1.1666666666666665);
    EXPECT_EQ(profile.arrivalRate[2], 2.333333333333333);
    EXPECT_EQ(profile.arrivalRate[1], 3.4999999999999996);

    // Equal shares: (10 * 1) / 3 = 3.3333333333333335, the even spread 10 / 3
    // (where 10 * (1 / 3) would give 3.333333333333333).
    params = testing::commandLine(3, 10.0, 1, 1, 10, 0);
    params.sessionDemand = {1, 1, 1};
    allocateArrivalProfile(profile, params);
    computeArrivalProfile(profile, params);
    for (std::int32_t t = 1; t <= 3; ++t) {
        EXPECT_EQ(profile.arrivalRate[t], 3.3333333333333335);
    }
}

TEST(ModelOptions, TheReportAndTheSimulatorTakeThem) {
    ScratchFolder folder;
    const std::vector<std::string> clinic = {"4", "20", "6", "5", "12", "2", "./"};
    const ProgramRun report = testing::runProgram(
        VIALPOLICY_REPORT_EXECUTABLE, concat(clinic, {"--return-probability", "0.4", "--session-demand=3,1,1,1"}),
        folder.path);
    ASSERT_EQ(report.status, 0) << report.errors;
    // The page shows each option as its name, a space and its value, also for one that was given
    // with "=".
    const std::string page = testing::readFile(folder.path / "Report.html");
    EXPECT_NE(page.find("<dt>Options set</dt>"), std::string::npos);
    EXPECT_NE(page.find("<code>--return-probability 0.4</code>, <code>--session-demand 3,1,1,1</code>"),
              std::string::npos);

    ScratchFolder plain;
    ASSERT_EQ(testing::runProgram(VIALPOLICY_REPORT_EXECUTABLE, clinic, plain.path).status, 0);
    // With no options the heading must be absent altogether, not present with an empty list.
    EXPECT_EQ(testing::readFile(plain.path / "Report.html").find("Options set"), std::string::npos);

    const ProgramRun refused = testing::runProgram(VIALPOLICY_REPORT_EXECUTABLE,
                                                   concat(clinic, {"--retrun-probability=0.4"}), folder.path);
    EXPECT_EQ(refused.status, 2);
    // The whole error text is compared, so the suggestion must be the only line. The message
    // starts with the name of the program that was run, here the report's.
    EXPECT_EQ(refused.errors,
              "vialpolicy-report: unknown option --retrun-probability: did you mean --return-probability?\n");

    ScratchFolder simulated;
    // For the simulator only the exit status is checked: it must accept the options in both
    // spellings.
    const ProgramRun simulate = testing::runProgram(
        VIALPOLICY_SIMULATE_EXECUTABLE,
        concat(clinic, {"--horizons", "50", "--return-probability=0.5", "--opening-weight", "1.5"}), simulated.path);
    EXPECT_EQ(simulate.status, 0) << simulate.errors;
}

// The sweep's optional columns: each row's figures are the reference's with
// that row's constants; a blank field is the default; a value the option
// would refuse refuses the row, naming its column.
TEST(ModelOptions, TheSweepsGridTakesThemAsColumns) {
    ScratchFolder folder;
    testing::writeFile(folder.path / "grid.csv",
                       "sessions,demand,vials,vial_size,slots,opening_slots,return_probability,session_demand,"
                       "opening_weight,price_per_dose\n"
                       "4,20,6,5,12,2,0.4,\"3,1,1,1\",,\n"
                       "4,20,6,5,12,2,,,1.6,0.5\n"
                       "4,20,6,5,12,2, , , ,\n"
                       "4,20,6,5,12,2,0.4x,,,\n");
    const ProgramRun run = testing::runProgram(VIALPOLICY_SWEEP_EXECUTABLE, {"grid.csv", "out.csv", "-j2"}, folder.path);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("line 5: column return_probability (return probability) is read as 0.4x; accepted: "
                              "a number from 0 to 1"),
              std::string::npos)
        << run.errors;
    // With a refused row the table is not written: the three good rows alone.
    testing::writeFile(folder.path / "grid.csv",
                       "sessions,demand,vials,vial_size,slots,opening_slots,return_probability,session_demand,"
                       "opening_weight,price_per_dose\n"
                       "4,20,6,5,12,2,0.4,\"3,1,1,1\",,\n"
                       "4,20,6,5,12,2,,,1.6,0.5\n"
                       "4,20,6,5,12,2, , , ,\n");
    const ProgramRun good = testing::runProgram(VIALPOLICY_SWEEP_EXECUTABLE, {"grid.csv", "out.csv"}, folder.path);
    ASSERT_EQ(good.status, 0) << good.errors;
    std::vector<CsvRecord> records;
    ASSERT_TRUE(readCsv(testing::readFile(folder.path / "out.csv"), records, nullptr));
    // One header and three rows. The ASSERT matters because the rows are indexed directly below.
    ASSERT_EQ(records.size(), 4u);
    const std::vector<std::string>& header = records[0].fields;
    const auto column = [&header](const std::string& name) {
        // A name missing from the header gives header.size(), one past the last column, and the
        // at() of the callers then throws instead of reading some other field.
        return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
    };
    ModelParameters params = testing::commandLine(4, 20, 6, 5, 12, 2);
    // The third copy stays unchanged because its row is blank. The price of the second row has no
    // counterpart here: it is not expected to move the vaccination figures.
    std::vector<ModelParameters> expected(3, params);
    expected[0].returnProbability = 0.4;
    expected[0].sessionDemand = {3, 1, 1, 1};
    expected[1].openingSlotWeight = 1.6;
    for (std::size_t r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        // The figures are read at (4, 6), four sessions to go with all six vials, and compared as
        // round-trip text, so a difference in the last bit of a double shows. Row r of the grid is
        // record r + 1, after the header.
        const ReferenceEvaluation reference = testing::evaluatedByReference(expected[r]);
        EXPECT_EQ(records[r + 1].fields.at(column("optimal_vaccinations")),
                  roundTripText(reference.results.expectedVaccinations.at(4, 6)));
        EXPECT_EQ(records[r + 1].fields.at(column("greedy_vaccinations")),
                  roundTripText(reference.results.greedyExpectedVaccinations.at(4, 6)));
    }
    // The reader has already removed the quotes, so the field is the bare list.
    EXPECT_EQ(records[1].fields.at(column("session_demand")), "3,1,1,1");
}

}  // namespace
}  // namespace vialpolicy
