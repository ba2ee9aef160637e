#include "policy/BackwardInduction.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "policy/SessionBoundary.h"
#include "policy/SessionSteps.h"
#include "policy/VectorClones.h"
#include "policy/VialStock.h"
#include "system/Workers.h"

namespace vialpolicy {

namespace {

std::size_t index(std::int64_t value) { return static_cast<std::size_t>(value); }

// The places of the sessions in flight and of the one before the earliest.
std::uint64_t sessionPlaces(const InductionSchedule& schedule) {
    return static_cast<std::uint64_t>(schedule.sessionsInFlight) + 1;
}

// Where session t's openings and work are kept.
std::size_t ringSlot(const InductionWorkspace& workspace, std::int32_t t) {
    return index(t) % index(static_cast<std::int64_t>(sessionPlaces(workspace.schedule)));
}

// The blocks of opening rows the sessions can hold at once, block 0 (the
// zeros of session 0) included. A session holds the blocks from the one the
// session after it is reading up to the one it is writing, and the last
// session before those in flight holds the rest of its own until the first
// in flight has read them; together no more than the blocks of one session
// and two for each session in flight, plus one (see ARCHITECTURE.md). Never
// more than a place for every session that can hold blocks.
std::uint64_t openingPoolBlocks(const ModelParameters& params, const InductionSchedule& schedule) {
    const std::uint64_t perPlace = openingBlocksPerPlace(params, schedule.blockShift);
    const std::uint64_t inFlight = static_cast<std::uint64_t>(schedule.sessionsInFlight);
    const std::uint64_t held = std::min(perPlace - 1 + 2 * inFlight + 1, (inFlight + 1) * perPlace);
    return held + 1;
}

constexpr int optimal = OptimalAndGreedyPass::optimalPolicy;
constexpr int policies = OptimalAndGreedyPass::policies;

// The worker's and the session's view of both policies; the optimal one
// keeps its choices when decisions are kept.
void viewPolicies(InductionWorkspace& workspace, int workerIndex, std::int32_t t, PassPolicy (&policy)[policies]) {
    InductionWorker& worker = workspace.worker[index(workerIndex)];
    InductionSession& session = workspace.session[ringSlot(workspace, t)];
    for (int p = 0; p < policies; ++p) {
        policy[p].openings = &workspace.openings[p];
        policy[p].work = &session.policy[p];
        policy[p].step = &worker.policy[p];
    }
    policy[optimal].keptOpens = workspace.keepDecisions ? worker.opens.data() : nullptr;
}

SessionPlace placeOf(const ModelParameters& params, const KernelTables& kernels, const VialStock& stock,
                     const InductionWorkspace& workspace, std::int32_t t) {
    const std::size_t set = index(kernels.kernelOfSession[index(t)]);
    SessionPlace place;
    place.t = t;
    place.own = ringSlot(workspace, t);
    place.next = ringSlot(workspace, t - 1);
    place.continuationRows = continuationRows(params);
    place.carriedBound = kernels.openingCarryCutoff[index(t) + 1];
    place.stock = &stock;
    place.kernels = &kernels.kernelSets[set];
    place.rearranged = &workspace.rearranged[set];
    return place;
}

// The blocks no session holds, taken and given back by every worker.
struct BlockPool {
    explicit BlockPool(std::vector<std::uint32_t>& stack) : free(stack) {}
    std::vector<std::uint32_t>& free;
    std::size_t count = 0;
    std::mutex lock;
    std::condition_variable returned;
};

// Session t takes the block of its rows that starts at step d.
void takeBlock(InductionWorkspace& workspace, BlockPool& pool, std::int32_t t, std::int32_t d) {
    const std::size_t shift = workspace.schedule.blockShift;
    if ((index(d) & ((std::size_t{1} << shift) - 1)) != 0) {
        return;
    }
    std::uint32_t block = 0;
    {
        std::unique_lock<std::mutex> hold(pool.lock);
        // The pool holds what the sessions can hold at once, so a block is
        // always there; should one be missing, the session waits for it.
        pool.returned.wait(hold, [&] { return pool.count > 0; });
        block = pool.free[--pool.count];
    }
    OpeningRows& rows = workspace.rows;
    rows.blockOf[ringSlot(workspace, t) * rows.blocksPerPlace + (index(d) >> shift)] = block;
}

// Once step (t, d) is done, session t reads no row of session t-1 below the
// vials the session boundary gives after d vials left (d where nothing
// arrives; they do not fall as d grows): the blocks of those rows go back,
// and after the last step every block of it.
void releaseBlocks(const VialStock& stock, InductionWorkspace& workspace, BlockPool& pool, std::int32_t t,
                   std::int32_t d) {
    if (t < 2) {
        return;  // session 0's rows are the zeros of block 0
    }
    const OpeningRows& rows = workspace.rows;
    std::uint64_t& released = workspace.session[ringSlot(workspace, t)].blocksReleased;
    const std::uint64_t dead = d == stock.vialsLast
                                   ? rows.blocksPerPlace
                                   : index(lastStepRead(stock, t, d)) >> workspace.schedule.blockShift;
    if (dead <= released) {
        return;
    }
    const std::size_t before = ringSlot(workspace, t - 1) * rows.blocksPerPlace;
    {
        const std::lock_guard<std::mutex> hold(pool.lock);
        for (std::uint64_t c = released; c < dead; ++c) {
            pool.free[pool.count++] = rows.blockOf[before + index(static_cast<std::int64_t>(c))];
        }
    }
    pool.returned.notify_all();
    released = dead;
}

// The two policies' step (t, d), d = 0 the session's head, compiled for
// each vector unit.
VIALPOLICY_VECTOR_CLONES
void evaluateProgramStep(std::int32_t d, const SessionPlace& place, const ModelParameters& params,
                         const OpeningStates& states, const double* doses, PassPolicy (&policy)[policies]) {
    evaluateSessionStep<OptimalAndGreedyPass>(d, place, params, states, doses, policy);
}

// The result files show each opening with nobody carried over and no kept vial.
void writeOpeningResults(const InductionWorkspace& workspace, ResultTables& results, const OpeningStates& states,
                         const SessionPlace& place, std::int32_t t, std::int32_t d) {
    const PolicyExpectations optimalStart = workspace.openings[optimal].at(place.own, d, states.carried(0));
    const PolicyExpectations greedyStart =
        workspace.openings[OptimalAndGreedyPass::greedyPolicy].at(place.own, d, states.carried(0));
    results.expectedVaccinations.at(index(t), index(d)) = optimalStart.value;
    results.expectedOpen.at(index(t), index(d)) = optimalStart.opened;
    results.greedyExpectedVaccinations.at(index(t), index(d)) = greedyStart.value;
    results.greedyExpectedOpen.at(index(t), index(d)) = greedyStart.opened;
}

// One step (t, d) on one worker (d = 0: the session's head), and the outputs of (t, d).
void evaluateStep(const ModelParameters& params, const OpeningStates& states, const VialStock& stock,
                  const KernelTables& kernels, InductionWorkspace& workspace, BlockPool& pool, ResultTables& results,
                  int workerIndex, std::int32_t t, std::int32_t d) {
    PassPolicy policy[policies];
    viewPolicies(workspace, workerIndex, t, policy);
    const SessionPlace place = placeOf(params, kernels, stock, workspace, t);
    // A block taken from the pool holds rows of an earlier session; the
    // step writes its row whole.
    takeBlock(workspace, pool, t, d);
    evaluateProgramStep(d, place, params, states, workspace.doses.data(), policy);
    releaseBlocks(stock, workspace, pool, t, d);
    if (d == 0) {
        // No close threshold without a vial; the openings' values stand in the
        // results where vials are delivered (they are zero otherwise).
        if (stock.deliversDuringHorizon()) {
            writeOpeningResults(workspace, results, states, place, t, d);
        }
        return;
    }

    results.optimalClose.at(index(t), index(d)) = policy[optimal].closeThreshold;
    if (workspace.keepDecisions) {
        const std::vector<unsigned char>& opens = workspace.worker[index(workerIndex)].opens;
        for (std::int32_t n = params.hhat + 1; n <= params.Timeslot; ++n) {
            if (opens[index(n)] != 0) {
                workspace.decisions.setOpens(t, d, n);
            }
        }
    }
    writeOpeningResults(workspace, results, states, place, t, d);
}

// A worker's tables: each policy's, listed by describePolicyStepWork,
// then its choices.
template <typename Shape>
void describeWorkerChoices(const ModelParameters& params, bool keepDecisions, Shape& shape) {
    if (keepDecisions) {
        shape(&InductionWorker::opens, static_cast<std::uint64_t>(params.Timeslot) + 2);  // n = 0..N+1
    }
}

std::uint64_t inductionWorkerBytes(const ModelParameters& params, bool keepDecisions) {
    const std::uint64_t work = describedBytes([&](auto& shape) { describePolicyStepWork(params, shape); });
    const std::uint64_t choices =
        describedBytes([&](auto& shape) { describeWorkerChoices(params, keepDecisions, shape); });
    return saturatingAdd(saturatingMultiply(static_cast<std::uint64_t>(policies), work), choices);
}

std::uint64_t inductionSessionBytes(const ModelParameters& params) {
    const std::uint64_t work = describedBytes([&](auto& shape) { describePolicySessionWork(params, shape); });
    return saturatingMultiply(static_cast<std::uint64_t>(policies), work);
}

template <typename Shape>
void describeSharedRows(const ModelParameters& params, const InductionSchedule& schedule, Shape& shape) {
    describeDosesLeft(params, &InductionWorkspace::doses, shape);
    shape(&InductionWorkspace::freeBlocks, openingPoolBlocks(params, schedule));
}

// Makes the pages of the tables present, the workers taking a huge page of
// them at a time.
void populateOnWorkers(const std::vector<TablePages>& tables, int workers) {
    std::vector<TablePages> parts;
    for (const TablePages& table : tables) {
        for (std::size_t from = 0; from < table.bytes; from += populatedPartBytes) {
            parts.push_back({static_cast<char*>(table.start) + from, std::min(populatedPartBytes, table.bytes - from)});
        }
    }
    std::atomic<std::size_t> next{0};
    runOnWorkers(std::min(parts.size(), index(workers)), [&](int) {
        for (std::size_t i = next.fetch_add(1); i < parts.size(); i = next.fetch_add(1)) {
            populateZeroedRange(parts[i].start, parts[i].bytes);
        }
    });
}

InductionSchedule scheduleOf(const ModelParameters& params, int workers) {
    return inductionSchedule(params.Nses, vialStockOf(params).vialsLast, workers);
}

}  // namespace

int inductionWorkersFor(const ModelParameters& params, int workers) {
    // The slot terms of a run: for every step, each later slot's sums over
    // the patients a vial serves and the ages of a kept vial. About two
    // nanoseconds each on one processor of today.
    const OpeningStates states = openingStatesOf(params);
    const std::uint64_t later = static_cast<std::uint64_t>(std::max(params.Timeslot - params.hhat, 0)) + 1;
    const std::uint64_t perSlot = static_cast<std::uint64_t>(std::min(params.VSize, params.Timeslot)) + 1 +
                                  static_cast<std::uint64_t>(states.keptAges);
    const std::uint64_t steps = saturatingMultiply(static_cast<std::uint64_t>(std::max(params.Nses, 0)),
                                                   static_cast<std::uint64_t>(vialStockOf(params).vialsLast) + 1);
    const std::uint64_t terms = saturatingMultiply(saturatingMultiply(steps, later), perSlot);
    // A worker is worth starting for some milliseconds of work.
    constexpr std::uint64_t termsPerWorker = std::uint64_t{1} << 21;
    const std::uint64_t gain = std::max<std::uint64_t>(1, terms / termsPerWorker);
    const int wanted = static_cast<int>(std::min<std::uint64_t>(gain, static_cast<std::uint64_t>(std::max(workers, 1))));
    return scheduleOf(params, wanted).workers;
}

std::uint64_t inductionBytes(const ModelParameters& params, std::int32_t kernelSets, int workers, bool keepDecisions) {
    const InductionSchedule schedule = scheduleOf(params, workers);
    const std::uint64_t places = sessionPlaces(schedule);
    std::uint64_t bytes = resultTablesBytes(params);
    const std::uint64_t openings = describedBytes([&](auto& shape) {
        describeOpeningTable(params, openingPoolBlocks(params, schedule), schedule.blockShift, shape);
    });
    bytes = saturatingAdd(bytes, saturatingMultiply(static_cast<std::uint64_t>(policies), openings));
    bytes = saturatingAdd(bytes, describedBytes([&](auto& shape) {
                              describeOpeningRows(params, places, schedule.blockShift, shape);
                          }));
    bytes = saturatingAdd(bytes, describedBytes([&](auto& shape) { describeSharedRows(params, schedule, shape); }));
    if (keepDecisions) {
        bytes = saturatingAdd(bytes, slotDecisionsBytes(params));
    }
    bytes = saturatingAdd(bytes, saturatingMultiply(static_cast<std::uint64_t>(schedule.workers),
                                                    inductionWorkerBytes(params, keepDecisions)));
    bytes = saturatingAdd(bytes, saturatingMultiply(places, inductionSessionBytes(params)));
    return saturatingAdd(bytes,
                         saturatingMultiply(static_cast<std::uint64_t>(kernelSets), inductionKernelsBytes(params)));
}

void allocateInduction(InductionWorkspace& workspace, ResultTables& results, const ModelParameters& params,
                       std::int32_t kernelSets, int workers, bool keepDecisions) {
    workspace.schedule = scheduleOf(params, workers);
    const InductionSchedule& schedule = workspace.schedule;
    const std::uint64_t places = sessionPlaces(schedule);
    // The result tables and the openings hold nearly all of a run's memory;
    // with several workers, their pages are made present by all of them at
    // once, a huge page at a time, rather than one after another.
    std::vector<TablePages> unpopulated;
    const auto describeOpenings = [&](auto& shape) {
        describeOpeningTable(params, openingPoolBlocks(params, schedule), schedule.blockShift, shape);
    };
    if (schedule.workers > 1) {
        allocateResultTablesUnpopulated(results, params, unpopulated);
        for (OpeningTable& openings : workspace.openings) {
            createDescribedUnpopulated(openings, unpopulated, describeOpenings);
        }
        populateOnWorkers(unpopulated, schedule.workers);
    } else {
        allocateResultTables(results, params);
        for (OpeningTable& openings : workspace.openings) {
            createDescribed(openings, describeOpenings);
        }
    }
    for (OpeningTable& openings : workspace.openings) {
        openings.rows = &workspace.rows;
    }
    createDescribed(workspace.rows,
                    [&](auto& shape) { describeOpeningRows(params, places, schedule.blockShift, shape); });
    workspace.rows.blockShift = schedule.blockShift;
    workspace.rows.blocksPerPlace = index(static_cast<std::int64_t>(openingBlocksPerPlace(params, schedule.blockShift)));
    createDescribed(workspace, [&](auto& shape) { describeSharedRows(params, schedule, shape); });
    fillDosesLeft(workspace.doses);
    workspace.keepDecisions = keepDecisions;
    if (keepDecisions) {
        allocateSlotDecisions(workspace.decisions, params);
    }
    workspace.worker.resize(static_cast<std::size_t>(schedule.workers));
    workspace.session.resize(index(static_cast<std::int64_t>(places)));
    workspace.rearranged.resize(static_cast<std::size_t>(kernelSets));
    for (InductionWorker& worker : workspace.worker) {
        for (PolicyStepWork& work : worker.policy) {
            createDescribed(work, [&](auto& shape) { describePolicyStepWork(params, shape); });
        }
        createDescribed(worker, [&](auto& shape) { describeWorkerChoices(params, keepDecisions, shape); });
    }
    for (InductionSession& session : workspace.session) {
        for (PolicySessionWork& work : session.policy) {
            createDescribed(work, [&](auto& shape) { describePolicySessionWork(params, shape); });
        }
    }
    for (InductionKernels& rearranged : workspace.rearranged) {
        allocateInductionKernels(rearranged, params);
    }
}

void prepareInduction(InductionWorkspace& workspace, const KernelTables& kernels, const ModelParameters& params) {
    for (std::size_t s = 0; s < kernels.kernelSets.size(); ++s) {
        prepareInductionKernels(workspace.rearranged[s], kernels.kernelSets[s], params);
    }
}

void runInductionSweep(const ModelParameters& params, const KernelTables& kernels, InductionWorkspace& workspace,
                       ResultTables& results, const InductionProgress& progress) {
    const OpeningStates states = openingStatesOf(params);
    const VialStock stock = vialStockOf(params);
    // Session 0, after the horizon, reads as zeros from block 0 at every
    // vial count; every other block starts on the stack.
    std::fill(workspace.rows.blockOf.begin(), workspace.rows.blockOf.end(), 0u);
    for (OpeningTable& openings : workspace.openings) {
        openings.rows = &workspace.rows;  // where the workspace is now
    }
    BlockPool pool(workspace.freeBlocks);
    for (std::size_t block = workspace.freeBlocks.size(); block > 1; --block) {
        pool.free[pool.count++] = static_cast<std::uint32_t>(block - 1);
    }
    const InductionSteps steps{
        [&](int worker, std::int32_t t) {
            workspace.session[ringSlot(workspace, t)].blocksReleased = 0;
            evaluateStep(params, states, stock, kernels, workspace, pool, results, worker, t, 0);
        },
        [&](int worker, std::int32_t t, std::int32_t d) {
            evaluateStep(params, states, stock, kernels, workspace, pool, results, worker, t, d);
        },
        [&](std::int32_t t, std::int32_t d) { return lastStepRead(stock, t, d); }};
    driveInduction(params.Nses, stock.vialsLast, workspace.schedule, progress, steps);
}

}  // namespace vialpolicy
