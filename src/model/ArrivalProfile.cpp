#include "model/ArrivalProfile.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "model/IntegerPower.h"

namespace vialpolicy {

namespace {

template <typename Shape>
void describeArrivalProfile(const ModelParameters& params, Shape& shape) {
    const std::uint64_t entries = static_cast<std::uint64_t>(params.Nses) + 1;
    shape(&ArrivalProfile::arrivalRate, entries);
    shape(&ArrivalProfile::openingSlotProb, entries);
    shape(&ArrivalProfile::slotProb, entries);
}

}  // namespace

std::uint64_t arrivalProfileBytes(const ModelParameters& params) {
    return describedBytes([&](auto& shape) { describeArrivalProfile(params, shape); });
}

void allocateArrivalProfile(ArrivalProfile& profile, const ModelParameters& params) {
    createDescribed(profile, [&](auto& shape) { describeArrivalProfile(params, shape); });
}

double firstSessionRate(double baseRate, const ModelParameters& params) {
    const std::int32_t T = params.Nses;
    const double r = params.rateRatio;
    if (r == 1.0) {
        return baseRate;
    }
    // Geometric in calendar order with ratio r, summing to T * baseRate over
    // the horizon; the first session of the horizon is t = T.
    const double x = (static_cast<double>(T) * baseRate) * (1.0 - r);
    const double y = integerPower(r, T);
    return x / (1.0 - y);
}

SlotProbabilities slotProbabilitiesOf(double arrivalRate, const ModelParameters& params) {
    // The session's arrivals are spread over its N slots, an opening slot
    // counting w times as much as a later one.
    const double w = params.openingSlotWeight;
    const double s = static_cast<double>(params.Timeslot) + static_cast<double>(params.hhat) * (w - 1.0);
    return {(arrivalRate * w) / s, arrivalRate / s};
}

bool firstSessionRateFinite(double baseRate, const ModelParameters& params) {
    const std::int32_t T = params.Nses;
    const double r = params.rateRatio;
    const double x = (static_cast<double>(T) * baseRate) * (1.0 - r);
    const double y = integerPower(r, T);
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(x / (1.0 - y));
}

double sessionDemandSum(const ModelParameters& params, double scale) {
    double S = 0.0;
    if (params.sessionDemand.empty()) {
        return S;
    }
    for (std::int32_t i = 0; i < params.Nses; ++i) {
        S = S + repeatedEntry(params.sessionDemand, static_cast<std::size_t>(i)) * scale;
    }
    return S;
}

double sessionDemandScale(const ModelParameters& params) {
    double largest = 0.0;
    for (const double share : params.sessionDemand) {
        largest = std::max(largest, share);
    }
    if (std::isfinite(sessionDemandSum(params)) && std::isfinite(params.TDem * largest)) {
        return 1.0;
    }
    // largest = m * 2^e with m in [0.5, 1): times 2^-e it is m. The scale
    // itself may be a subnormal power of two, exact all the same.
    int e = 0;
    std::frexp(largest, &e);
    return std::ldexp(1.0, -e);
}

void computeArrivalProfile(ArrivalProfile& profile, const ModelParameters& params) {
    const std::int32_t T = params.Nses;
    profile.baseRate = params.TDem / static_cast<double>(T);
    // Every session at the base rate, then the sessions' own rates: those of
    // the given proportions, (L * A[i]) / S with S summed first to last (with
    // every share 1, L * 1 is L and S is T exactly, so this is the even
    // spread bit for bit), or the geometric profile of the rate ratio. The
    // even spread visits only t = T, at the base rate.
    for (std::int32_t t = T; t >= 1; --t) {
        profile.arrivalRate[t] = profile.baseRate;
    }
    visitSessionRates(params, [&profile](std::int32_t t, double rate) {
        profile.arrivalRate[t] = rate;
        return true;
    });

    for (std::int32_t t = 1; t <= T; ++t) {
        const SlotProbabilities probabilities = slotProbabilitiesOf(profile.arrivalRate[t], params);
        profile.openingSlotProb[t] = probabilities.opening;
        profile.slotProb[t] = probabilities.later;
    }
}

}  // namespace vialpolicy
