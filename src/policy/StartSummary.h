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
    double dosesWasted = 0.0;          // doses opened but not given; 0 where rounding alone takes it below
    double wastageRate = 0.0;          // doses wasted over doses opened; 0 when none is opened
    double vaccinationsPerVial = 0.0;  // vaccinations over vials opened; 0 when none is opened
    bool anyOpened = false;            // false when no vial is expected to be opened at all
    // How far, relatively, rounding can have taken the two expectations from
    // their exact values (0: not counted). A figure that cannot be negative
    // but comes out below 0 by no more than that is 0.
    double roundingSlack = 0.0;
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

// The same figures from the two expectations of one policy. roundingSlack:
// the relative bound on their rounding (see expectationRoundingSlack).
PolicySummary summarisePolicy(double vaccinations, double vialsOpened, std::int32_t VSize,
                              double roundingSlack = 0.0);
// The same with the parameters' own bound on the rounding.
PolicySummary summarisePolicy(double vaccinations, double vialsOpened, const ModelParameters& params);

// The relative bound on how far rounding can take an expectation that the
// induction computes from its exact value: the rounding allowance of the
// exact rule search less 1, 0 when that is of no use.
double expectationRoundingSlack(const ModelParameters& params);

// difference, for a figure that cannot be negative (doses wasted, patients
// not vaccinated) formed as minuend - subtrahend: 0 where it falls below 0
// by no more than rounding can take it there (slack, relative to the size
// of the two), the difference otherwise.
double atLeastZeroWithinRounding(double difference, double size, double slack);

}  // namespace vialpolicy
