// The end of a session and the opening of the next, the one place where the
// induction states what the next session opens with: the unopened vials
// (the stock's rule, VialStock.h) and the state of its opening (the keep
// rule, OpeningStates.h), from what the session ended with. Every read of the
// next session's openings goes through it: the slot stage's vial opened at a
// later slot and not used up, its close (vials left and patients carried,
// doses none), the continuations after an opening and after a kept vial.
// The term-by-term evaluation (src/policy/reference/) and the simulated
// clinic keep literal copies of the rule of their own, so that the
// differential tests hold this one to them.
#pragma once

#include <cstdint>

#include "policy/OpeningStates.h"
#include "policy/VialStock.h"

namespace vialpolicy {

// Where an opening of session t-1 stands in the tables: row `vials`, column `state`.
struct NextOpening {
    std::int64_t vials = 0;
    OpeningColumn state;
};

// Session t ends with vialsLeft unopened vials and dosesLeft doses in the
// vial in use, a vial that had passed `age` session ends when session t
// began (0: opened in it); nobody is carried over (a session that closed
// ends with its vial empty: see afterClosing).
inline NextOpening sessionBoundary(const VialStock& stock, const OpeningStates& states, std::int32_t t,
                                   std::int64_t vialsLeft, std::int64_t dosesLeft, std::int64_t age) {
    return {stock.vialsAfter(t, vialsLeft), states.afterSession(dosesLeft, age)};
}

// Session t closed with vialsLeft unopened vials and turned j patients away:
// the vial in use is empty, and the next session opens with j carried.
inline NextOpening afterClosing(const VialStock& stock, const OpeningStates& states, std::int32_t t,
                                std::int64_t vialsLeft, std::int64_t j) {
    return {stock.vialsAfter(t, vialsLeft), states.carried(j)};
}

// The last step of session t-1 that step (t, d) of session t reads (the
// driver waits for it): a step reads the next session's openings only at the
// boundary's vials after d' <= d vials left (d-1 after a vial opened at a
// later slot, d' after an opening, d after a close or a kept vial alone), and
// those vials do not fall as d' grows.
inline std::int32_t lastStepRead(const VialStock& stock, std::int32_t t, std::int32_t d) {
    return static_cast<std::int32_t>(stock.vialsAfter(t, d));
}

}  // namespace vialpolicy
