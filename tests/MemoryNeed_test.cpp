// The memory a run needs: the estimate made before anything is created
// against what the calculator actually holds, and a run whose tables cannot
// be had stopping in order.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <string>

#include "policy/ModelEvaluation.h"
#include "support/ModelRuns.h"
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

TEST(MemoryNeed, EstimateMatchesWhatTheRunHolds) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory and quarantine change what the run holds";
#endif
    // A long horizon with many vials and short sessions: the tables of the
    // outputs are most of what the run holds, some 90 MB.
    const ModelParameters params = testing::commandLine(1500, 4500, 1500, 2, 6, 1);
    ModelEvaluation evaluation;
    prepareEvaluation(evaluation, params, 1);
    const std::uint64_t estimate = evaluationBytes(evaluation, params);
    ASSERT_GT(estimate, std::uint64_t{75} << 20);

    ScratchFolder folder;
    // The files go to a folder that does not exist: the run is complete, the write fails at once.
    const ProgramRun run =
        runCalculatorWith("VIALPOLICY_THREADS=1; export VIALPOLICY_THREADS", "1500 4500 1500 2 6 1 missing/", folder);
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
