// What the steps of a session (SessionSteps.h) work on, for every pass: each
// policy's tables on the worker that evaluates a session, the openings it
// shares with the other workers, and where the session stands.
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
#include "policy/OpeningStates.h"
#include "policy/OpeningTable.h"
#include "policy/VialStock.h"

namespace vialpolicy {

// What one policy keeps of a session under way, from one step to the next
// (whichever worker takes the step).
struct PolicySessionWork {
    Table2<PolicyExpectations> slots;  // [d % 2][n], n = 0..N+1: slot values of the current and the previous vial count
    // [d' % rows][r]: what follows an opening that leaves d' vials unopened
    // and r doses in a vial opened at it (or an empty kept vial). An opening
    // of step (t, d) opens at most ceil(N/V) vials, so it reads the rows of
    // d' = d - ceil(N/V)..d only, and the rows of the smaller counts are
    // written over (continuationRows).
    Table2<double> continuationValue;
    Table2<double> continuationOpened;
};

// What one policy uses within one step, on the worker that evaluates it.
struct PolicyStepWork {
    // [r][g-1]: what follows an opening served from a kept vial of age g
    // alone, r doses left in it and the step's vials untouched.
    Table2<double> keptValue;
    Table2<double> keptOpened;
    // [i][g-1]: the next session's opening with the step's vials after this
    // one ended with i doses in that vial (PolicyKeptContinuations).
    Table2<double> nextKeptValue;
    Table2<double> nextKeptOpened;
    std::vector<PolicyExpectations> nextOpening;   // [i], i = 0..leftoverLast: see PolicyContinuations
    std::vector<PolicyExpectations> afterNewVial;  // [k], k = 0..min(V, N): see PolicySlotRow
};

// The rows of continuations a session keeps: the vial counts an opening can
// leave, d-ceil(N/V)..d, at most every count 0..D.
inline std::uint64_t continuationRows(const ModelParameters& params) {
    const std::int64_t V = params.VSize;
    const std::int64_t opened = V >= 1 ? (static_cast<std::int64_t>(params.Timeslot) + V - 1) / V : 0;
    return static_cast<std::uint64_t>(std::min<std::int64_t>(opened, vialStockOf(params).vialsLast)) + 1;
}

// The columns of a row of kept-vial sums: the ages, in whole groups of lanes.
inline std::int64_t keptAgeColumns(const OpeningStates& states) {
    return (states.keptAges + inductionLanes - 1) / inductionLanes * inductionLanes;
}

template <typename Shape>
void describePolicySessionWork(const ModelParameters& params, Shape& shape) {
    const OpeningStates states = openingStatesOf(params);
    const std::uint64_t slots = static_cast<std::uint64_t>(params.Timeslot) + 2;  // n = 0..N+1
    // r = 0..leftoverLast, then a group of lanes, so that a group reads inside the row.
    const std::uint64_t leftover = static_cast<std::uint64_t>(states.leftoverLast) + 1 + inductionLanes;
    shape(&PolicySessionWork::slots, 2, slots);
    shape(&PolicySessionWork::continuationValue, continuationRows(params), leftover);
    shape(&PolicySessionWork::continuationOpened, continuationRows(params), leftover);
}

template <typename Shape>
void describePolicyStepWork(const ModelParameters& params, Shape& shape) {
    const OpeningStates states = openingStatesOf(params);
    const std::uint64_t later = static_cast<std::uint64_t>(std::min(params.VSize, params.Timeslot)) + 1;
    // The ages side by side, in whole groups of lanes.
    const std::uint64_t ages = static_cast<std::uint64_t>(keptAgeColumns(states));
    const std::uint64_t kept = states.keptAges > 0 ? static_cast<std::uint64_t>(states.leftoverLast) + 1 : 0;
    shape(&PolicyStepWork::keptValue, kept, ages);
    shape(&PolicyStepWork::keptOpened, kept, ages);
    shape(&PolicyStepWork::nextKeptValue, kept, ages);
    shape(&PolicyStepWork::nextKeptOpened, kept, ages);
    shape(&PolicyStepWork::nextOpening, static_cast<std::uint64_t>(states.leftoverLast) + 1);
    shape(&PolicyStepWork::afterNewVial, later);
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
    PolicySessionWork* work = nullptr;         // the session's own
    PolicyStepWork* step = nullptr;            // the worker's own
    const unsigned char* fixedOpens = nullptr;  // a rule: [n], its FixedChoice (the session's kernel set)
    unsigned char* keptOpens = nullptr;         // the optimal choice at each slot, when asked for
    std::int32_t closeThreshold = 0;            // the optimal policy's, written by each step
};

// The session a worker evaluates.
struct SessionPlace {
    std::int32_t t = 0;           // sessions to go
    std::size_t own = 0;          // its place among the sessions in flight
    std::size_t next = 0;         // the place of session t-1
    std::uint64_t continuationRows = 1;  // continuationRows(params): the continuation of d' is at d' % this
    std::int32_t carriedBound = 0;  // carryCutoff[M] of session t+1: the most patients carried into t
    const VialStock* stock = nullptr;  // the vials the next session opens with (SessionBoundary.h)
    const SessionKernels* kernels = nullptr;
    const InductionKernels* rearranged = nullptr;
};

}  // namespace vialpolicy
