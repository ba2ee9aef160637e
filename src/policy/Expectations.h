// The four expectations that every stage of the induction carries from a
// moment of the horizon to its end: vaccinations and vials opened, under the
// optimal and under the greedy policy. Each operation acts on the four
// independently, with exactly the operations a stage writes for each one
// (see BackwardInduction.h for why the order of operations matters).
#pragma once

#include "policy/LaneGroup.h"

namespace vialpolicy {

struct Expectations {
    double value = 0.0;         // expected vaccinations, optimal policy
    double greedyValue = 0.0;   // expected vaccinations, greedy policy
    double opened = 0.0;        // expected vials opened, optimal policy
    double greedyOpened = 0.0;  // expected vials opened, greedy policy
};

// doses + each vaccination count, vials + each vial count: what follows a
// moment at which `doses` patients were served from `vials` newly opened vials.
[[gnu::always_inline]] inline Expectations adding(double doses, double vials, const Expectations& e) {
    return {doses + e.value, doses + e.greedyValue, vials + e.opened, vials + e.greedyOpened};
}

// doses + each vaccination count; the vial counts as they are (no addition).
[[gnu::always_inline]] inline Expectations addingDoses(double doses, const Expectations& e) {
    return {doses + e.value, doses + e.greedyValue, e.opened, e.greedyOpened};
}

// sum = sum + term * weight, for each of the four.
[[gnu::always_inline]] inline void accumulate(Expectations& sum, const Expectations& term, double weight) {
    sum.value = sum.value + term.value * weight;
    sum.greedyValue = sum.greedyValue + term.greedyValue * weight;
    sum.opened = sum.opened + term.opened * weight;
    sum.greedyOpened = sum.greedyOpened + term.greedyOpened * weight;
}

// The lane-group twin: the four sums of a group of neighbouring slots (or
// leftover dose counts), each lane formed as the scalar sum would be.
struct LaneExpectations {
    LaneGroup value;
    LaneGroup greedyValue;
    LaneGroup opened;
    LaneGroup greedyOpened;
};

// sum = sum + term * weight in every lane, the term shared by the lanes.
[[gnu::always_inline]] inline void accumulate(LaneExpectations& sum, const Expectations& term, const LaneGroup& weight) {
    addTerm(sum.value, term.value, weight);
    addTerm(sum.greedyValue, term.greedyValue, weight);
    addTerm(sum.opened, term.opened, weight);
    addTerm(sum.greedyOpened, term.greedyOpened, weight);
}

// sum = sum + (doses + e) * weight for the vaccination counts, with doses of
// its own in every lane, and sum = sum + e * weight for the vial counts.
[[gnu::always_inline]] inline void accumulateAddingDoses(LaneExpectations& sum, const LaneGroup& doses, const Expectations& e,
                                  const LaneGroup& weight) {
    addTerm(sum.value, addToLanes(doses, e.value), weight);
    addTerm(sum.greedyValue, addToLanes(doses, e.greedyValue), weight);
    addTerm(sum.opened, e.opened, weight);
    addTerm(sum.greedyOpened, e.greedyOpened, weight);
}

[[gnu::always_inline]] inline LaneExpectations loadLanes(const double* value, const double* greedyValue, const double* opened,
                                  const double* greedyOpened) {
    return {loadLanes(value), loadLanes(greedyValue), loadLanes(opened), loadLanes(greedyOpened)};
}

}  // namespace vialpolicy
