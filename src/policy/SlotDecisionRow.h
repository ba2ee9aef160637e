// The decision at every later slot of one (session, vials) step: when a
// patient at later slot n finds no opened dose left, open a new vial or close
// for the rest of the session. All slots n = M+1..N of the step advance
// together; the exactness of that arrangement is argued in BackwardInduction.h.
#pragma once

#include <cstdint>

#include "model/ModelParameters.h"
#include "policy/Expectations.h"
#include "policy/InductionKernels.h"

namespace vialpolicy {

// What the slot decisions of (t, d) read.
struct SlotDecisionInputs {
    const Expectations* slotsWithOneVialLess;  // [m]: the chosen values at slot m of session t with d-1 vials
    Expectations nextOpeningWithOneVialLess;   // session t-1 opens with d-1 vials, nobody carried over
    const double* carriedValue;                // [j]: session t-1 opens with d vials and j carried over
    const double* carriedOpened;               // [j]: the same, vials opened
};

// Writes slots[n] for n = M+1..N, the values of the option each policy
// takes (the optimal one closes on a tie, the greedy one always opens), and
// returns the close threshold of the step: the last slot n = 1..N at which
// the optimal value equals the value of opening (at the opening slots both
// are taken as 0, so the threshold is at least M).
// When opens is given, opens[n] is 1 for n = M+1..N where the optimal policy
// opens a vial, 0 where it closes.
std::int32_t evaluateSlotDecisionRow(const ModelParameters& params, const InductionKernels& kernels,
                                     const SlotDecisionInputs& inputs, Expectations* slots, unsigned char* opens = nullptr);

}  // namespace vialpolicy
