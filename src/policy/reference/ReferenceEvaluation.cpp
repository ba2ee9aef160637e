/*
 * Chains the reference evaluation: arrival profile, kernels, backward induction over the full
 * tables, then the copy into the results.
 */
#include "policy/reference/ReferenceEvaluation.h"

#include "policy/reference/ReferenceInductionSweep.h"

namespace vialpolicy {

void evaluateReference(ReferenceEvaluation& evaluation, const ModelParameters& params,
                       const InductionProgress& progress, const ClinicRule* rule, const BandedLastSlotRule* card) {
    allocateArrivalProfile(evaluation.profile, params);
    computeArrivalProfile(evaluation.profile, params);
    allocateKernelTables(evaluation.kernels, evaluation.profile, params, KernelSharing::perSession);
    // Zeroed afresh because the opening stage adds onto its entries; values left from an earlier
    // sweep would be counted again.
    allocatePolicyTables(evaluation.policy, params);
    computeKernelTables(evaluation.kernels, params);
    runReferenceInductionSweep(params, evaluation.kernels, evaluation.policy, progress, rule, card);
    copyResultTables(evaluation.policy, params, evaluation.results);
}

}  // namespace vialpolicy
