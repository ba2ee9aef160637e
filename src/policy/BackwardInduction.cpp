#include "policy/BackwardInduction.h"

#include <algorithm>
#include <cstring>

#include "policy/SlotDecisionRow.h"

namespace vialpolicy {

namespace {

std::size_t index(std::int64_t value) { return static_cast<std::size_t>(value); }

// Where session t's opening tables are kept.
std::size_t ringSlot(const InductionWorkspace& workspace, std::int32_t t) {
    return index(t) % (index(workspace.workers) + 1);
}

constexpr int optimal = OptimalAndGreedyPass::optimalPolicy;
constexpr int greedy = OptimalAndGreedyPass::greedyPolicy;

// Each policy's values at the opening of the session kept in ring slot `slot`.
PolicyExpectations optimalOpeningAt(const OpeningRing& ring, std::size_t slot, std::int32_t d, std::int64_t j) {
    return {ring.value.at(slot, index(d), index(j)), ring.opened.at(slot, index(d), index(j))};
}

PolicyExpectations greedyOpeningAt(const OpeningRing& ring, std::size_t slot, std::int32_t d, std::int64_t j) {
    return {ring.greedyValue.at(slot, index(d), index(j)), ring.greedyOpened.at(slot, index(d), index(j))};
}

// The slot values of vial count d of the worker's session, for one policy.
PolicyExpectations* slotRow(InductionWorker& worker, std::int32_t d, int policy) {
    return worker.slots.row((index(d) % 2) * OptimalAndGreedyPass::policies + index(policy));
}

// The continuations that start from d vials left, from the final slot
// values of d and the next session's opening with d vials.
void continueFrom(std::int32_t d, const ModelParameters& params, const SessionKernels& sessionKernels,
                  const InductionKernels& rearranged, InductionWorker& worker, const OpeningRing& ring,
                  std::size_t next) {
    const PolicyExpectations* const slots[OptimalAndGreedyPass::policies] = {slotRow(worker, d, optimal),
                                                                             slotRow(worker, d, greedy)};
    PolicyPair nextOpening;
    nextOpening[optimal] = optimalOpeningAt(ring, next, d, 0);
    nextOpening[greedy] = greedyOpeningAt(ring, next, d, 0);
    computeContinuations(d, params, sessionKernels, rearranged, slots, nextOpening, worker.continuations);
}

// One step (t, d) on one worker: the slot decisions, the continuations that
// start from d vials left, the opening, and the outputs of (t, d).
void evaluateStep(const ModelParameters& params, const KernelTables& kernels, InductionWorkspace& workspace,
                  ResultTables& results, int workerIndex, std::int32_t t, std::int32_t d) {
    const std::size_t set = index(kernels.kernelOfSession[index(t)]);
    const SessionKernels& sessionKernels = kernels.kernelSets[set];
    const InductionKernels& rearranged = workspace.rearranged[set];
    InductionWorker& worker = workspace.worker[index(workerIndex)];
    OpeningRing& ring = workspace.openings;
    const std::size_t next = ringSlot(workspace, t - 1);
    const std::size_t own = ringSlot(workspace, t);

    PolicySlotRow policy[OptimalAndGreedyPass::policies];
    policy[optimal].slotsWithOneVialLess = slotRow(worker, d - 1, optimal);
    policy[optimal].nextOpeningWithOneVialLess = optimalOpeningAt(ring, next, d - 1, 0);
    policy[optimal].carriedValue = ring.value.row(next, index(d));
    policy[optimal].carriedOpened = ring.opened.row(next, index(d));
    policy[optimal].slots = slotRow(worker, d, optimal);
    policy[optimal].keptOpens = workspace.keepDecisions ? worker.opens.data() : nullptr;
    policy[greedy].slotsWithOneVialLess = slotRow(worker, d - 1, greedy);
    policy[greedy].nextOpeningWithOneVialLess = greedyOpeningAt(ring, next, d - 1, 0);
    policy[greedy].slots = slotRow(worker, d, greedy);
    evaluateSlotDecisionRow(params, rearranged, policy);
    results.optimalClose.at(index(t), index(d)) = policy[optimal].closeThreshold;
    if (workspace.keepDecisions) {
        for (std::int32_t n = params.hhat + 1; n <= params.Timeslot; ++n) {
            if (worker.opens[index(n)] != 0) {
                workspace.decisions.setOpens(t, d, n);
            }
        }
    }

    continueFrom(d, params, sessionKernels, rearranged, worker, ring, next);

    // The entries of session t-(workers+1) held here were last read by a
    // session that has finished; the opening writes over all of them.
    const OpeningRow row{ring.value.row(own, index(d)), ring.greedyValue.row(own, index(d)),
                         ring.opened.row(own, index(d)), ring.greedyOpened.row(own, index(d))};
    const std::int32_t carriedBound = kernels.openingCarryCutoff[index(t) + 1];
    evaluateOpeningFromContinuations(d, carriedBound, params, sessionKernels, rearranged, worker.continuations, row);

    results.expectedVaccinations.at(index(t), index(d)) = row.value[0];
    results.greedyExpectedVaccinations.at(index(t), index(d)) = row.greedyValue[0];
    results.expectedOpen.at(index(t), index(d)) = row.opened[0];
    results.greedyExpectedOpen.at(index(t), index(d)) = row.greedyOpened[0];
}

// The head of session t: no vial left is the boundary (all zeros), and the
// leftover doses of an opening that uses every vial still serve later patients.
void beginSession(const ModelParameters& params, const KernelTables& kernels, InductionWorkspace& workspace,
                  int workerIndex, std::int32_t t) {
    const std::size_t set = index(kernels.kernelOfSession[index(t)]);
    InductionWorker& worker = workspace.worker[index(workerIndex)];
    for (int p = 0; p < OptimalAndGreedyPass::policies; ++p) {
        PolicyExpectations* noVial = slotRow(worker, 0, p);
        std::fill(noVial, noVial + worker.slots.columns, PolicyExpectations{});
    }
    continueFrom(0, params, kernels.kernelSets[set], workspace.rearranged[set], worker, workspace.openings,
                 ringSlot(workspace, t - 1));
}

}  // namespace

namespace {

// How many workers the induction runs: one per session in flight, at most one per session.
int inductionWorkers(const ModelParameters& params, int workers) {
    return static_cast<int>(std::max<std::int64_t>(1, std::min<std::int64_t>(workers, params.Nses)));
}

// The opening tables of the sessions in flight: each worker adds one session.
template <typename Shape>
void describeOpeningRing(const ModelParameters& params, int workers, Shape& shape) {
    const std::uint64_t inFlight = static_cast<std::uint64_t>(workers) + 1;
    const std::uint64_t vials = static_cast<std::uint64_t>(params.IInv) + 1;                     // d = 0..D
    const std::uint64_t carried = static_cast<std::uint64_t>(params.Timeslot - params.hhat) + 1;  // j = 0..N-M
    shape(&OpeningRing::value, inFlight, vials, carried);
    shape(&OpeningRing::greedyValue, inFlight, vials, carried);
    shape(&OpeningRing::opened, inFlight, vials, carried);
    shape(&OpeningRing::greedyOpened, inFlight, vials, carried);
}

// A worker's tables; cache() stands for its continuation cache, a record
// that lists its own tables.
template <typename Shape, typename Cache>
void describeInductionWorker(const ModelParameters& params, bool keepDecisions, Shape& shape, Cache cache) {
    const std::uint64_t slots = static_cast<std::uint64_t>(params.Timeslot) + 2;  // n = 0..N+1
    shape(&InductionWorker::slots, 2 * OptimalAndGreedyPass::policies, slots);
    cache();
    if (keepDecisions) {
        shape(&InductionWorker::opens, slots);
    }
}

std::uint64_t inductionWorkerBytes(const ModelParameters& params, bool keepDecisions) {
    return describedBytes([&](ShapeBytes& shape) {
        describeInductionWorker(params, keepDecisions, shape,
                                [&] { shape.bytes = saturatingAdd(shape.bytes, continuationCacheBytes(params)); });
    });
}

}  // namespace

std::uint64_t inductionBytes(const ModelParameters& params, std::int32_t kernelSets, int workers, bool keepDecisions) {
    const int inFlight = inductionWorkers(params, workers);
    std::uint64_t bytes = resultTablesBytes(params);
    bytes = saturatingAdd(bytes, describedBytes([&](auto& shape) { describeOpeningRing(params, inFlight, shape); }));
    if (keepDecisions) {
        bytes = saturatingAdd(bytes, slotDecisionsBytes(params));
    }
    bytes = saturatingAdd(bytes, saturatingMultiply(static_cast<std::uint64_t>(inFlight),
                                                    inductionWorkerBytes(params, keepDecisions)));
    return saturatingAdd(bytes,
                         saturatingMultiply(static_cast<std::uint64_t>(kernelSets), inductionKernelsBytes(params)));
}

void allocateInduction(InductionWorkspace& workspace, ResultTables& results, const ModelParameters& params,
                       std::int32_t kernelSets, int workers, bool keepDecisions) {
    allocateResultTables(results, params);
    workspace.workers = inductionWorkers(params, workers);
    createDescribed(workspace.openings,
                    [&](auto& shape) { describeOpeningRing(params, workspace.workers, shape); });
    workspace.keepDecisions = keepDecisions;
    if (keepDecisions) {
        allocateSlotDecisions(workspace.decisions, params);
    }
    workspace.worker.resize(static_cast<std::size_t>(workspace.workers));
    workspace.rearranged.resize(static_cast<std::size_t>(kernelSets));
    for (InductionWorker& worker : workspace.worker) {
        createDescribed(worker, [&](auto& shape) {
            describeInductionWorker(params, keepDecisions, shape,
                                    [&] { allocateContinuationCache(worker.continuations, params); });
        });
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
    const InductionSteps steps{
        [&](int worker, std::int32_t t) { beginSession(params, kernels, workspace, worker, t); },
        [&](int worker, std::int32_t t, std::int32_t d) {
            evaluateStep(params, kernels, workspace, results, worker, t, d);
        }};
    driveInduction(params.Nses, params.IInv, workspace.workers, progress, steps);
}

}  // namespace vialpolicy
