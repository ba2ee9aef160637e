#pragma once

#include "model/KernelTables.h"
#include "model/ModelParameters.h"
#include "policy/PolicyTables.h"
#include "run/ProgressDisplay.h"

namespace vialpolicy {

// The backward induction evaluated term by term, one slot and one (j, a, b)
// at a time. Slow, and kept as the yardstick that the program's own sweep
// must match byte for byte.
void runReferenceInductionSweep(const ModelParameters& params, KernelTables& kernels, PolicyTables& policy,
                                ProgressDisplay& progress);

}  // namespace vialpolicy
