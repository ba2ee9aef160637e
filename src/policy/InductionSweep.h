// The backward induction over sessions to go, for both policies: the
// program's own evaluation. It gives byte for byte the tables of the
// term-by-term reference sweep, with each sum formed once and all slots of a
// step evaluated together.
#pragma once

#include <vector>

#include "model/KernelTables.h"
#include "model/ModelParameters.h"
#include "policy/OpeningContinuations.h"
#include "policy/PolicyTables.h"
#include "policy/SweepKernels.h"
#include "run/ProgressDisplay.h"

namespace vialpolicy {

// Working storage of the sweep, sized once before it starts.
struct SweepWorkspace {
    std::vector<SweepKernels> sweepKernels;  // one per kernel set
    ContinuationCache continuations;
};

std::uint64_t sweepWorkspaceBytes(const ModelParameters& params, std::int32_t kernelSets);

void allocateSweepWorkspace(SweepWorkspace& workspace, const KernelTables& kernels, const ModelParameters& params);

// Rearranges the computed kernels for the sweep; call after computeKernelTables.
void prepareSweepWorkspace(SweepWorkspace& workspace, const KernelTables& kernels, const ModelParameters& params);

void runInductionSweep(const ModelParameters& params, KernelTables& kernels, SweepWorkspace& workspace,
                       PolicyTables& policy, ProgressDisplay& progress);

}  // namespace vialpolicy
