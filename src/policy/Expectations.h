// The two expectations that every stage of the induction carries for a
// policy from a moment of the horizon to its end: vaccinations and vials
// opened. The program's pass carries two policies (the optimal and the
// greedy one), a rule's pass one per rule. Each operation acts on the two
// independently, with exactly the operations a stage writes for each one
// (see BackwardInduction.h for why the order of operations matters).
#pragma once

#include "policy/LaneGroup.h"

namespace vialpolicy {

struct PolicyExpectations {
    double value = 0.0;   // expected vaccinations
    double opened = 0.0;  // expected vials opened
};

// doses + the vaccinations, vials + the vials opened: what follows a moment
// at which `doses` patients were served from `vials` newly opened vials.
[[gnu::always_inline]] inline PolicyExpectations adding(double doses, double vials, const PolicyExpectations& e) {
    return {doses + e.value, vials + e.opened};
}

// doses + the vaccinations; the vials opened as they are (no addition).
[[gnu::always_inline]] inline PolicyExpectations addingDoses(double doses, const PolicyExpectations& e) {
    return {doses + e.value, e.opened};
}

// sum = sum + term * weight, for each of the two.
[[gnu::always_inline]] inline void accumulate(PolicyExpectations& sum, const PolicyExpectations& term,
                                              double weight) {
    sum.value = sum.value + term.value * weight;
    sum.opened = sum.opened + term.opened * weight;
}

}  // namespace vialpolicy
