// The whole model evaluated the term-by-term way, into the full tables: the
// yardstick for the program's own evaluation, for the tests and benchmarks.
#pragma once

#include "model/ArrivalProfile.h"
#include "model/KernelTables.h"
#include "model/ModelParameters.h"
#include "policy/BandedLastSlotRule.h"
#include "policy/ClinicRules.h"
#include "policy/InductionDriver.h"
#include "policy/ResultTables.h"
#include "policy/reference/PolicyTables.h"

namespace vialpolicy {

struct ReferenceEvaluation {
    ArrivalProfile profile;
    KernelTables kernels;  // one set per session, each computed on its own
    PolicyTables policy;
    ResultTables results;  // copied from the full tables
};

// Throws std::bad_alloc when the tables cannot be had. With a rule, the
// optimal policy's tables and results hold the rule's values instead (see
// runReferenceInductionSweep); so with a card, at every session and stock.
void evaluateReference(ReferenceEvaluation& evaluation, const ModelParameters& params,
                       const InductionProgress& progress = {}, const ClinicRule* rule = nullptr,
                       const BandedLastSlotRule* card = nullptr);

}  // namespace vialpolicy
