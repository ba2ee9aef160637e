// The expected demand of every session and, from it, the probability that a
// single slot holds a patient: one value for the opening slots, one for the
// later slots. Sessions are indexed by sessions to go (t = T is the first of
// the horizon in calendar order, t = 1 the last).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/ModelParameters.h"
#include "model/TableShapes.h"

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

// Calls visit(t, rate) with the expected arrivals of every session, t = T
// down to 1 (calendar order), without any table; computeArrivalProfile
// fills its rates from it. Stops early when visit returns false. When every
// session has the same rate (the even spread) only t = T is visited.
template <typename Visit>
void visitSessionRates(const ModelParameters& params, Visit visit);

// The two slot probabilities of a session that expects the given arrivals.
struct SlotProbabilities {
    double opening;  // p1
    double later;    // p
};
SlotProbabilities slotProbabilitiesOf(double arrivalRate, const ModelParameters& params);

// The bytes of the three arrays, t = 0..T, and their creation, zero-filled
// (throws std::bad_alloc when they cannot be had).
std::uint64_t arrivalProfileBytes(const ModelParameters& params);
void allocateArrivalProfile(ArrivalProfile& profile, const ModelParameters& params);

// Fills baseRate and entries 1..T; entry 0 is left as it is.
void computeArrivalProfile(ArrivalProfile& profile, const ModelParameters& params);

// The sum S of the session shares, formed from 0.0 left to right (first
// session first).
double sessionDemandSum(const ModelParameters& params);

template <typename Visit>
void visitSessionRates(const ModelParameters& params, Visit visit) {
    const std::int32_t T = params.Nses;
    const double baseRate = params.TDem / static_cast<double>(T);
    if (!params.sessionDemand.empty()) {
        // The session in place i of the calendar (i = 1 first) is t = T - i + 1.
        const double S = sessionDemandSum(params);
        for (std::int32_t t = T; t >= 1; --t) {
            const double share = params.sessionDemand[static_cast<std::size_t>(T - t)];
            if (!visit(t, (params.TDem * share) / S)) {
                return;
            }
        }
        return;
    }
    if (params.rateRatio == 1.0) {
        if (T >= 1) {
            visit(T, baseRate);
        }
        return;
    }
    double rate = firstSessionRate(baseRate, params);
    for (std::int32_t t = T; t >= 1; --t) {
        if (!visit(t, rate)) {
            return;
        }
        rate = rate * params.rateRatio;
    }
}

}  // namespace vialpolicy
