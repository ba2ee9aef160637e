#include "model/ArrivalProfile.h"

#include <cstddef>

#include "model/integerPower.h"

namespace vialpolicy {

void allocateArrivalProfile(ArrivalProfile& profile, const ModelParameters& params) {
    const std::size_t entries = static_cast<std::size_t>(params.Nses) + 1;
    profile.arrivalRate.assign(entries, 0.0);
    profile.openingSlotProb.assign(entries, 0.0);
    profile.slotProb.assign(entries, 0.0);
}

void computeArrivalProfile(ArrivalProfile& profile, const ModelParameters& params) {
    const std::int32_t T = params.Nses;
    const double w = params.openingSlotWeight;
    const double r = params.rateRatio;

    profile.baseRate = params.TDem / static_cast<double>(T);

    if (r == 1.0) {
        for (std::int32_t t = T; t >= 1; --t) {
            profile.arrivalRate[t] = profile.baseRate;
        }
    } else if (T >= 1) {
        // Geometric in calendar order with ratio r, summing to T * baseRate over
        // the horizon; the first session of the horizon is t = T.
        const double x = (static_cast<double>(T) * profile.baseRate) * (1.0 - r);
        const double y = integerPower(r, T);
        profile.arrivalRate[T] = x / (1.0 - y);
        for (std::int32_t t = T - 1; t >= 1; --t) {
            profile.arrivalRate[t] = profile.arrivalRate[t + 1] * r;
        }
    }

    // The session's arrivals are spread over its N slots, an opening slot
    // counting w times as much as a later one.
    for (std::int32_t t = 1; t <= T; ++t) {
        const double s = static_cast<double>(params.Timeslot) + static_cast<double>(params.hhat) * (w - 1.0);
        profile.openingSlotProb[t] = (profile.arrivalRate[t] * w) / s;
        profile.slotProb[t] = profile.arrivalRate[t] / s;
    }
}

}  // namespace vialpolicy
