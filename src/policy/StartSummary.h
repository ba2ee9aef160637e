// What the whole horizon comes to under each policy, for the full stock at
// the start of the first session (t = T, d = D, nobody carried over): the
// figures a planner compares the optimal policy and the greedy one by.
#pragma once

#include <cstdint>

#include "model/ModelParameters.h"
#include "policy/ResultTables.h"

namespace vialpolicy {

struct PolicySummary {
    double vaccinations = 0.0;         // expected patients vaccinated
    double vialsOpened = 0.0;          // expected vials opened
    double dosesOpened = 0.0;          // V times the vials opened
    double dosesWasted = 0.0;          // doses opened but not given
    double wastageRate = 0.0;          // doses wasted over doses opened; 0 when none is opened
    double vaccinationsPerVial = 0.0;  // vaccinations over vials opened; 0 when none is opened
    bool anyOpened = false;            // false when no vial is expected to be opened at all
};

struct StartSummary {
    PolicySummary optimal;
    PolicySummary greedy;
};

// The best last opening slot c (open a vial for a patient who finds no dose
// only up to slot c, close after it) and what the full stock comes to under it.
struct LastSlotSummary {
    std::int32_t lastSlot = 0;
    PolicySummary summary;
};

// Reads the opening tables at [T][D][0]. With T = 0 or D = 0 every figure is 0.
StartSummary summariseStart(const ModelParameters& params, const ResultTables& results);

// The same figures from the two expectations of one policy.
PolicySummary summarisePolicy(double vaccinations, double vialsOpened, std::int32_t VSize);

}  // namespace vialpolicy
