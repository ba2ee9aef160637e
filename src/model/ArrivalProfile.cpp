#include "model/ArrivalProfile.h"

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

double sessionDemandSum(const ModelParameters& params) {
    double S = 0.0;
    for (const double share : params.sessionDemand) {
        S = S + share;
    }
    return S;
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
