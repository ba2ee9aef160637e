#include "policy/BackwardInduction.h"

#include <algorithm>

#include "policy/SessionBoundary.h"
#include "policy/SessionSteps.h"
#include "policy/VialStock.h"
#include "policy/VectorClones.h"

namespace vialpolicy {

namespace {

std::size_t index(std::int64_t value) { return static_cast<std::size_t>(value); }

// Where session t's openings are kept.
std::size_t ringSlot(const InductionWorkspace& workspace, std::int32_t t) {
    return index(t) % (index(workspace.workers) + 1);
}

constexpr int optimal = OptimalAndGreedyPass::optimalPolicy;
constexpr int policies = OptimalAndGreedyPass::policies;

// The worker's view of both policies; the optimal one keeps its choices
// when decisions are kept.
void viewPolicies(InductionWorkspace& workspace, int workerIndex, PassPolicy (&policy)[policies]) {
    InductionWorker& worker = workspace.worker[index(workerIndex)];
    for (int p = 0; p < policies; ++p) {
        policy[p].openings = &workspace.openings[p];
        policy[p].work = &worker.policy[p];
    }
    policy[optimal].keptOpens = workspace.keepDecisions ? worker.opens.data() : nullptr;
}

SessionPlace placeOf(const KernelTables& kernels, const VialStock& stock, const InductionWorkspace& workspace,
                     std::int32_t t) {
    const std::size_t set = index(kernels.kernelOfSession[index(t)]);
    SessionPlace place;
    place.t = t;
    place.own = ringSlot(workspace, t);
    place.next = ringSlot(workspace, t - 1);
    place.carriedBound = kernels.openingCarryCutoff[index(t) + 1];
    place.stock = &stock;
    place.kernels = &kernels.kernelSets[set];
    place.rearranged = &workspace.rearranged[set];
    return place;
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
    const std::size_t nobody = states.carried(0).at();
    const OpeningTable& optimalOpenings = workspace.openings[optimal];
    const OpeningTable& greedyOpenings = workspace.openings[OptimalAndGreedyPass::greedyPolicy];
    results.expectedVaccinations.at(index(t), index(d)) = optimalOpenings.value.at(place.own, index(d), nobody);
    results.expectedOpen.at(index(t), index(d)) = optimalOpenings.opened.at(place.own, index(d), nobody);
    results.greedyExpectedVaccinations.at(index(t), index(d)) = greedyOpenings.value.at(place.own, index(d), nobody);
    results.greedyExpectedOpen.at(index(t), index(d)) = greedyOpenings.opened.at(place.own, index(d), nobody);
}

// One step (t, d) on one worker (d = 0: the session's head), and the outputs of (t, d).
void evaluateStep(const ModelParameters& params, const OpeningStates& states, const VialStock& stock,
                  const KernelTables& kernels, InductionWorkspace& workspace, ResultTables& results, int workerIndex, std::int32_t t,
                  std::int32_t d) {
    PassPolicy policy[policies];
    viewPolicies(workspace, workerIndex, policy);
    const SessionPlace place = placeOf(kernels, stock, workspace, t);
    // The entries of session t-(workers+1) held here were last read by a
    // session that has finished; the opening writes over all of them.
    evaluateProgramStep(d, place, params, states, workspace.doses.data(), policy);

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

void beginSession(const ModelParameters& params, const OpeningStates& states, const VialStock& stock,
                  const KernelTables& kernels, InductionWorkspace& workspace, ResultTables& results, int workerIndex,
                  std::int32_t t) {
    evaluateStep(params, states, stock, kernels, workspace, results, workerIndex, t, 0);
}

// How many workers the induction runs: one per session in flight, at most one per session.
int inductionWorkers(const ModelParameters& params, int workers) {
    return static_cast<int>(std::max<std::int64_t>(1, std::min<std::int64_t>(workers, params.Nses)));
}

// A worker's tables: each policy's, listed by describePolicySessionWork,
// then its choices.
template <typename Shape>
void describeWorkerChoices(const ModelParameters& params, bool keepDecisions, Shape& shape) {
    if (keepDecisions) {
        shape(&InductionWorker::opens, static_cast<std::uint64_t>(params.Timeslot) + 2);  // n = 0..N+1
    }
}

std::uint64_t inductionWorkerBytes(const ModelParameters& params, bool keepDecisions) {
    const std::uint64_t work = describedBytes([&](auto& shape) { describePolicySessionWork(params, shape); });
    const std::uint64_t choices =
        describedBytes([&](auto& shape) { describeWorkerChoices(params, keepDecisions, shape); });
    return saturatingAdd(saturatingMultiply(static_cast<std::uint64_t>(policies), work), choices);
}

template <typename Shape>
void describeSharedDoses(const ModelParameters& params, Shape& shape) {
    describeDosesLeft(params, &InductionWorkspace::doses, shape);
}

}  // namespace

std::uint64_t inductionBytes(const ModelParameters& params, std::int32_t kernelSets, int workers, bool keepDecisions) {
    const int inFlight = inductionWorkers(params, workers);
    const std::uint64_t places = static_cast<std::uint64_t>(inFlight) + 1;
    std::uint64_t bytes = resultTablesBytes(params);
    const std::uint64_t openings =
        describedBytes([&](auto& shape) { describeOpeningTable(params, places, shape); });
    bytes = saturatingAdd(bytes, saturatingMultiply(static_cast<std::uint64_t>(policies), openings));
    bytes = saturatingAdd(bytes, describedBytes([&](auto& shape) { describeSharedDoses(params, shape); }));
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
    const std::uint64_t places = static_cast<std::uint64_t>(workspace.workers) + 1;
    for (OpeningTable& openings : workspace.openings) {
        createDescribed(openings, [&](auto& shape) { describeOpeningTable(params, places, shape); });
    }
    createDescribed(workspace, [&](auto& shape) { describeSharedDoses(params, shape); });
    fillDosesLeft(workspace.doses);
    workspace.keepDecisions = keepDecisions;
    if (keepDecisions) {
        allocateSlotDecisions(workspace.decisions, params);
    }
    workspace.worker.resize(static_cast<std::size_t>(workspace.workers));
    workspace.rearranged.resize(static_cast<std::size_t>(kernelSets));
    for (InductionWorker& worker : workspace.worker) {
        for (PolicySessionWork& work : worker.policy) {
            createDescribed(work, [&](auto& shape) { describePolicySessionWork(params, shape); });
        }
        createDescribed(worker, [&](auto& shape) { describeWorkerChoices(params, keepDecisions, shape); });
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
    const InductionSteps steps{
        [&](int worker, std::int32_t t) { beginSession(params, states, stock, kernels, workspace, results, worker, t); },
        [&](int worker, std::int32_t t, std::int32_t d) {
            evaluateStep(params, states, stock, kernels, workspace, results, worker, t, d);
        },
        [&](std::int32_t t, std::int32_t d) { return lastStepRead(stock, t, d); }};
    driveInduction(params.Nses, stock.vialsLast, workspace.workers, progress, steps);
}

}  // namespace vialpolicy
