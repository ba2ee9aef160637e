// The vials a clinic receives during the horizon: the deliveries of each
// session, from a pattern that repeats, and the storage limit that caps the
// unopened stock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/ModelParameters.h"
#include "model/RepeatedPattern.h"

namespace vialpolicy {

// The vials delivered just before session t opens (sessions to go: session
// t is calendar session T-t+1); nothing after the horizon (t = 0) or
// without deliveries.
inline std::int64_t deliveryBeforeSession(const std::vector<std::int32_t>& pattern, std::int32_t T, std::int32_t t) {
    if (pattern.empty() || t < 1 || t > T) {
        return 0;
    }
    return pattern[repeatedIndex(pattern.size(), static_cast<std::size_t>(T - t))];
}

// Every vial the clinic receives over the horizon: the stock at the start
// and every delivery, as a 64-bit count (at most 2^31 sessions of 2^31
// vials each), summed by whole repetitions of the pattern. No horizon opens
// more.
inline std::int64_t vialsEverDelivered(const ModelParameters& params) {
    std::int64_t vials = params.IInv;
    const std::size_t length = params.deliveries.size();
    if (length == 0 || params.Nses < 1) {
        return vials;
    }
    const std::size_t sessions = static_cast<std::size_t>(params.Nses);
    std::int64_t pattern = 0;
    std::int64_t rest = 0;  // the entries of the last, cut repetition
    for (std::size_t i = 0; i < length; ++i) {
        pattern += params.deliveries[i];
        rest += i < sessions % length ? params.deliveries[i] : 0;
    }
    return vials + static_cast<std::int64_t>(sessions / length) * pattern + rest;
}

// The storage limit C of a run: the one given, else every vial received
// (which no stock can pass), so that nothing is refused.
inline std::int64_t storageLimitOf(const ModelParameters& params) {
    return params.storageLimit ? *params.storageLimit : vialsEverDelivered(params);
}

}  // namespace vialpolicy
