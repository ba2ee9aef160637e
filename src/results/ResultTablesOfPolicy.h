// The result tables read out of the full policy tables of an evaluation.
#pragma once

#include "model/ModelParameters.h"
#include "policy/PolicyTables.h"
#include "results/ResultTables.h"

namespace vialpolicy {

// Copies the close threshold and the four opening values with nobody carried
// over (j = 0) of every session t = 0..T+1 and vial count d = 0..D. Throws
// std::bad_alloc when the tables cannot be had.
ResultTables resultTablesOf(const PolicyTables& policy, const ModelParameters& params);

}  // namespace vialpolicy
