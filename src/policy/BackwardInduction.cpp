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

Expectations openingAt(const OpeningRing& ring, std::size_t slot, std::int32_t d, std::int64_t j) {
    return {ring.value.at(slot, index(d), index(j)), ring.greedyValue.at(slot, index(d), index(j)),
            ring.opened.at(slot, index(d), index(j)), ring.greedyOpened.at(slot, index(d), index(j))};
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

    Expectations* slots = worker.slots.row(index(d) % 2);
    const SlotDecisionInputs inputs{worker.slots.row(index(d - 1) % 2), openingAt(ring, next, d - 1, 0),
                                    ring.value.row(next, index(d)), ring.opened.row(next, index(d))};
    unsigned char* opens = workspace.keepDecisions ? worker.opens.data() : nullptr;
    results.optimalClose.at(index(t), index(d)) = evaluateSlotDecisionRow(params, rearranged, inputs, slots, opens);
    if (opens != nullptr) {
        for (std::int32_t n = params.hhat + 1; n <= params.Timeslot; ++n) {
            if (opens[n] != 0) {
                workspace.decisions.setOpens(t, d, n);
            }
        }
    }

    computeContinuations(d, params, sessionKernels, rearranged, slots, openingAt(ring, next, d, 0),
                         worker.continuations);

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
    Expectations* noVial = worker.slots.row(0);
    std::fill(noVial, noVial + worker.slots.columns, Expectations{});
    computeContinuations(0, params, kernels.kernelSets[set], workspace.rearranged[set], noVial,
                         openingAt(workspace.openings, ringSlot(workspace, t - 1), 0, 0), worker.continuations);
}

}  // namespace

void sizeInduction(InductionWorkspace& workspace, ResultTables& results, const ModelParameters& params,
                   std::int32_t kernelSets, int workers, bool keepDecisions, TableSizing& sizing) {
    const std::uint64_t sessions = static_cast<std::uint64_t>(params.Nses) + 2;  // t = 0..T+1
    const std::uint64_t vials = static_cast<std::uint64_t>(params.IInv) + 1;    // d = 0..D
    const std::uint64_t slots = static_cast<std::uint64_t>(params.Timeslot) + 2;  // n = 0..N+1
    const std::uint64_t carried = static_cast<std::uint64_t>(params.Timeslot - params.hhat) + 1;  // j = 0..N-M

    sizeTable(results.optimalClose, sessions, vials, sizing);
    sizeTable(results.expectedVaccinations, sessions, vials, sizing);
    sizeTable(results.expectedOpen, sessions, vials, sizing);
    sizeTable(results.greedyExpectedVaccinations, sessions, vials, sizing);
    sizeTable(results.greedyExpectedOpen, sessions, vials, sizing);

    // A worker per session in flight, at most one per session.
    workspace.workers = static_cast<int>(std::max<std::int64_t>(1, std::min<std::int64_t>(workers, params.Nses)));
    const std::uint64_t inFlight = static_cast<std::uint64_t>(workspace.workers) + 1;
    sizeTable(workspace.openings.value, inFlight, vials, carried, sizing);
    sizeTable(workspace.openings.greedyValue, inFlight, vials, carried, sizing);
    sizeTable(workspace.openings.opened, inFlight, vials, carried, sizing);
    sizeTable(workspace.openings.greedyOpened, inFlight, vials, carried, sizing);

    workspace.keepDecisions = keepDecisions;
    if (keepDecisions) {
        sizeSlotDecisions(workspace.decisions, params, sizing);
    }

    if (sizing.create) {
        workspace.worker.resize(static_cast<std::size_t>(workspace.workers));
        workspace.rearranged.resize(static_cast<std::size_t>(kernelSets));
    }
    for (int w = 0; w < workspace.workers; ++w) {
        InductionWorker scratch;
        InductionWorker& worker = sizing.create ? workspace.worker[index(w)] : scratch;
        sizeTable(worker.slots, 2, slots, sizing);
        sizeContinuationCache(worker.continuations, params, sizing);
        if (keepDecisions) {
            sizeVector(worker.opens, slots, sizing);
        }
    }
    for (std::int32_t s = 0; s < kernelSets; ++s) {
        InductionKernels scratch;
        sizeInductionKernels(sizing.create ? workspace.rearranged[index(s)] : scratch, params, sizing);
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
