#pragma once

#include <cstdint>

#include "model/KernelTables.h"
#include "model/ModelParameters.h"
#include "policy/reference/PolicyTables.h"

namespace vialpolicy {

// The opening of session t with d >= 1 vials unopened, for every number j of
// turned-away patients carried in: fills the four opening tables at [t][d][j].
// carriedBound is carryCutoff[M] of session t+1 (0 before the horizon).
void evaluateOpening(std::int32_t t, std::int32_t d, std::int32_t carriedBound, const ModelParameters& params,
                     const SessionKernels& kernels, PolicyTables& policy);

}  // namespace vialpolicy
