// The unopened vials of a horizon, as the induction indexes them: every
// session's opening is evaluated for d = 0..vialsLast unopened vials (the
// width of every table of vial counts), and the clinic's answer is the first
// session's opening with the vials it starts with. Today's model holds the
// stock it starts with and nothing arrives, so both are D.
#pragma once

#include <cstdint>

#include "model/ModelParameters.h"

namespace vialpolicy {

struct VialStock {
    std::int32_t vialsLast = 0;   // the most unopened vials at any opening: the tables hold d = 0..vialsLast
    std::int32_t startVials = 0;  // unopened vials at the opening of the first session (t = T)

    // The unopened vials at the opening of session t-1 after session t ended
    // with vialsLeft of them (sessions to go: t-1 follows t): nothing arrives
    // between two sessions. Non-decreasing in vialsLeft, so that a step that
    // reads the next session at vialsAfter(t, d') for every d' <= d reads
    // nothing beyond vialsAfter(t, d) (the driver waits for that step).
    std::int64_t vialsAfter(std::int32_t /*t*/, std::int64_t vialsLeft) const { return vialsLeft; }
};

inline VialStock vialStockOf(const ModelParameters& params) {
    VialStock stock;
    stock.vialsLast = params.IInv;
    stock.startVials = params.IInv;
    return stock;
}

}  // namespace vialpolicy
