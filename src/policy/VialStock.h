// The unopened vials of a horizon, as the induction indexes them: every
// session's opening is evaluated for d = 0..vialsLast unopened vials (the
// width of every table of vial counts, the storage limit C), and the
// clinic's answer is the first session's opening with the vials it starts
// with. Vials arrive just before a session opens (Deliveries.h), as many as
// the storage limit lets in; without deliveries and a limit both are D.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "model/Deliveries.h"
#include "model/ModelParameters.h"

namespace vialpolicy {

struct VialStock {
    std::int32_t vialsLast = 0;   // C: the tables hold d = 0..vialsLast
    std::int32_t startVials = 0;  // unopened vials at the opening of the first session (t = T)
    std::int32_t sessions = 0;    // T
    std::vector<std::int32_t> pattern;  // the deliveries, first session first, repeated; empty: none

    // Whether any delivery is given: the openings without a vial left then
    // lead to later deliveries and are evaluated; otherwise they are zero.
    bool deliversDuringHorizon() const { return !pattern.empty(); }

    // arrive(t-1, d): the unopened vials at the opening of session t-1 after
    // session t ended with vialsLeft of them (sessions to go: t-1 follows t),
    // the delivery before it included up to the storage limit. Non-decreasing
    // in vialsLeft, so that a step that reads the next session at
    // vialsAfter(t, d') for every d' <= d reads nothing beyond
    // vialsAfter(t, d) (the driver waits for that step).
    std::int64_t vialsAfter(std::int32_t t, std::int64_t vialsLeft) const {
        if (pattern.empty()) {
            return vialsLeft;
        }
        return std::min<std::int64_t>(vialsLeft + deliveryBeforeSession(pattern, sessions, t - 1), vialsLast);
    }
};

inline VialStock vialStockOf(const ModelParameters& params) {
    VialStock stock;
    // A limit beyond 32 bits has no tables that fit; the memory check refuses it.
    const std::int64_t limit = std::max<std::int64_t>(storageLimitOf(params), params.IInv);
    stock.vialsLast = static_cast<std::int32_t>(std::min<std::int64_t>(limit, std::numeric_limits<std::int32_t>::max()));
    stock.sessions = params.Nses;
    stock.pattern = params.deliveries;
    const std::int64_t first = deliveryBeforeSession(stock.pattern, params.Nses, params.Nses);
    stock.startVials = static_cast<std::int32_t>(std::min<std::int64_t>(params.IInv + first, stock.vialsLast));
    return stock;
}

}  // namespace vialpolicy
