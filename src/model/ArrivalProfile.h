// The expected demand of every session and, from it, the probability that a
// single slot holds a patient: one value for the opening slots, one for the
// later slots. Sessions are indexed by sessions to go (t = T is the first of
// the horizon in calendar order, t = 1 the last).
#pragma once

#include <vector>

#include "model/ModelParameters.h"
#include "model/TableSizing.h"

namespace vialpolicy {

struct ArrivalProfile {
    double baseRate = 0.0;                 // L / T, mean arrivals per session
    std::vector<double> arrivalRate;       // t = 0..T, expected arrivals of session t
    std::vector<double> openingSlotProb;   // t = 0..T, p1[t]
    std::vector<double> slotProb;          // t = 0..T, p[t]
};

// The expected arrivals of the first session of the horizon (t = T): the
// base rate when the rate ratio is 1, else the first term of the geometric
// profile that sums to the total demand.
double firstSessionRate(double baseRate, const ModelParameters& params);

// The two slot probabilities of a session that expects the given arrivals.
struct SlotProbabilities {
    double opening;  // p1
    double later;    // p
};
SlotProbabilities slotProbabilitiesOf(double arrivalRate, const ModelParameters& params);

// Describes (counts or creates, zero-filled) the three arrays, t = 0..T.
void sizeArrivalProfile(ArrivalProfile& profile, const ModelParameters& params, TableSizing& sizing);

// Fills baseRate and entries 1..T; entry 0 is left as it is.
void computeArrivalProfile(ArrivalProfile& profile, const ModelParameters& params);

}  // namespace vialpolicy
