#pragma once

#include "model/ModelParameters.h"
#include "policy/PolicyTables.h"

namespace vialpolicy {

// optimalClose[t][d]: the last slot of session t at which opening a vial is
// optimal (ties included), 0 if there is none.
void extractCloseThreshold(const ModelParameters& params, PolicyTables& policy);

}  // namespace vialpolicy
