// The steps of one session of the backward induction, wired once for every
// pass (PolicyPass.h): the program's pass of the optimal and the greedy
// policy and the passes of clinic rules run these same steps on their own
// records (SessionWork.h). Each step (t, d), d = 0..D ascending, evaluates
// the decisions at the later slots, the continuations that start from d
// vials left, and the openings of (t, d) in every state (OpeningStates.h).
// Every read of the next session's openings is where the session boundary
// puts it (SessionBoundary.h); why the numbers are the bytes of the
// term-by-term evaluation is argued in BackwardInduction.h.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "model/ModelParameters.h"
#include "policy/Expectations.h"
#include "policy/LaneGroup.h"
#include "policy/OpeningStage.h"
#include "policy/OpeningStates.h"
#include "policy/OpeningTable.h"
#include "policy/SessionBoundary.h"
#include "policy/SessionWork.h"
#include "policy/SlotStage.h"

namespace vialpolicy {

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
        PolicyExpectations* next = policy[p].step->nextOpening.data();
        const std::int64_t count = keptAfter ? states.leftoverLast + 1 : 1;
        for (std::int64_t i = 0; i < count; ++i) {
            const NextOpening after = sessionBoundary(*place.stock, states, place.t, dLeft, i, h);
            next[i] = policy[p].openings->at(place.next, after.vials, after.state);
        }
        continuations[p] = {slots[p], next, value[p], opened[p]};
    }
    formContinuations<Pass>(params, *place.kernels, *place.rearranged, doses, keptAfter, continuations);
}

// The continuations from d vials left: after a vial opened at the opening
// (row d of the cache, age 0), and after a kept vial of each age g that
// served alone (the step's rows, the ages side by side).
template <class Pass>
[[gnu::always_inline]] inline void continueFromVials(std::int32_t d, std::int64_t ages, const SessionPlace& place,
                                                     const ModelParameters& params, const OpeningStates& states,
                                                     const double* doses, PassPolicy* policy) {
    const PolicyExpectations* slots[Pass::policies];
    double* value[Pass::policies];
    double* opened[Pass::policies];
    for (int p = 0; p < Pass::policies; ++p) {
        PolicySessionWork& work = *policy[p].work;
        const std::size_t row = static_cast<std::size_t>(static_cast<std::uint64_t>(d) % place.continuationRows);
        slots[p] = work.slots.row(static_cast<std::size_t>(d) % 2);
        value[p] = work.continuationValue.row(row);
        opened[p] = work.continuationOpened.row(row);
    }
    continueFrom<Pass>(d, 0, slots, value, opened, place, params, states, doses, policy);
    if (ages == 0) {
        return;
    }
    PolicyKeptContinuations kept[Pass::policies];
    for (int p = 0; p < Pass::policies; ++p) {
        PolicyStepWork& work = *policy[p].step;
        const OpeningTable& openings = *policy[p].openings;
        // The next opening after i doses left in a vial of age g, the step's
        // d vials untouched: nobody carried for i = 0 and for the oldest age,
        // else the kept vial of i doses one age older, whose columns for
        // g = 1, 2, ... lie side by side, so that the ages of one i are read
        // together from the boundary's column for g = 1.
        const NextOpening lost = sessionBoundary(*place.stock, states, place.t, d, 0, 0);
        const double* openedValue = openings.valueRow(place.next, static_cast<std::size_t>(lost.vials));
        const double* openedOpened = openings.openedRow(place.next, static_cast<std::size_t>(lost.vials));
        const std::size_t nobody = lost.state.at();
        for (std::int64_t i = 0; i <= states.leftoverLast; ++i) {
            double* nextValue = work.nextKeptValue.row(static_cast<std::size_t>(i));
            double* nextOpened = work.nextKeptOpened.row(static_cast<std::size_t>(i));
            const std::int64_t older = i >= 1 ? std::min(ages, states.keptAges - 1) : 0;  // ages g with g+1 kept
            if (older >= 1) {
                const std::size_t from = sessionBoundary(*place.stock, states, place.t, d, i, 1).state.at();
                copyRun(openedValue + from, older, nextValue);
                copyRun(openedOpened + from, older, nextOpened);
            }
            std::fill(nextValue + older, nextValue + ages, openedValue[nobody]);
            std::fill(nextOpened + older, nextOpened + ages, openedOpened[nobody]);
        }
        kept[p] = {slots[p], work.nextKeptValue.values.data(), work.nextKeptOpened.values.data(),
                   work.keptValue.values.data(), work.keptOpened.values.data()};
    }
    formKeptContinuations<Pass>(ages, static_cast<std::size_t>(keptAgeColumns(states)), params, *place.kernels,
                                *place.rearranged, kept);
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
        PolicyStepWork& step = *policy[p].step;
        OpeningTable& openings = *policy[p].openings;
        kept[p] = {&work.continuationValue, &work.continuationOpened, static_cast<std::size_t>(place.continuationRows),
                   &step.keptValue, &step.keptOpened, openings.valueRow(place.own, static_cast<std::size_t>(d)),
                   openings.openedRow(place.own, static_cast<std::size_t>(d))};
    }
    evaluateKeptOpenings<Pass>(d, ages, states, params, *place.kernels, *place.rearranged, kept);
}

}  // namespace sessionsteps

// Step (t, d) of session t, d = 0..D: the decisions at the later slots, the
// continuations from d vials left, and the openings of (t, d) in every
// state. Step d = 0 is the head of the session: with no vial left no patient
// carried over can be served, but the leftover doses of an opening that uses
// every vial still serve later patients, and a kept vial still serves at the
// opening. Without deliveries the slot values there are the boundary (all
// zero); with them a patient who finds no dose makes every policy close, and
// what is turned away meets the next session's delivery.
template <class Pass>
[[gnu::always_inline]] inline void evaluateSessionStep(std::int32_t d, const SessionPlace& place,
                                                       const ModelParameters& params, const OpeningStates& states,
                                                       const double* doses, PassPolicy* policy) {
    // Without a vial left, and nothing delivered later, every value of the
    // session's later slots and openings is zero.
    const bool delivered = place.stock->deliversDuringHorizon();
    if (d == 0 && !delivered) {
        for (int p = 0; p < Pass::policies; ++p) {
            PolicyExpectations* noVial = policy[p].work->slots.row(0);
            std::fill(noVial, noVial + policy[p].work->slots.columns, PolicyExpectations{});
            // Nobody carried over is served without a vial: those openings
            // are zero, whatever the row held before.
            double* value = policy[p].openings->valueRow(place.own, 0);
            double* opened = policy[p].openings->openedRow(place.own, 0);
            std::fill(value, value + states.carriedLast + 1, 0.0);
            std::fill(opened, opened + states.carriedLast + 1, 0.0);
        }
    } else {
        const std::int64_t V = params.VSize;
        const std::int64_t kLast = d >= 1 ? std::min<std::int64_t>(V, params.Timeslot) : 0;
        const std::size_t fewer = d >= 1 ? static_cast<std::size_t>(d - 1) : 0;
        PolicySlotRow slotRows[Pass::policies];
        for (int p = 0; p < Pass::policies; ++p) {
            PolicySessionWork& work = *policy[p].work;
            PolicyStepWork& step = *policy[p].step;
            const OpeningTable& openings = *policy[p].openings;
            // A vial opened at a later slot that serves k patients leaves V-k
            // doses in it and d-1 vials unopened (none to open at d = 0).
            for (std::int64_t k = 1; k <= kLast; ++k) {
                const NextOpening after = sessionBoundary(*place.stock, states, place.t, d - 1, V - k, 0);
                step.afterNewVial[static_cast<std::size_t>(k)] = openings.at(place.next, after.vials, after.state);
            }
            // Closing leaves the d vials and carries j patients, j = 0, 1, ... side by side.
            const NextOpening closed = afterClosing(*place.stock, states, place.t, d, 0);
            const std::size_t closedRow = static_cast<std::size_t>(closed.vials);
            PolicySlotRow& row = slotRows[p];
            row.slotsWithOneVialLess = work.slots.row(fewer % 2);
            row.afterNewVial = step.afterNewVial.data();
            row.carriedValue = openings.valueRow(place.next, closedRow) + closed.state.at();
            row.carriedOpened = openings.openedRow(place.next, closedRow) + closed.state.at();
            row.fixedOpens = policy[p].fixedOpens;
            row.slots = work.slots.row(static_cast<std::size_t>(d) % 2);
            row.keptOpens = policy[p].keptOpens;
            row.noVial = d == 0;
        }
        evaluateSlotStage<Pass>(params, *place.rearranged, slotRows);
        for (int p = 0; p < Pass::policies; ++p) {
            policy[p].closeThreshold = slotRows[p].closeThreshold;
        }
    }

    const std::int64_t ages = states.agesAt(place.t, params.Nses);
    sessionsteps::continueFromVials<Pass>(d, ages, place, params, states, doses, policy);

    if (d >= 1 || delivered) {
        // The openings with j carried over (nobody: j = 0), whatever the row
        // held before; at d = 0 nobody is served but from a kept vial.
        PolicyOpening openings[Pass::policies];
        for (int p = 0; p < Pass::policies; ++p) {
            PolicySessionWork& work = *policy[p].work;
            openings[p] = {&work.continuationValue, &work.continuationOpened,
                           static_cast<std::size_t>(place.continuationRows),
                           policy[p].openings->valueRow(place.own, static_cast<std::size_t>(d)),
                           policy[p].openings->openedRow(place.own, static_cast<std::size_t>(d))};
        }
        evaluateOpeningStage<Pass>(d, place.carriedBound, params, *place.kernels, *place.rearranged, openings);
    }
    sessionsteps::openWithKeptVial<Pass>(d, ages, place, params, states, policy);
}

}  // namespace vialpolicy
