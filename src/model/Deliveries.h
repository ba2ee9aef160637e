// The vials a clinic receives during the horizon: the deliveries of each
// session, from a pattern that repeats, and the storage limit that caps the
// unopened stock.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/ModelParameters.h"

namespace vialpolicy {

// Entry i (0: the first session of the calendar) of a pattern of `length`
// entries repeated over the horizon, the last repetition cut short where the
// horizon ends.
inline std::size_t repeatedIndex(std::size_t length, std::size_t i) { return i % length; }

// The vials arriving just before each session opens, [t] for t = 0..T in
// sessions to go (session t is calendar session T-t+1; [0], after the
// horizon, is 0). Empty when nothing is delivered.
inline std::vector<std::int64_t> deliveriesBySessionsToGo(const ModelParameters& params) {
    std::vector<std::int64_t> arriving;
    if (params.deliveries.empty() || params.Nses < 1) {
        return arriving;
    }
    const std::size_t T = static_cast<std::size_t>(params.Nses);
    arriving.assign(T + 1, 0);
    for (std::size_t i = 0; i < T; ++i) {
        arriving[T - i] = params.deliveries[repeatedIndex(params.deliveries.size(), i)];
    }
    return arriving;
}

// Every vial the clinic receives over the horizon: the stock at the start
// and every delivery, as a 64-bit count. No horizon opens more.
inline std::int64_t vialsEverDelivered(const ModelParameters& params) {
    std::int64_t vials = params.IInv;
    for (const std::int64_t a : deliveriesBySessionsToGo(params)) {
        vials += a;
    }
    return vials;
}

// The storage limit C of a run: the one given, else every vial received
// (which no stock can pass), so that nothing is refused.
inline std::int64_t storageLimitOf(const ModelParameters& params) {
    return params.storageLimit ? *params.storageLimit : vialsEverDelivered(params);
}

}  // namespace vialpolicy
