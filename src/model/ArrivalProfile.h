// The expected demand of every session and, from it, the probability that a
// single slot holds a patient: one value for the opening slots, one for the
// later slots. Sessions are indexed by sessions to go (t = T is the first of
// the horizon in calendar order, t = 1 the last).
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "model/IntegerPower.h"
#include "model/ModelParameters.h"
#include "model/RepeatedPattern.h"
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

// The sum S of the session shares, each times the scale, formed from 0.0
// left to right over the sessions of the horizon (first session first), a
// pattern shorter than the horizon repeated over it.
double sessionDemandSum(const ModelParameters& params, double scale = 1.0);

// What the session shares are multiplied by before they are read: 1, unless
// their sum or the demand times the largest share passes the largest double;
// then the power of two that brings the largest share into [0.5, 1). Such a
// list is read as the same list scaled down: a power of two scales every
// sum, product and quotient of the rates exactly, so the rates are those of
// the scaled list, which are finite.
double sessionDemandScale(const ModelParameters& params);

// Whether the geometric profile of the rate ratio can be formed from its
// first session: x and r^T finite, and the first rate x / (1 - r^T) a
// finite number. When r^T passes the largest double (a ratio above 1 over
// many sessions) the first rate would come out 0 and every session with it.
bool firstSessionRateFinite(double baseRate, const ModelParameters& params);

// The rates of the geometric profile for a ratio r above 1 whose first
// session's rate cannot be formed: the same profile read from the last
// session of the horizon, whose ratio towards the first is 1/r, below 1.
// The last session expects lastRate = (T * baseRate) * (1 - 1/r) /
// (1 - (1/r)^T), and session t (sessions to go) lastRate * (1/r)^(t-1).
// Calls visit(t, rate) for t = T down to 1, as visitSessionRates does.
template <typename Visit>
void visitMirroredRates(double baseRate, const ModelParameters& params, Visit visit);

template <typename Visit>
void visitSessionRates(const ModelParameters& params, Visit visit) {
    const std::int32_t T = params.Nses;
    const double baseRate = params.TDem / static_cast<double>(T);
    if (!params.sessionDemand.empty()) {
        // The session in place i of the calendar (i = 1 first) is t = T - i + 1.
        // The scale is 1 for every list whose rates are finite as given, and
        // a share times 1 is the share itself.
        const double scale = sessionDemandScale(params);
        const double S = sessionDemandSum(params, scale);
        for (std::int32_t t = T; t >= 1; --t) {
            const double share = repeatedEntry(params.sessionDemand, static_cast<std::size_t>(T - t));
            if (!visit(t, (params.TDem * (share * scale)) / S)) {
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
    if (!firstSessionRateFinite(baseRate, params)) {
        visitMirroredRates(baseRate, params, visit);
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

template <typename Visit>
void visitMirroredRates(double baseRate, const ModelParameters& params, Visit visit) {
    const std::int32_t T = params.Nses;
    const double r = params.rateRatio;
    const double s = 1.0 / r;
    const double lastRate =
        ((static_cast<double>(T) * baseRate) * (1.0 - s)) / (1.0 - integerPower(s, T));
    // The last K sessions of the calendar expect at least the smallest
    // normal double (the last one always counts). The first of them is
    // formed from the last by the power of 1/r (by K-1 steps of 1/r where
    // the power alone would pass below the smallest double before the
    // product is formed), and each later one from the session before it
    // times r, as the forward profile forms its sessions. The sessions
    // before them, each below the smallest normal double, are formed the
    // same way from the first session's power, which has run out of
    // precision there; together they hold less than T times that double.
    constexpr double smallestNormal = std::numeric_limits<double>::min();
    std::int32_t K = 1;
    double firstOfK = lastRate;
    for (double rate = lastRate * s; K < T && rate >= smallestNormal; rate = rate * s) {
        ++K;
        firstOfK = rate;
    }
    if (const double power = lastRate * integerPower(s, K - 1); power >= smallestNormal) {
        firstOfK = power;
    }
    double rate = lastRate * integerPower(s, T - 1);
    for (std::int32_t t = T; t >= 1; --t) {
        if (t == K) {
            rate = firstOfK;
        }
        if (!visit(t, rate)) {
            return;
        }
        rate = rate * r;
    }
}

}  // namespace vialpolicy
