#include "policy/InductionSweep.h"

#include "model/SaturatingSize.h"
#include "policy/SlotDecisionRow.h"

namespace vialpolicy {

std::uint64_t sweepWorkspaceBytes(const ModelParameters& params, std::int32_t kernelSets) {
    return saturatingAdd(saturatingMultiply(sweepKernelBytes(params), static_cast<std::uint64_t>(kernelSets)),
                         continuationCacheBytes(params));
}

void allocateSweepWorkspace(SweepWorkspace& workspace, const KernelTables& kernels, const ModelParameters& params) {
    workspace.sweepKernels.resize(kernels.kernelSets.size());
    allocateContinuationCache(workspace.continuations, params);
}

void prepareSweepWorkspace(SweepWorkspace& workspace, const KernelTables& kernels, const ModelParameters& params) {
    for (std::size_t s = 0; s < kernels.kernelSets.size(); ++s) {
        prepareSweepKernels(workspace.sweepKernels[s], kernels.kernelSets[s], params);
    }
}

void runInductionSweep(const ModelParameters& params, KernelTables& kernels, SweepWorkspace& workspace,
                       PolicyTables& policy, ProgressDisplay& progress) {
    const std::int32_t T = params.Nses;
    resetProgress(progress);
    // Nobody is carried into the first session of the horizon.
    kernels.openingCarryCutoff[static_cast<std::size_t>(T) + 1] = 0;

    // Sessions to go ascend, so session t-1 is final before t reads it; vials
    // ascend, so the slot values and continuations of every d' < d are final
    // when the opening with d vials reads them.
    for (std::int32_t t = 1; t <= T; ++t) {
        updateProgress(progress, t, T);
        const std::size_t set = static_cast<std::size_t>(kernels.kernelOfSession[static_cast<std::size_t>(t)]);
        const SessionKernels& sessionKernels = kernels.kernelSets[set];
        const SweepKernels& sweep = workspace.sweepKernels[set];
        const std::int32_t carriedBound = kernels.openingCarryCutoff[static_cast<std::size_t>(t) + 1];
        // With no vial left after the opening, the leftover doses still serve
        // later patients; the tables read for d' = 0 are the boundary zeros.
        computeContinuations(t, 0, params, sessionKernels, sweep, policy, workspace.continuations);
        for (std::int32_t d = 1; d <= params.IInv; ++d) {
            evaluateSlotDecisionRow(t, d, params, sweep, policy);
            computeContinuations(t, d, params, sessionKernels, sweep, policy, workspace.continuations);
            evaluateOpeningFromContinuations(t, d, carriedBound, params, sessionKernels, sweep,
                                             workspace.continuations, policy);
        }
    }
}

}  // namespace vialpolicy
