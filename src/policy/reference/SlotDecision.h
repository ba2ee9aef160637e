#pragma once

#include <cstdint>

#include "model/KernelTables.h"
#include "model/ModelParameters.h"
#include "policy/BandedLastSlotRule.h"
#include "policy/ClinicRules.h"
#include "policy/reference/PolicyTables.h"

namespace vialpolicy {

// The decision at later slot n of session t with d >= 1 vials unopened, when
// the patient there finds no dose left: open a vial or close for the rest of
// the session. Fills the ten slot-table entries at [t][d][n]. With a rule,
// the rule's choice takes the place of the optimal comparison: the optimal
// policy's tables then hold the rule's values; so with a banded rule (card),
// its cell's last slot for session t (sessions to go) and d vials left.
void evaluateSlotDecision(std::int32_t t, std::int32_t d, std::int32_t n, const ModelParameters& params,
                          const SessionKernels& kernels, PolicyTables& policy, const ClinicRule* rule = nullptr,
                          const BandedLastSlotRule* card = nullptr);

}  // namespace vialpolicy
