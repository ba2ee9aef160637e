// The memory a run needs: the estimate made before anything is created
// against what the calculator actually holds, and a run whose tables cannot
// be had stopping in order.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "policy/ModelEvaluation.h"
#include "policy/RuleEvaluation.h"
#include "results/ThresholdCard.h"
#include "run/ReportAnalysis.h"
#include "run/ScenarioEvaluation.h"
#include "support/ModelRuns.h"
#include "support/RandomClinics.h"
#include "support/RunProgram.h"

namespace vialpolicy {
namespace {

using testing::ProgramRun;
using testing::ScratchFolder;

// Runs the calculator through the shell, so that limits and the environment
// apply to it alone.
ProgramRun runCalculatorWith(const std::string& settings, const std::string& arguments,
                             const ScratchFolder& folder) {
    return testing::runProgram("/bin/sh", {"-c", settings + "; exec '" VIALPOLICY_EXECUTABLE "' " + arguments},
                               folder.path);
}

// What a record holds once created, summed from the room each of its
// containers took, independently of the lists that created them.
template <typename Element, typename Allocator>
std::uint64_t held(const std::vector<Element, Allocator>& values) {
    return values.capacity() * sizeof(Element);
}
// A zero-filled table takes the whole pages its block is mapped in.
template <typename Element>
std::uint64_t held(const ZeroedVector<Element>& values) {
    return zeroedBlockFootprint(values.capacity() * sizeof(Element));
}
template <typename Element>
std::uint64_t held(const Table2<Element>& table) {
    return held(table.values);
}
template <typename Element>
std::uint64_t held(const Table3<Element>& table) {
    return held(table.values);
}

std::uint64_t held(const ArrivalProfile& p) { return held(p.arrivalRate) + held(p.openingSlotProb) + held(p.slotProb); }

std::uint64_t held(const SessionKernels& k) {
    return held(k.laterArrivalsPmf) + held(k.vialExhaustProb) + held(k.leftoverExhaustProb) + held(k.returnPmf) +
           held(k.openingArrivalsPmf) + held(k.openingArrivalsTail) + held(k.carryPmf) + held(k.carryTail) +
           held(k.carryCutoff) + held(k.leftoverArrivalsPmf);
}

std::uint64_t held(const KernelTables& k) {
    std::uint64_t bytes = held(k.kernelOfSession) + held(k.openingCarryCutoff);
    for (const SessionKernels& set : k.kernelSets) {
        bytes += held(set);
    }
    return bytes;
}

std::uint64_t held(const InductionKernels& r) {
    return held(r.vialExhaustByM) + held(r.laterArrivalsByK) + held(r.closeWeightByJ) + held(r.closeLastSlot) +
           held(r.leftoverExhaustByM) + held(r.returnByB) + held(r.returnUsed) + held(r.likeCarried) +
           held(r.distinctCarried);
}

std::uint64_t held(const OpeningTable& o) { return held(o.value) + held(o.opened); }

std::uint64_t held(const PolicySessionWork& w) {
    return held(w.slots) + held(w.continuationValue) + held(w.continuationOpened);
}

std::uint64_t held(const PolicyStepWork& w) {
    return held(w.keptValue) + held(w.keptOpened) + held(w.nextKeptValue) + held(w.nextKeptOpened) +
           held(w.nextOpening) + held(w.afterNewVial);
}

std::uint64_t held(const InductionWorkspace& w) {
    std::uint64_t bytes = held(w.doses) + held(w.decisions.bits) + held(w.rows.blockOf) + held(w.freeBlocks);
    for (const OpeningTable& openings : w.openings) {
        bytes += held(openings);
    }
    for (const InductionWorker& worker : w.worker) {
        bytes += held(worker.opens);
        for (const PolicyStepWork& work : worker.policy) {
            bytes += held(work);
        }
    }
    for (const InductionSession& session : w.session) {
        for (const PolicySessionWork& work : session.policy) {
            bytes += held(work);
        }
    }
    for (const InductionKernels& set : w.rearranged) {
        bytes += held(set);
    }
    return bytes;
}

std::uint64_t held(const ResultTables& r) {
    return held(r.optimalClose) + held(r.expectedVaccinations) + held(r.expectedOpen) +
           held(r.greedyExpectedVaccinations) + held(r.greedyExpectedOpen);
}

std::uint64_t held(const RuleWorkspace& w) {
    std::uint64_t bytes = held(w.doses) + held(w.rows.blockOf);
    for (const RuleState& state : w.rule) {
        bytes += held(state.openings) + held(state.work) + held(state.step) + held(state.opens);
    }
    return bytes;
}

struct RecordCase {
    const char* name;
    ModelParameters params;
    int workers;
    bool keepDecisions;
    std::int32_t kernelSets;  // distinct pairs of slot probabilities, counted by hand
};

std::vector<RecordCase> recordCases() {
    std::vector<RecordCase> cases;
    cases.push_back({"even spread", testing::commandLine(6, 200, 60, 8, 48, 6), 1, false, 1});
    cases.push_back({"workers and decisions", testing::commandLine(6, 200, 60, 8, 48, 6), 3, true, 1});
    cases.push_back({"more workers than sessions", testing::commandLine(2, 10, 5, 4, 12, 3), 4, true, 1});
    cases.push_back({"vials larger than a session", testing::commandLine(3, 20, 4, 30, 10, 2), 1, false, 1});
    ModelParameters ratio = testing::commandLine(5, 40, 7, 5, 20, 4);
    ratio.rateRatio = 1.1;
    cases.push_back({"a rate per session", ratio, 2, false, 5});
    ModelParameters demand = testing::commandLine(4, 30, 6, 6, 16, 2);
    demand.sessionDemand = {2, 1, 2, 1};
    cases.push_back({"two demands repeated", demand, 1, true, 2});
    ModelParameters kept = testing::commandLine(6, 200, 60, 8, 48, 6);
    kept.keepOpen = 3;
    cases.push_back({"opened vials kept", kept, 2, true, 1});
    ModelParameters keptLong = testing::commandLine(3, 20, 4, 30, 10, 2);
    keptLong.keepOpen = 9;  // acts as two: three sessions have two ends between them
    cases.push_back({"kept longer than the horizon", keptLong, 1, false, 1});
    return cases;
}

// The bytes of each record, counted from the parameters alone, are what
// its creation holds; the kernel sets counted without a profile are the
// ones the profile gives.
TEST(MemoryNeed, EachRecordHoldsWhatItsBytesSay) {
    for (const RecordCase& c : recordCases()) {
        SCOPED_TRACE(c.name);
        const ModelParameters& params = c.params;
        ModelEvaluation evaluation;
        ASSERT_TRUE(allocateEvaluation(evaluation, params, c.workers, c.keepDecisions));
        EXPECT_EQ(countKernelSets(params, KernelSharing::byProbabilities), c.kernelSets);
        EXPECT_EQ(evaluation.kernels.kernelSets.size(), static_cast<std::size_t>(c.kernelSets));

        EXPECT_EQ(arrivalProfileBytes(params), held(evaluation.profile));
        EXPECT_EQ(kernelTablesBytes(params, KernelSharing::byProbabilities), held(evaluation.kernels));
        EXPECT_EQ(inductionBytes(params, c.kernelSets, c.workers, c.keepDecisions),
                  held(evaluation.workspace) + held(evaluation.results));
        const std::uint64_t all =
            held(evaluation.profile) + held(evaluation.kernels) + held(evaluation.workspace) + held(evaluation.results);
        EXPECT_EQ(evaluationBytes(params, c.workers, c.keepDecisions), all);

        RuleWorkspace rules;
        allocateRuleWorkspace(rules, params, c.kernelSets);
        EXPECT_EQ(ruleWorkspaceBytes(params, c.kernelSets), held(rules));
        // One rule alone, and the report's condensed wall cards: a row of
        // choices for each cell a card can have, counted with the report's
        // tables before anything is computed.
        RuleWorkspace one;
        allocateRuleWorkspace(one, params, 7, 1);
        EXPECT_EQ(ruleWorkspaceBytes(params, 7, 1), held(one));
        RuleWorkspace cards;
        allocateRuleWorkspace(cards, params, cardPrintRows * cardPrintColumns);
        EXPECT_EQ(reportAnalysisBytes(params), held(cards));

        // Every session with a kernel set of its own, as the reference evaluation has them.
        KernelTables perSession;
        allocateKernelTables(perSession, evaluation.profile, params, KernelSharing::perSession);
        EXPECT_EQ(perSession.kernelSets.size(), static_cast<std::size_t>(params.Nses));
        EXPECT_EQ(kernelTablesBytes(params, KernelSharing::perSession), held(perSession));

        // A scenario of a sweep counts the same bytes, with its rules beside
        // them, without creating anything.
        if (c.workers == 1 && !c.keepDecisions) {
            EXPECT_EQ(scenarioMemoryBytes(params, false), all);
            EXPECT_EQ(scenarioMemoryBytes(params, true), all + held(rules));
        }
    }
}

// What a run holds grows little with its workers: the openings of the
// sessions in flight share one pool of rows, and each worker adds only what
// one step uses. Fifteen workers count at most 1.3 times one worker's bytes
// on the year clinic, with opened vials kept for 27 sessions, and on a year
// of weekly sessions (64 at most 1.5 times).
TEST(MemoryNeed, MoreWorkersHoldLittleMore) {
    ModelParameters kept = testing::commandLine(365, 20000, 3000, 10, 96, 8);
    kept.keepOpen = 27;
    const ModelParameters runs[] = {testing::commandLine(365, 20000, 3000, 10, 96, 8), kept,
                                    testing::commandLine(52, 2000, 150, 20, 96, 10)};
    for (const ModelParameters& params : runs) {
        SCOPED_TRACE(testing::describeWithConstants(params));
        const std::uint64_t one = evaluationBytes(params, 1);
        for (const int given : {2, 4, 8, 15, 64}) {
            // As a run counts them: the workers its work gains from.
            const int workers = inductionWorkersFor(params, given);
            EXPECT_LE(workers, given);
            const std::uint64_t more = evaluationBytes(params, workers);
            EXPECT_LE(static_cast<double>(more), (given <= 15 ? 1.3 : 1.5) * static_cast<double>(one))
                << given << " workers";
        }
    }
}

// A run that fits on one worker is not refused for the workers it was given:
// its count of workers falls to what fits.
TEST(MemoryNeed, AWorkerTooManyIsNotAShortage) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory alone exceeds any small address-space limit";
#endif
    ScratchFolder folder;
    const ProgramRun one = runCalculatorWith("VIALPOLICY_THREADS=1; export VIALPOLICY_THREADS; ulimit -v 300000",
                                             "60 3000 600 10 96 8 one- --keep-open 59", folder);
    ASSERT_EQ(one.status, 0) << one.errors;
    const ProgramRun many = runCalculatorWith("VIALPOLICY_THREADS=64; export VIALPOLICY_THREADS; ulimit -v 300000",
                                              "60 3000 600 10 96 8 many- --keep-open 59", folder);
    EXPECT_EQ(many.status, 0) << many.errors;
    EXPECT_EQ(many.out, one.out);
    for (const char* file : {"OptimalClose.CSV", "ExpectedVaccinations.CSV", "GreedyExpectedVaccinations.CSV",
                             "ExpectedOpen.CSV", "GreedyExpectedOpen.CSV"}) {
        EXPECT_EQ(testing::readFile(folder.path / (std::string("many-") + file)),
                  testing::readFile(folder.path / (std::string("one-") + file)))
            << file;
    }
}

// Counts beyond any memory saturate rather than wrap, and are made without
// a table: the horizon's sessions all share one kernel set.
TEST(MemoryNeed, CountsBeyondAnyMemorySaturate) {
    const ModelParameters params = testing::commandLine(2000000000, 4e9, 2000000000, 8, 48, 6);
    constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(countKernelSets(params, KernelSharing::byProbabilities), 1);
    EXPECT_EQ(bytesBeforeKernels(params, 1), most);
    EXPECT_EQ(evaluationBytes(params, 1), most);
    EXPECT_EQ(scenarioMemoryBytes(params, true), most);
}

TEST(MemoryNeed, EstimateMatchesWhatTheRunHolds) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory and quarantine change what the run holds";
#endif
    // A long horizon with many vials and short sessions: the tables of the
    // outputs are most of what the run holds, some 90 MB.
    const ModelParameters params = testing::commandLine(1500, 4500, 1500, 2, 6, 1);
    const std::uint64_t estimate = evaluationBytes(params, 1);
    ASSERT_GT(estimate, std::uint64_t{75} << 20);

    ScratchFolder folder;
    // Every file's name is taken by a folder: the run is complete, the write fails at once.
    for (const std::string& name : testing::resultFileNames()) {
        std::filesystem::create_directory(folder.path / ("taken-" + name));
    }
    const ProgramRun run =
        runCalculatorWith("VIALPOLICY_THREADS=1; export VIALPOLICY_THREADS", "1500 4500 1500 2 6 1 taken-", folder);
    EXPECT_EQ(run.status, 1) << run.errors;
    rusage usage{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    const std::uint64_t peak = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
    // Every table is created zero-filled and filled, so the run holds at least
    // the estimate; beyond it only the program itself and its buffers.
    EXPECT_GE(peak + (std::uint64_t{1} << 20), estimate) << "peak " << peak << ", estimate " << estimate;
    EXPECT_LE(peak, estimate + (std::uint64_t{24} << 20)) << "peak " << peak << ", estimate " << estimate;
}

TEST(MemoryNeed, TablesThatCannotBeHadStopTheRunInOrder) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory alone exceeds any small address-space limit";
#endif
    // 2040 slots need some 200 MB of kernels, more than the 200 MB of address
    // space the run is given.
    ScratchFolder folder;
    const ProgramRun run = runCalculatorWith("ulimit -v 200000", "1 0 1 1 2040 1020 m-", folder);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.errors.find("not enough memory"), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;
    EXPECT_EQ(testing::entriesIn(folder.path), 0u);
}

}  // namespace
}  // namespace vialpolicy
