/*
 * Instantiates the shared slot stage for the optimal and greedy pass, inside a function marked for
 * vector clones.
 */
#include "policy/SlotDecisionRow.h"

#include "policy/VectorClones.h"

namespace vialpolicy {

VIALPOLICY_VECTOR_CLONES
void evaluateSlotDecisionRow(const ModelParameters& params, const InductionKernels& kernels,
                             PolicySlotRow (&policy)[OptimalAndGreedyPass::policies]) {
    evaluateSlotStage<OptimalAndGreedyPass>(params, kernels, policy);
}

}  // namespace vialpolicy
