#pragma once

#include <cstdint>

#include "model/KernelTables.h"
#include "model/ModelParameters.h"
#include "policy/reference/PolicyTables.h"

namespace vialpolicy {

// The opening of session t with d vials unopened, j turned-away patients
// carried in and a kept vial of e doses that has passed g session ends:
// fills the four opening tables at [t][d][j][e][g]. d = 0 only with e >= 1,
// and j >= 1 only with e = 0.
void evaluateOpening(std::int32_t t, std::int32_t d, std::int64_t j, std::int64_t e, std::int64_t g,
                     const ModelParameters& params, const SessionKernels& kernels, PolicyTables& policy);

}  // namespace vialpolicy
