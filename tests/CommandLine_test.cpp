// The six model arguments become the run's parameters, and a run the model
// cannot evaluate is refused with one line naming the argument at fault.
#include "run/ArgumentAcceptance.h"
#include "run/CommandLine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace vialpolicy {
namespace {

TEST(CommandLine, ConvertsEachArgumentAndFixesTheConstants) {
    const ModelParameters params = convertArguments({"12abc", "1e2", "2.5", " 7", "9", "3x"});
    EXPECT_EQ(params.Nses, 12);
    EXPECT_EQ(params.TDem, 100.0);
    EXPECT_EQ(params.IInv, 2);
    EXPECT_EQ(params.VSize, 7);
    EXPECT_EQ(params.Timeslot, 9);
    EXPECT_EQ(params.hhat, 3);
    EXPECT_EQ(params.openingSlotWeight, 1.0);
    EXPECT_EQ(params.rateRatio, 1.0);
    EXPECT_EQ(params.returnProbability, 0.0);

    // Texts without a number read as zero, the demand too.
    const ModelParameters zeros = convertArguments({"x", "inf", "", "-", "+", "."});
    EXPECT_EQ(zeros.Nses, 0);
    EXPECT_EQ(zeros.TDem, 0.0);
    EXPECT_EQ(zeros.IInv, 0);
    EXPECT_EQ(zeros.VSize, 0);
    EXPECT_EQ(zeros.Timeslot, 0);
    EXPECT_EQ(zeros.hhat, 0);
}

struct RunCase {
    const char* what;
    std::int32_t T;
    double L;
    std::int32_t D;
    std::int32_t V;
    std::int32_t N;
    std::int32_t M;
    int faultyArgument;  // 0: the run is accepted
    double w = 1.0;
    double r = 1.0;
};

// The fault is the options', not an argument's.
constexpr int optionFault = -1;

constexpr double infinity = std::numeric_limits<double>::infinity();

const RunCase runCases[] = {
    {"a small run", 1, 2.0, 1, 1, 3, 0, 0},
    {"no session", 0, 5.0, 2, 1, 3, 0, 0},
    {"no session, no slot", 0, 0.0, 2, 1, 0, 0, 0},
    {"no vial", 2, 2.0, 0, 1, 3, 0, 0},
    {"no demand", 2, 0.0, 2, 1, 3, 1, 0},
    {"every slot filled for sure", 2, 6.0, 2, 1, 3, 1, 0},
    {"all slots opening", 2, 3.0, 2, 5, 3, 3, 0},
    {"negative sessions", -1, 2.0, 1, 1, 3, 0, 1},
    {"most negative sessions", std::numeric_limits<std::int32_t>::min(), 2.0, 1, 1, 3, 0, 1},
    {"negative demand", 1, -0.5, 1, 1, 3, 0, 2},
    {"infinite demand", 1, infinity, 1, 1, 3, 0, 2},
    {"not-a-number demand", 1, std::numeric_limits<double>::quiet_NaN(), 1, 1, 3, 0, 2},
    {"more demand than slots", 2, 6.5, 1, 1, 3, 0, 2},
    {"negative vials", 1, 2.0, -1, 1, 3, 0, 3},
    {"empty vials", 1, 2.0, 1, 0, 3, 0, 4},
    {"negative vial size", 1, 2.0, 1, -3, 3, 0, 4},
    {"negative slots", 1, 0.0, 1, 1, -1, 0, 5},
    {"sessions without slots", 1, 0.0, 1, 1, 0, 0, 5},
    {"negative opening slots", 1, 2.0, 1, 1, 3, -1, 6},
    {"more opening slots than slots", 1, 2.0, 1, 1, 3, 4, 6},
    // With other model constants the slot chances differ between sessions
    // or slots, and one above 1 is refused although L <= T * N.
    {"halving demand within bounds", 3, 7.0, 1, 1, 4, 0, 0, 1.0, 0.5},     // rates 4, 2, 1 over 4 slots
    {"halving demand beyond a slot", 3, 7.0, 1, 1, 3, 0, optionFault, 1.0, 0.5},  // 4 patients in 3 slots
    {"heavy opening slots within bounds", 1, 3.0, 1, 1, 4, 2, 0, 2.0},    // opening slots 1.0, later 0.5
    {"heavy opening slots beyond a slot", 1, 3.5, 1, 1, 4, 2, optionFault, 2.0},  // opening slots 7/6
    // The demand alone is beyond the slots: the demand is named, whatever the options.
    {"halving more demand than slots", 3, 9.5, 1, 1, 3, 0, 2, 1.0, 0.5},
};

TEST(CommandLine, RefusesRunsTheModelCannotEvaluate) {
    for (const RunCase& c : runCases) {
        SCOPED_TRACE(c.what);
        ModelParameters params;
        params.Nses = c.T;
        params.TDem = c.L;
        params.IInv = c.D;
        params.VSize = c.V;
        params.Timeslot = c.N;
        params.hhat = c.M;
        params.openingSlotWeight = c.w;
        params.rateRatio = c.r;
        const std::optional<ArgumentFault> fault = findArgumentFault(params);
        if (c.faultyArgument == 0) {
            EXPECT_FALSE(fault) << describeArgumentFault(programName, *fault);
            continue;
        }
        ASSERT_TRUE(fault);
        const std::string line = describeArgumentFault(programName, *fault);
        if (c.faultyArgument == optionFault) {
            EXPECT_EQ(fault->position, 0);
            EXPECT_EQ(fault->options.size(), 1u);
            EXPECT_EQ(line.rfind(std::string(programName) + ": --", 0), 0u) << line;
            EXPECT_NE(line.find(" of session 1 to "), std::string::npos) << line;
            continue;
        }
        EXPECT_EQ(fault->position, c.faultyArgument);
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        EXPECT_EQ(line.rfind(std::string(programName) + ": argument " + std::to_string(c.faultyArgument) + " (", 0), 0u)
            << line;
    }
}

TEST(CommandLine, DemandBeyondTheSlotsIsRefusedInTheClinicsTerms) {
    // 2 sessions of 3 slots hold at most 6 patients; 7 expected patients do not fit.
    const std::optional<ArgumentFault> fault = findArgumentFault(convertArguments({"2", "7", "1", "1", "3", "0"}));
    ASSERT_TRUE(fault);
    EXPECT_EQ(describeArgumentFault(programName, *fault),
              std::string(programName) +
                  ": argument 2 (total demand) is read as 7; accepted: 0 to sessions x slots = 6 (more demand "
                  "than the slots can hold: at most one patient per slot)");
}

// The refusal's record and the calculator's line for it, byte for byte as
// the calculator has always written it; another program puts its own name
// in front of the same words.
TEST(CommandLine, RefusalRecordsAndTheirLines) {
    struct Case {
        ArgumentTexts texts;
        const char* line;
    };
    const Case cases[] = {
        {{"10", "100", "12", "0", "20", "2"},
         "vialpolicy: argument 4 (doses per vial) is read as 0; accepted: 1 or more"},
        {{"10", "1000", "12", "10", "20", "2"},
         "vialpolicy: argument 2 (total demand) is read as 1000; accepted: 0 to sessions x slots = 200 (more demand "
         "than the slots can hold: at most one patient per slot)"},
        {{"-1", "1", "1", "1", "1", "0"}, "vialpolicy: argument 1 (sessions) is read as -1; accepted: 0 or more"},
        {{"2", "2", "2", "2", "3", "4"},
         "vialpolicy: argument 6 (opening slots) is read as 4; accepted: 0 to the slots per session, 3"},
        {{"1", "0", "-5", "1", "3", "0"}, "vialpolicy: argument 3 (vials in stock) is read as -5; accepted: 0 or more"},
        {{"1", "0", "1", "1", "0", "0"},
         "vialpolicy: argument 5 (slots per session) is read as 0; accepted: 1 or more when there is a session"},
        // An argument's own range before the bounds between arguments; the
        // opening slots' range is up to the slots, below 0 as above them.
        {{"2", "4", "2", "10", "0", "1"},
         "vialpolicy: argument 6 (opening slots) is read as 1; accepted: 0 to the slots per session, 0"},
        {{"1", "0", "1", "1", "3", "-1"},
         "vialpolicy: argument 6 (opening slots) is read as -1; accepted: 0 to the slots per session, 3"},
        {{"1", "-2", "1", "1", "0", "0"}, "vialpolicy: argument 2 (total demand) is read as -2; accepted: a finite "
                                          "number, 0 or more"},
        {{"1", "1e999", "1", "1", "3", "0"},
         "vialpolicy: argument 2 (total demand) is read as a number double precision cannot hold; accepted: a "
         "finite number, 0 or more"},
        {{"1", "9", "1", "1", "0", "0"},
         "vialpolicy: argument 5 (slots per session) is read as 0; accepted: 1 or more when there is a session"},
    };
    for (const Case& c : cases) {
        const std::optional<ArgumentFault> fault = findArgumentFault(convertArguments(c.texts));
        ASSERT_TRUE(fault) << c.line;
        EXPECT_EQ(describeArgumentFault(programName, *fault), c.line);
        EXPECT_EQ(describeArgumentFault("vialpolicy-report", *fault),
                  "vialpolicy-report" + std::string(c.line).substr(std::string(programName).size()));
    }
    const std::optional<ArgumentFault> vialSize = findArgumentFault(convertArguments(cases[0].texts));
    EXPECT_EQ(vialSize->position, 4);
    EXPECT_EQ(vialSize->meaning, "doses per vial");
    EXPECT_EQ(vialSize->value, "0");
    EXPECT_EQ(vialSize->accepted, "1 or more");
}

}  // namespace
}  // namespace vialpolicy
