// The steps of one session of the backward induction, wired once for every
// pass (PolicyPass.h): the program's pass of the optimal and the greedy
// policy and the passes of clinic rules run these same steps on their own
// records. A session begins with no vial left (its boundary), then each step
// (t, d), d = 1..D ascending, evaluates the decisions at the later slots, the
// continuations that start from d vials left, and the openings of (t, d) in
// every state (OpeningStates.h).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/DenseTable.h"
#include "model/KernelTables.h"
#include "model/ModelParameters.h"
#include "model/TableShapes.h"
#include "policy/Expectations.h"
#include "policy/InductionKernels.h"
#include "policy/OpeningStage.h"
#include "policy/OpeningStates.h"
#include "policy/OpeningTable.h"
#include "policy/SlotStage.h"

namespace vialpolicy {

// What one policy keeps on the worker that evaluates a session.
struct PolicySessionWork {
    Table2<PolicyExpectations> slots;  // [d % 2][n], n = 0..N+1: slot values of the current and the previous vial count
    // [d'][r]: what follows an opening that leaves d' vials unopened and r
    // doses in a vial opened at it (or an empty kept vial), d' = 0..D.
    Table2<double> continuationValue;
    Table2<double> continuationOpened;
    // [g-1][r]: what follows an opening served from a kept vial of age g
    // alone, r doses left in it and the step's vials untouched.
    Table2<double> keptValue;
    Table2<double> keptOpened;
    std::vector<PolicyExpectations> nextOpening;   // [i], i = 0..leftoverLast: see PolicyContinuations
    std::vector<PolicyExpectations> afterNewVial;  // [k], k = 0..min(V, N): see PolicySlotRow
};

template <typename Shape>
void describePolicySessionWork(const ModelParameters& params, Shape& shape) {
    const OpeningStates states = openingStatesOf(params);
    const std::uint64_t slots = static_cast<std::uint64_t>(params.Timeslot) + 2;  // n = 0..N+1
    const std::uint64_t vials = static_cast<std::uint64_t>(params.IInv) + 1;      // d = 0..D
    // r = 0..leftoverLast, then a group of lanes, so that a group reads inside the row.
    const std::uint64_t leftover = static_cast<std::uint64_t>(states.leftoverLast) + 1 + inductionLanes;
    const std::uint64_t later = static_cast<std::uint64_t>(std::min(params.VSize, params.Timeslot)) + 1;
    shape(&PolicySessionWork::slots, 2, slots);
    shape(&PolicySessionWork::continuationValue, vials, leftover);
    shape(&PolicySessionWork::continuationOpened, vials, leftover);
    shape(&PolicySessionWork::keptValue, static_cast<std::uint64_t>(states.keptAges), leftover);
    shape(&PolicySessionWork::keptOpened, static_cast<std::uint64_t>(states.keptAges), leftover);
    shape(&PolicySessionWork::nextOpening, static_cast<std::uint64_t>(states.leftoverLast) + 1);
    shape(&PolicySessionWork::afterNewVial, later);
}

// r as a double, r = 0..leftoverLast, then a group of lanes: the doses left
// that the continuations add, read a group at a time.
template <typename Shape, typename Record>
void describeDosesLeft(const ModelParameters& params, std::vector<double> Record::*doses, Shape& shape) {
    shape(doses, static_cast<std::uint64_t>(openingStatesOf(params).leftoverLast) + 1 + inductionLanes);
}

inline void fillDosesLeft(std::vector<double>& doses) {
    for (std::size_t r = 0; r < doses.size(); ++r) {
        doses[r] = static_cast<double>(r);
    }
}

// One policy of a pass, as the session's steps see it.
struct PassPolicy {
    OpeningTable* openings = nullptr;          // the sessions in flight, shared by the workers
    PolicySessionWork* work = nullptr;         // the worker's own
    const unsigned char* fixedOpens = nullptr;  // a rule: [n], 1 where it opens (the session's kernel set)
    unsigned char* keptOpens = nullptr;         // the optimal choice at each slot, when asked for
    std::int32_t closeThreshold = 0;            // the optimal policy's, written by each step
};

// The session a worker evaluates.
struct SessionPlace {
    std::int32_t t = 0;           // sessions to go
    std::size_t own = 0;          // its place among the sessions in flight
    std::size_t next = 0;         // the place of session t-1
    std::int32_t carriedBound = 0;  // carryCutoff[M] of session t+1: the most patients carried into t
    const SessionKernels* kernels = nullptr;
    const InductionKernels* rearranged = nullptr;
};

namespace sessionsteps {

// The continuation sums from d' = dLeft vials and a vial in use that had
// passed h session ends at the session's start (0: opened in it), into the
// rows given for each policy.
template <class Pass>
[[gnu::always_inline]] inline void continueFrom(std::int64_t dLeft, std::int64_t h, const PolicyExpectations* const* slots,
                                                double* const* value, double* const* opened,
                                                const SessionPlace& place, const ModelParameters& params,
                                                const OpeningStates& states, const double* doses, PassPolicy* policy) {
    const bool keptAfter = h + 1 <= states.keptAges;
    PolicyContinuations continuations[Pass::policies];
    for (int p = 0; p < Pass::policies; ++p) {
        PolicyExpectations* next = policy[p].work->nextOpening.data();
        const std::int64_t count = keptAfter ? states.leftoverLast + 1 : 1;
        for (std::int64_t i = 0; i < count; ++i) {
            next[i] = policy[p].openings->at(place.next, dLeft, states.afterSession(i, h));
        }
        continuations[p] = {slots[p], next, value[p], opened[p]};
    }
    formContinuations<Pass>(params, *place.kernels, *place.rearranged, doses, keptAfter, continuations);
}

// The continuations from d vials left: after a vial opened at the opening
// (row d of the cache, age 0), and after a kept vial of each age g that
// served alone (the rows of the step).
template <class Pass>
[[gnu::always_inline]] inline void continueFromVials(std::int32_t d, std::int64_t ages, const SessionPlace& place,
                                                     const ModelParameters& params, const OpeningStates& states,
                                                     const double* doses, PassPolicy* policy) {
    const PolicyExpectations* slots[Pass::policies];
    double* value[Pass::policies];
    double* opened[Pass::policies];
    for (std::int64_t h = 0; h <= ages; ++h) {
        for (int p = 0; p < Pass::policies; ++p) {
            PolicySessionWork& work = *policy[p].work;
            slots[p] = work.slots.row(static_cast<std::size_t>(d) % 2);
            Table2<double>& toValue = h == 0 ? work.continuationValue : work.keptValue;
            Table2<double>& toOpened = h == 0 ? work.continuationOpened : work.keptOpened;
            const std::size_t row = h == 0 ? static_cast<std::size_t>(d) : static_cast<std::size_t>(h - 1);
            value[p] = toValue.row(row);
            opened[p] = toOpened.row(row);
        }
        continueFrom<Pass>(d, h, slots, value, opened, place, params, states, doses, policy);
    }
}

// The openings of (t, d) with a kept vial, for every age it can have.
template <class Pass>
[[gnu::always_inline]] inline void openWithKeptVial(std::int32_t d, std::int64_t ages, const SessionPlace& place,
                                                    const ModelParameters& params, const OpeningStates& states,
                                                    PassPolicy* policy) {
    if (states.keptAges == 0) {
        return;
    }
    PolicyKeptOpening kept[Pass::policies];
    for (int p = 0; p < Pass::policies; ++p) {
        PolicySessionWork& work = *policy[p].work;
        OpeningTable& openings = *policy[p].openings;
        kept[p] = {&work.continuationValue, &work.continuationOpened, &work.keptValue, &work.keptOpened,
                   openings.value.row(place.own, static_cast<std::size_t>(d)),
                   openings.opened.row(place.own, static_cast<std::size_t>(d))};
    }
    evaluateKeptOpenings<Pass>(d, ages, states, params, *place.kernels, *place.rearranged, kept);
}

}  // namespace sessionsteps

// Step (t, d) of session t, d = 0..D: the decisions at the later slots, the
// continuations from d vials left, and the openings of (t, d) in every
// state. Step d = 0 is the head of the session: with no vial left the slot
// values are the boundary (all zero) and no patient carried over can be
// served, but the leftover doses of an opening that uses every vial still
// serve later patients, and a kept vial still serves at the opening.
template <class Pass>
[[gnu::always_inline]] inline void evaluateSessionStep(std::int32_t d, const SessionPlace& place,
                                                       const ModelParameters& params, const OpeningStates& states,
                                                       const double* doses, PassPolicy* policy) {
    if (d == 0) {
        for (int p = 0; p < Pass::policies; ++p) {
            PolicyExpectations* noVial = policy[p].work->slots.row(0);
            std::fill(noVial, noVial + policy[p].work->slots.columns, PolicyExpectations{});
        }
    } else {
        const std::int64_t V = params.VSize;
        const std::int64_t kLast = std::min<std::int64_t>(V, params.Timeslot);
        const std::size_t fewer = static_cast<std::size_t>(d - 1);
        PolicySlotRow slotRows[Pass::policies];
        for (int p = 0; p < Pass::policies; ++p) {
            PolicySessionWork& work = *policy[p].work;
            const OpeningTable& openings = *policy[p].openings;
            // A vial opened at a later slot that serves k patients leaves V-k doses.
            for (std::int64_t k = 1; k <= kLast; ++k) {
                work.afterNewVial[static_cast<std::size_t>(k)] =
                    openings.at(place.next, d - 1, states.afterSession(V - k, 0));
            }
            PolicySlotRow& row = slotRows[p];
            row.slotsWithOneVialLess = work.slots.row(fewer % 2);
            row.afterNewVial = work.afterNewVial.data();
            row.carriedValue = openings.value.row(place.next, static_cast<std::size_t>(d));
            row.carriedOpened = openings.opened.row(place.next, static_cast<std::size_t>(d));
            row.fixedOpens = policy[p].fixedOpens;
            row.slots = work.slots.row(static_cast<std::size_t>(d) % 2);
            row.keptOpens = policy[p].keptOpens;
        }
        evaluateSlotStage<Pass>(params, *place.rearranged, slotRows);
        for (int p = 0; p < Pass::policies; ++p) {
            policy[p].closeThreshold = slotRows[p].closeThreshold;
        }
    }

    const std::int64_t ages = states.agesAt(place.t, params.Nses);
    sessionsteps::continueFromVials<Pass>(d, ages, place, params, states, doses, policy);

    if (d >= 1) {
        // The openings with j carried over (nobody: j = 0), whatever the row held before.
        PolicyOpening openings[Pass::policies];
        for (int p = 0; p < Pass::policies; ++p) {
            PolicySessionWork& work = *policy[p].work;
            openings[p] = {&work.continuationValue, &work.continuationOpened,
                           policy[p].openings->value.row(place.own, static_cast<std::size_t>(d)),
                           policy[p].openings->opened.row(place.own, static_cast<std::size_t>(d))};
        }
        evaluateOpeningStage<Pass>(d, place.carriedBound, params, *place.kernels, *place.rearranged, openings);
    }
    sessionsteps::openWithKeptVial<Pass>(d, ages, place, params, states, policy);
}

}  // namespace vialpolicy
