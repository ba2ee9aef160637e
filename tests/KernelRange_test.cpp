// The check that refuses a run whose kernels double precision cannot hold.
// Small sessions: every distribution the induction reads is complete, and
// spoiling any entry it reads is found, while entries it never reads are
// left alone. Long sessions: the largest number of later slots that passes
// at every slot probability, and the refusal just beyond it.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "model/KernelRange.h"
#include "policy/ModelEvaluation.h"
#include "run/RunSteps.h"
#include "support/ModelRuns.h"
#include "support/RunProgram.h"

namespace vialpolicy {
namespace {

using testing::commandLine;

void computeAll(ModelEvaluation& evaluation, const ModelParameters& params) {
    ASSERT_TRUE(allocateEvaluation(evaluation, params, 1));
    computeKernels(evaluation, params);
}

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

struct Spoil {
    const char* name;
    bool found;  // whether the induction reads the entry, so the check must see it
    std::function<void(SessionKernels&)> apply;
};

TEST(KernelRange, FindsEverySpoiledEntryThatIsRead) {
    // Three sessions of 6 slots, 2 of them at the opening, vials of 3 doses:
    // p = 0.5, so carryCutoff[n] reaches N-n+2 only for the last slots.
    const ModelParameters params = commandLine(3, 9, 2, 3, 6, 2);
    ModelEvaluation clean;
    computeAll(clean, params);
    ASSERT_FALSE(findKernelRangeFault(clean.kernels, params));
    const SessionKernels& k = clean.kernels.kernelSets[0];
    ASSERT_EQ(k.carryCutoff[3], 5);  // tail of at least 4 of the 3 slots after slot 3 is 0
    ASSERT_EQ(clean.kernels.openingCarryCutoff[2], 6);

    const std::vector<Spoil> spoils{
        {"opening arrivals lose mass", true, [](SessionKernels& s) { s.openingArrivalsPmf[1] = 0.0; }},
        {"opening a vial at slot 3, served in the session", true,
         [](SessionKernels& s) { s.laterArrivalsPmf.at(3, 2) = inf; }},
        {"opening a vial at slot 3, runs dry at slot 6", true,
         [](SessionKernels& s) { s.vialExhaustProb.at(3, 6) = s.vialExhaustProb.at(3, 6) * 1.001; }},
        {"closing at the last slot", true, [](SessionKernels& s) { s.carryPmf.at(6, 1) = nan; }},
        {"closing at slot 3, lumped tail", true, [](SessionKernels& s) { s.carryPmf.at(3, 4) = 0.0; }},
        {"no dose left after the opening", true, [](SessionKernels& s) { s.leftoverArrivalsPmf[0] = 0.5; }},
        {"two doses left, the third later patient", true,
         [](SessionKernels& s) { s.leftoverExhaustProb.at(3, 5) = inf; }},
        {"returns among the carried patients", true, [](SessionKernels& s) { s.returnPmf.at(4, 0) = inf; }},
        {"a sum off by less than the tolerance", false,
         [](SessionKernels& s) { s.carryPmf.at(4, 1) = s.carryPmf.at(4, 1) + 1e-12; }},
        // Entries that no reader reaches.
        {"row of the opening slot in the close option", false, [](SessionKernels& s) { s.carryPmf.at(2, 1) = nan; }},
        {"counts beyond the carry cutoff", false, [](SessionKernels& s) { s.carryPmf.at(3, 6) = nan; }},
        {"opening a vial at an opening slot", false, [](SessionKernels& s) { s.laterArrivalsPmf.at(2, 1) = inf; }},
        {"returns among more than the later slots", false, [](SessionKernels& s) { s.returnPmf.at(5, 0) = inf; }},
    };
    for (const Spoil& spoil : spoils) {
        SCOPED_TRACE(spoil.name);
        KernelTables spoiled = clean.kernels;
        spoil.apply(spoiled.kernelSets[0]);
        const std::optional<KernelRangeFault> found = findKernelRangeFault(spoiled, params);
        const std::string fault = found ? describeKernelRangeFault(*found, "vialpolicy") : "";
        EXPECT_EQ(found.has_value(), spoil.found) << fault;
        if (spoil.found) {
            EXPECT_NE(fault.find("beyond the range that double precision can evaluate"), std::string::npos) << fault;
            EXPECT_EQ(fault.find('\n'), std::string::npos) << fault;
        }
    }

    // Without vials nothing is evaluated, so nothing needs to be in range.
    ModelParameters noVials = params;
    noVials.IInv = 0;
    KernelTables spoiled = clean.kernels;
    spoiled.kernelSets[0].carryPmf.at(6, 1) = nan;
    EXPECT_FALSE(findKernelRangeFault(spoiled, noVials));
}

struct LongSession {
    ModelParameters params;
    bool refused;
    std::string slotsNamed;  // how the refusal names the slot count
};

// The running products of the kernels pass the largest double, or their
// powers underflow, once a session has more than 1020 later slots: with no
// demand at all (p = 0) the binomial coefficients C(N-n, i) alone, multiplied
// before they are divided, overflow from 1021 later slots on. Demand makes
// it no worse, and at p = 0.5, where the powers are smallest, 1020 still pass.
TEST(KernelRange, LongestSessionsDoublePrecisionCanEvaluate) {
    const std::vector<LongSession> sessions{
        {commandLine(1, 0, 1, 1, 1020, 0), false, ""},
        {commandLine(1, 0, 1, 1, 1021, 0), true, "1021 later slots"},
        {commandLine(2, 1023, 1, 1, 1023, 3), false, ""},   // p = 0.5, the same 1020 later slots
        // A session of opening slots only: its binomial has the same range.
        {commandLine(1, 0, 1, 1, 1021, 1021), true, "1021 opening slots"},
    };
    for (const LongSession& session : sessions) {
        std::ostringstream trace;
        trace << session.params.Nses << ' ' << session.params.TDem << ' ' << session.params.IInv << ' '
              << session.params.VSize << ' ' << session.params.Timeslot << ' ' << session.params.hhat;
        SCOPED_TRACE(trace.str());
        ModelEvaluation evaluation;
        const std::optional<RunStop> stop = prepareModel(session.params, evaluation, 1);
        if (session.refused) {
            ASSERT_TRUE(stop.has_value());
            EXPECT_EQ(stop->status, statusRefused);
            const std::string line = describeRunStop("vialpolicy", *stop);
            EXPECT_NE(line.find(session.slotsNamed), std::string::npos) << line;
            EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        } else {
            EXPECT_FALSE(stop.has_value()) << describeRunStop("vialpolicy", *stop);
        }
    }
}

ModelParameters spread(ModelParameters params, std::vector<double> shares, double returns = 0.0) {
    params.sessionDemand = std::move(shares);
    params.returnProbability = returns;
    return params;
}

ModelParameters rising(ModelParameters params, double ratio, double returns = 0.0) {
    params.rateRatio = ratio;
    params.returnProbability = returns;
    return params;
}

// The check made before any kernel exists forms the same entries by the
// same operations in the same order, so with a budget large enough to finish
// it gives the full check's verdict, fault for fault and word for word: at
// the boundaries of the range (1020 and 1021 later slots at p = 0, the
// underflow near 1075 at p = 0.5, long opening binomials) and on ordinary
// runs, including runs that carry turned-away patients between sessions.
// Demand spread unevenly gives sessions kernels of their own: the check
// looks at them in the order the tables hold them (the last session of the
// calendar first), so where two sessions are out of range in different ways
// the one it names is the full check's; a session without demand next to
// one in range; returns carried between sessions of different kernels.
TEST(KernelRange, EarlyCheckGivesTheFullChecksVerdict) {
    const std::vector<ModelParameters> runs{
        commandLine(1, 0, 1, 1, 1020, 0),     commandLine(1, 0, 1, 1, 1021, 0),
        commandLine(1, 0, 1, 1, 1021, 1021),  commandLine(1, 0, 1, 1, 1020, 1020),
        commandLine(1, 537, 1, 1, 1074, 0),   commandLine(1, 537.5, 1, 1, 1075, 0),
        commandLine(3, 9, 2, 3, 6, 2),        commandLine(4, 30, 5, 2, 12, 0),
        commandLine(2, 1.5, 3, 4, 10, 10),    commandLine(5, 199, 2, 3, 40, 1),
        commandLine(6, 1140, 3, 40, 200, 10), commandLine(1, 2, 0, 3, 11, 0),
        spread(commandLine(2, 537, 1, 1, 1074, 0), {0, 1}),     // t = 1 at p = 0.5 in range, t = 2 at p = 0 not
        spread(commandLine(2, 0.003, 1, 1, 1021, 0), {1, 2}),  // both out of range, at different p
        spread(commandLine(8, 40, 5, 2, 12, 2), {3, 1, 1, 1, 3, 1, 1, 1}, 0.4),
        spread(commandLine(4, 20, 9, 3, 20, 0), {0, 2, 5, 1}, 1.0),
        rising(commandLine(5, 60, 4, 3, 14, 3), 1.3, 0.6),
        rising(commandLine(3, 1600, 2, 1, 1074, 0), 0.5),
    };
    for (const ModelParameters& params : runs) {
        SCOPED_TRACE(testing::describe(params));
        ModelEvaluation evaluation;
        computeAll(evaluation, params);
        const std::optional<KernelRangeFault> full = findKernelRangeFault(evaluation.kernels, params);
        const EarlyRangeVerdict early = findEarlyKernelRangeFault(params, UINT64_MAX);
        EXPECT_TRUE(early.decided);
        ASSERT_EQ(early.fault.has_value(), full.has_value());
        if (full) {
            EXPECT_EQ(describeKernelRangeFault(*early.fault, "vialpolicy"), describeKernelRangeFault(*full, "vialpolicy"));
            EXPECT_EQ(early.fault->massFinite, full->massFinite);
            if (full->massFinite) {
                EXPECT_EQ(early.fault->massSum, full->massSum);  // bit for bit
            }
        }
        // Within its everyday budget it decides nothing that differs.
        const EarlyRangeVerdict budgeted = findEarlyKernelRangeFault(params);
        if (budgeted.decided) {
            EXPECT_EQ(budgeted.fault.has_value(), full.has_value());
        } else {
            EXPECT_FALSE(budgeted.fault);
        }
    }
}

// Past a thousand later slots the early check no longer forms the chances
// that an opened vial runs dry one by one (each a running product as long
// as the session) but bounds their sum; its verdict must still be the full
// check's, word for word and bit for bit, and it must come within the
// everyday budget. Small and moderate slot probabilities, one-dose and
// larger vials, opening slots, several sessions.
TEST(KernelRange, BoundedVialRunsGiveTheFullChecksVerdictWithinTheBudget) {
    const std::vector<ModelParameters> runs{
        commandLine(1, 0.001, 1, 1, 1060, 0), commandLine(2, 40, 3, 1, 1070, 0),
        commandLine(1, 30, 2, 4, 1080, 0),    commandLine(1, 0.001, 1, 1, 1090, 30),
        commandLine(1, 500, 1, 1, 1060, 0),
    };
    for (const ModelParameters& params : runs) {
        SCOPED_TRACE(testing::describe(params));
        ModelEvaluation evaluation;
        computeAll(evaluation, params);
        const std::optional<KernelRangeFault> full = findKernelRangeFault(evaluation.kernels, params);
        for (const std::uint64_t budget : {UINT64_MAX, earlyRangeStepBudget}) {
            const EarlyRangeVerdict early = findEarlyKernelRangeFault(params, budget);
            // A run in range is walked to its end only without a budget;
            // one beyond it is refused within the budget.
            if (budget == UINT64_MAX || full) {
                EXPECT_TRUE(early.decided) << "budget " << budget;
            } else if (!early.decided) {
                continue;
            }
            ASSERT_EQ(early.fault.has_value(), full.has_value());
            if (full) {
                EXPECT_EQ(describeKernelRangeFault(*early.fault, "vialpolicy"),
                          describeKernelRangeFault(*full, "vialpolicy"));
                EXPECT_EQ(early.fault->massFinite, full->massFinite);
                if (full->massFinite) {
                    EXPECT_EQ(early.fault->massSum, full->massSum);  // bit for bit
                }
            }
        }
    }
}

// A session of 8000 slots with almost no demand used to be refused only
// after some ten minutes and 4 GB of tables, because the early check ran out
// of its budget forming the chances that a vial runs dry; 10,000 slots ran
// for longer still. Every length is refused at once, whatever the opening
// slots, the demand or the vial size.
TEST(KernelRange, VeryLongSessionsAreRefusedAtOnce) {
    struct Case {
        std::vector<std::string> arguments;
        const char* line;  // the start of the refusal
        std::vector<std::string> options{};
    };
    const Case cases[] = {
        {{"1", "0.001", "1", "1", "8000", "0"},
         "vialpolicy: 8000 later slots (slots minus opening slots) per session are beyond the range that double "
         "precision can evaluate at a slot probability of 1.25e-07: the chances of the numbers turned away when "
         "closing at slot 1 sum to a value that is not finite, not 1\n"},
        {{"1", "0.001", "1", "1", "10000", "0"}, "vialpolicy: 10000 later slots"},
        {{"1", "0.001", "1", "1", "8000", "5000"}, "vialpolicy: 5000 opening slots"},
        {{"1", "1000", "1", "1", "8000", "0"}, "vialpolicy: 8000 later slots"},
        {{"3", "5", "2", "10", "20000", "0"}, "vialpolicy: 20000 later slots"},
        {{"1", "0.001", "1", "100", "100000", "0"}, "vialpolicy: 100000 later slots"},
        // Demand spread unevenly, or changing from session to session.
        {{"1", "0.001", "1", "1", "8000", "0"}, "vialpolicy: 8000 later slots", {"--session-demand", "1"}},
        {{"4", "5", "2", "10", "20000", "0"}, "vialpolicy: 20000 later slots", {"--session-demand", "3,1,1,1"}},
        {{"3", "5", "2", "10", "10000", "0"}, "vialpolicy: 10000 later slots", {"--demand-ratio", "1.5"}},
        {{"365", "900", "2", "10", "8000", "0"}, "vialpolicy: 8000 later slots", {"--demand-ratio", "0.99"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back("p-");
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        SCOPED_TRACE(arguments[4] + " slots, " + arguments[5] + " opening");
        testing::ScratchFolder folder;
        // Under a time limit, so that a check that takes the long way fails
        // in seconds rather than holding the tests for minutes (status 124).
        std::vector<std::string> limited{"10", VIALPOLICY_EXECUTABLE};
        limited.insert(limited.end(), arguments.begin(), arguments.end());
        const auto started = std::chrono::steady_clock::now();
        const testing::ProgramRun run = testing::runProgram("/usr/bin/timeout", limited, folder.path);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        EXPECT_EQ(run.status, statusRefused);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.errors.rfind(c.line, 0), 0u) << run.errors;
        EXPECT_EQ(testing::entriesIn(folder.path), 0u);
    }
}

// 5000 slots used to compute every kernel for minutes before the refusal;
// now the refusal comes before any table is created.
TEST(KernelRange, LongSessionIsRefusedAtOnce) {
    const auto started = std::chrono::steady_clock::now();
    ModelEvaluation evaluation;
    const std::optional<RunStop> stop = prepareModel(commandLine(1, 0, 1, 1, 5000, 0), evaluation, 1);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    ASSERT_TRUE(stop.has_value());
    EXPECT_EQ(stop->status, statusRefused);
    EXPECT_EQ(describeRunStop("vialpolicy-report", *stop) + "\n",
              "vialpolicy-report: 5000 later slots (slots minus opening slots) per session are beyond the range that "
              "double precision can evaluate at a slot probability of 0: the chances of the numbers turned away when "
              "closing at slot 1 sum to a value that is not finite, not 1\n");
    EXPECT_TRUE(evaluation.kernels.kernelSets.empty());
    EXPECT_TRUE(evaluation.profile.slotProb.empty());

    // The program itself, end to end: the same refusal, nothing written.
    testing::ScratchFolder folder;
    const auto programStarted = std::chrono::steady_clock::now();
    const testing::ProgramRun run = testing::runVialpolicy({"1", "0", "1", "1", "5000", "0", "p-"}, folder.path);
    EXPECT_LT(std::chrono::steady_clock::now() - programStarted, std::chrono::seconds(1));
    EXPECT_EQ(run.status, statusRefused);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.errors.rfind("vialpolicy: 5000 later slots", 0), 0u) << run.errors;
    EXPECT_EQ(testing::entriesIn(folder.path), 0u);
}

}  // namespace
}  // namespace vialpolicy
