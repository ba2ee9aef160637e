// The state of a session's opening beside the vials still unopened. A
// session that closed turned patients away and ended with its vial empty; a
// session that did not close may end with doses left in the vial in use,
// which a clinic that keeps opened vials gives at the following sessions
// before it opens a new one. So a session opens either with j patients
// carried over (j = 0: nobody, and no kept vial) or with a kept vial of e
// doses (1..V-1) that has passed g session ends (1..K), never both.
//
// The expectations of every state of one (session, vials) opening lie in one
// row: the carried counts j = 0..N-M first, then the kept vials, e-major,
// their ages g = 1..K side by side.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "model/ModelParameters.h"

namespace vialpolicy {

// A column of an opening row: one state of the opening, as the row lays the
// states out (OpeningStates::carried and kept give it). A type of its own so
// that a column is never taken for a vial count or a slot.
struct OpeningColumn {
    std::int64_t index = 0;

    std::size_t at() const { return static_cast<std::size_t>(index); }
    friend bool operator==(OpeningColumn, OpeningColumn) = default;
};

struct OpeningStates {
    std::int64_t carriedLast = 0;  // N-M: the most patients a session can turn away
    std::int64_t keptDoses = 0;    // V-1 where vials are kept, the most doses a kept vial holds; else 0
    // The most session ends a kept vial may have passed, K, but at most T-1:
    // within the horizon no vial passes more, so a larger K acts as T-1. 0
    // where nothing is kept (K = 0, or vials of one dose, which a session
    // never leaves part-used).
    std::int64_t keptAges = 0;
    // The most doses left in the vial in use after an opening that the
    // continuations tell apart: V-1, but where nothing is kept more doses
    // than later slots (N-M) behave like N-M, since no later patient meets
    // them and they are lost at the session's end.
    std::int64_t leftoverLast = 0;

    std::int64_t width() const { return carriedLast + 1 + keptDoses * keptAges; }
    OpeningColumn carried(std::int64_t j) const { return {j}; }
    OpeningColumn kept(std::int64_t e, std::int64_t g) const {
        return {carriedLast + 1 + (e - 1) * keptAges + (g - 1)};
    }

    // The state of the next session's opening after this session ends with r
    // doses in the vial in use, a vial that had passed h session ends when
    // this session began (0: opened in it): kept while it has passed at most
    // K, otherwise what is left is lost and the next session opens with
    // nobody carried. The vials it opens with are the session boundary's
    // (SessionBoundary.h), which reads this for the state.
    OpeningColumn afterSession(std::int64_t r, std::int64_t h) const {
        return r >= 1 && h + 1 <= keptAges ? kept(r, h + 1) : carried(0);
    }

    // The ages a kept vial can have at the opening of session t (sessions to
    // go): it has passed at most the T-t session ends before it.
    std::int64_t agesAt(std::int64_t t, std::int64_t T) const { return std::clamp<std::int64_t>(T - t, 0, keptAges); }
};

inline OpeningStates openingStatesOf(const ModelParameters& params) {
    OpeningStates states;
    states.carriedLast = static_cast<std::int64_t>(params.Timeslot) - params.hhat;
    states.leftoverLast = std::min<std::int64_t>(static_cast<std::int64_t>(params.VSize) - 1, states.carriedLast);
    if (params.VSize >= 2 && params.keepOpen >= 1 && params.Nses >= 2) {
        states.keptDoses = static_cast<std::int64_t>(params.VSize) - 1;
        states.keptAges = std::min<std::int64_t>(params.keepOpen, static_cast<std::int64_t>(params.Nses) - 1);
        states.leftoverLast = states.keptDoses;
    }
    return states;
}

}  // namespace vialpolicy
