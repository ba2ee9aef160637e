// The program's instance of the slot stage (SlotStage.h): the optimal and
// the greedy policy side by side, at every later slot of one (session,
// vials) step.
#pragma once

#include "model/ModelParameters.h"
#include "policy/InductionKernels.h"
#include "policy/PolicyPass.h"
#include "policy/SlotStage.h"

namespace vialpolicy {

// policy[OptimalAndGreedyPass::optimalPolicy] and [greedyPolicy]: writes
// each one's slots[n] for n = M+1..N (the optimal policy closes on a tie,
// the greedy one always opens), the optimal policy's close threshold and,
// when its keptOpens is given, its choices.
void evaluateSlotDecisionRow(const ModelParameters& params, const InductionKernels& kernels,
                             PolicySlotRow (&policy)[OptimalAndGreedyPass::policies]);

}  // namespace vialpolicy
