#pragma once

#include "model/ModelParameters.h"
#include "policy/reference/PolicyTables.h"

namespace vialpolicy {

// optimalClose[t][d]: the last slot n = 1..N of session t at which the
// optimal value equals the value of opening a vial, that is, at which opening
// is at least as good as closing. The opening slots count (both values are 0
// there), so it is M when closing is strictly better at every later slot.
void extractCloseThreshold(const ModelParameters& params, PolicyTables& policy);

}  // namespace vialpolicy
