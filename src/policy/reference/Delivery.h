// The vials a session opens with, written as the model states it: what the
// session before left unopened, and the delivery just before the session,
// as much of it as the storage limit lets in.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "model/ModelParameters.h"

namespace vialpolicy {

// The delivery just before session t (sessions to go; calendar session
// T-t+1): the list's entry of that session, the list repeated over the
// horizon; nothing after the horizon (t = 0).
inline std::int64_t deliveryBefore(const ModelParameters& params, std::int32_t t) {
    if (params.deliveries.empty() || t < 1 || t > params.Nses) {
        return 0;
    }
    const std::size_t calendar = static_cast<std::size_t>(params.Nses - t);
    return params.deliveries[calendar % params.deliveries.size()];
}

// C: the limit given, else the stock at the start and every delivery.
inline std::int64_t storageLimit(const ModelParameters& params) {
    if (params.storageLimit) {
        return *params.storageLimit;
    }
    std::int64_t C = params.IInv;
    for (std::int32_t t = params.Nses; t >= 1; --t) {
        C += deliveryBefore(params, t);
    }
    return C;
}

// arrive(t, d) = min(d + A(t), C): the unopened vials at the opening of
// session t when the session before it ended with d.
inline std::int64_t arrive(const ModelParameters& params, std::int32_t t, std::int64_t d) {
    return std::min(d + deliveryBefore(params, t), storageLimit(params));
}

}  // namespace vialpolicy
