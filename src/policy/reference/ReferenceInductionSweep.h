// The backward induction evaluated term by term, one slot and one (j, a, b)
// at a time, into the full policy tables. Slow, and kept as the yardstick
// that the program's own evaluation must match byte for byte; only the tests
// and the benchmarks link it.
#pragma once

#include "model/KernelTables.h"
#include "model/ModelParameters.h"
#include "policy/ClinicRules.h"
#include "policy/BandedLastSlotRule.h"
#include "policy/InductionDriver.h"
#include "policy/ResultTables.h"
#include "policy/reference/PolicyTables.h"

namespace vialpolicy {

// Fills the policy tables of both policies, then the close threshold; with
// keepOpen K >= 1 the openings with a kept vial too. With a rule, the rule's
// choice at every later slot takes the place of the optimal comparison, and
// the optimal policy's tables hold the rule's values; likewise a card's.
void runReferenceInductionSweep(const ModelParameters& params, const KernelTables& kernels, PolicyTables& policy,
                                const InductionProgress& progress, const ClinicRule* rule = nullptr,
                                const BandedLastSlotRule* card = nullptr);

// What the outputs read of the full tables: the opening values with nobody
// carried over and no kept vial (the horizon starts with none), and the close
// threshold.
void copyResultTables(const PolicyTables& policy, const ModelParameters& params, ResultTables& results);

}  // namespace vialpolicy
