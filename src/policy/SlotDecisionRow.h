#pragma once

#include <cstdint>

#include "model/ModelParameters.h"
#include "policy/PolicyTables.h"
#include "policy/SweepKernels.h"

namespace vialpolicy {

// The slot decision at every later slot n = M+1..N of session t with d >= 1
// vials unopened, all slots advancing together. Each slot's sums receive the
// same terms in the same order as when the slot is evaluated on its own;
// only terms of weight exactly zero, which would add +0.0, are left out.
void evaluateSlotDecisionRow(std::int32_t t, std::int32_t d, const ModelParameters& params,
                             const SweepKernels& sweep, PolicyTables& policy);

}  // namespace vialpolicy
