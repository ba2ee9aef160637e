// A run that is asked to stop stops: the rule comparison and the simulated
// horizons ask the caller's stop as the induction does (the Python module's
// Ctrl-C), and the programs end on SIGINT within a second whatever they are
// computing, leaving no file behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "policy/ClinicSimulation.h"
#include "policy/RuleComparison.h"
#include "run/ReportAnalysis.h"
#include "support/ModelRuns.h"
#include "support/RunProgram.h"

namespace vialpolicy {
namespace {

using testing::ScratchFolder;

// A stop that says yes from its n-th question on, counting the questions.
struct StopAfter {
    int yesFrom;
    int asked = 0;
    bool operator()() { return ++asked >= yesFrom; }
};

TEST(Interruption, TheRuleComparisonStopsAtTheNextSession) {
    const ModelParameters params = testing::commandLine(6, 30.0, 8, 5, 12, 2);
    const ModelEvaluation e = testing::evaluated(params);
    // 11 last opening slots (two passes) and 5 minimum uses (one pass), of 6
    // sessions each: asked before every session and once more to find none
    // left, 7 times a pass.
    StopAfter never{1000};
    const RuleComparison whole = compareClinicRules(params, e, {}, std::ref(never));
    EXPECT_EQ(never.asked, 21);
    EXPECT_GT(whole.best.vaccinations, 0.0);

    // Told to stop before the first session: no session of any pass is
    // evaluated (each pass asks once more, and starts nothing).
    StopAfter atOnce{1};
    const RuleComparison stopped = compareClinicRules(params, e, {}, std::ref(atOnce));
    EXPECT_EQ(atOnce.asked, 3);
    for (const RuleOutcome& outcome : stopped.lastSlot) {
        EXPECT_EQ(outcome.summary.vaccinations, 0.0);
    }
    // Stopped within the first pass, after two sessions: the two other
    // passes ask once each.
    StopAfter third{3};
    compareClinicRules(params, e, {}, std::ref(third));
    EXPECT_EQ(third.asked, 3 + 1 + 1);

    // The best last opening slot alone, as the sweep finds it.
    StopAfter search{1};
    const RuleComparison best = compareLastSlotRules(params, e, std::ref(search));
    EXPECT_EQ(best.best.vaccinations, 0.0);
}

// The report's analysis asks the same stop in every pass of its rules and
// in the pass of the cards it may print (a stock too large for the card's
// columns: condensed).
TEST(Interruption, TheReportsRulesAndCardsStopAtTheNextSession) {
    const ModelParameters params = testing::commandLine(6, 30.0, 45, 5, 12, 2);
    const ModelEvaluation e = testing::evaluated(params, 1, true);
    // Three passes of rules and one of the four cards, 7 questions each.
    StopAfter never{1000};
    const ReportAnalysis whole = analyseForReport(params, e, 1, {}, std::ref(never));
    EXPECT_EQ(never.asked, 4 * 7);
    ASSERT_TRUE(whole.printedCard.has_value());
    EXPECT_GT(whole.printedCard->summary->vaccinations, 0.0);
    StopAfter atOnce{1};
    const ReportAnalysis stopped = analyseForReport(params, e, 1, {}, std::ref(atOnce));
    EXPECT_EQ(atOnce.asked, 4);
    EXPECT_EQ(stopped.printedCard->summary->vaccinations, 0.0);
}

TEST(Interruption, TheSimulationStopsAtTheNextHorizon) {
    const ModelParameters params = testing::commandLine(6, 30.0, 8, 5, 12, 2);
    const ModelEvaluation e = testing::evaluated(params, 1, true);
    std::vector<HorizonOutcome> outcomes(300);
    std::vector<std::size_t> told;
    // On one thread, horizons 1 and 2 are played and the third is not begun.
    StopAfter third{3};
    playHorizons(params, e.profile, &e.workspace.decisions, SimulatedPolicy{}, 1, outcomes, 1,
                 [&told](std::size_t played) { told.push_back(played); }, std::ref(third));
    EXPECT_EQ(third.asked, 3);
    EXPECT_EQ(told, std::vector<std::size_t>{});
    std::vector<HorizonOutcome> expected(2);
    playHorizons(params, e.profile, &e.workspace.decisions, SimulatedPolicy{}, 1, expected, 1);
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        SCOPED_TRACE(i);
        const HorizonOutcome& o = outcomes[i];
        const HorizonOutcome want = i < 2 ? expected[i] : HorizonOutcome{};
        EXPECT_EQ(o.vaccinations, want.vaccinations);
        EXPECT_EQ(o.vialsOpened, want.vialsOpened);
        EXPECT_EQ(o.turnedAway, want.turnedAway);
    }

    // One long horizon is left within it: 100,000 sessions are asked every
    // 256 sessions, and the stop comes at the third question.
    const ModelParameters longHorizon = testing::commandLine(100000, 200000.0, 8, 5, 12, 2);
    ArrivalProfile profile;
    allocateArrivalProfile(profile, longHorizon);
    computeArrivalProfile(profile, longHorizon);
    std::vector<HorizonOutcome> one(1);
    StopAfter again{3};
    SimulatedPolicy greedy;
    greedy.kind = SimulatedPolicy::Kind::greedy;
    playHorizons(longHorizon, profile, nullptr, greedy, 1, one, 1, {}, std::ref(again));
    EXPECT_EQ(again.asked, 3);
    // 511 sessions of 12 slots at most.
    EXPECT_LE(one[0].vaccinations + one[0].turnedAway, 511 * 12);
}

// The processor time a process has used so far, from /proc: what it has
// done, whatever else the machine is busy with.
std::chrono::milliseconds processorTime(pid_t process) {
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The fields after the command's name in brackets: utime and stime are the 12th and 13th.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int k = 1; k <= 13 && fields >> field; ++k) {
        if (k >= 12) {
            ticks += std::stol(field);
        }
    }
    return std::chrono::milliseconds(ticks * 1000 / sysconf(_SC_CLK_TCK));
}

// Each program, well into its work (the rules of the report, its simulated
// horizons, the sweep's rules), ends on SIGINT at once, as a shell's Ctrl-C
// ends it: by the signal, within a second, with no file left behind. The
// signal is sent once the program says (or shows) it is in that work, not
// after a time: the report once its progress names the rules' step, the
// sweep once its first scenario of many is done; and the work left then is
// many times what came before, so that no machine finishes first.
TEST(Interruption, TheProgramsEndOnSigintWithinASecond) {
    struct Run {
        const char* program;
        std::vector<std::string> arguments;
        std::vector<std::string> grid;  // written to grid.csv when not empty
        std::string sign;               // on standard error once the program is in the work; empty: none
    };
    const std::vector<std::string> clinic = {"100", "4000", "300", "20", "96", "10", "out-"};
    // Opened vials kept and too few doses for the demand: every rule uses the
    // whole stock, their figures differ in rounding alone, and the search for
    // the best one evaluates most of them, for seconds, in each of 40 rows.
    std::vector<std::string> grid{"sessions,demand,vials,vial_size,slots,opening_slots,keep_open"};
    grid.insert(grid.end(), 40, "100,4000,150,20,96,10,3");
    const Run runs[] = {
        {VIALPOLICY_REPORT_EXECUTABLE, clinic, {}, "Step 2 of 3, comparing the clinic rules"},
        // No sign on the way: the horizons are many times the induction's work
        // (ten years of sessions), and the signal comes once the process has
        // used the processor for longer than the induction takes.
        {VIALPOLICY_SIMULATE_EXECUTABLE,
         {"520", "20000", "1500", "20", "96", "10", "out-", "--horizons", "2000000", "--threads", "1"},
         {},
         ""},
        {VIALPOLICY_SWEEP_EXECUTABLE, {"grid.csv", "out.csv", "--rules", "--jobs", "1"}, grid,
         "vialpolicy-sweep: line 2 done, 1 of 40 scenarios"},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.program);
        ScratchFolder folder;
        ScratchFolder logs;
        std::vector<std::string> before;
        if (!run.grid.empty()) {
            std::string text;
            for (const std::string& line : run.grid) {
                text += line + "\n";
            }
            testing::writeFile(folder.path / "grid.csv", text);
            before.push_back("grid.csv");
        }
        const std::string errors = (logs.path / "errors").string();
        const pid_t child = testing::startProgram(run.program, run.arguments, folder.path, "/dev/null", errors);
        ASSERT_GT(child, 0);
        int status = 0;
        for (;;) {
            ASSERT_EQ(waitpid(child, &status, WNOHANG), 0) << "finished before the signal";
            if (run.sign.empty() ? processorTime(child) >= std::chrono::milliseconds(1500)
                                 : testing::readFile(errors).find(run.sign) != std::string::npos) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const auto sent = std::chrono::steady_clock::now();
        kill(child, SIGINT);
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(1));
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
        EXPECT_EQ(testing::namesIn(folder.path), before);
    }
}

}  // namespace
}  // namespace vialpolicy
