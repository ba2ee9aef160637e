#include "policy/reference/ReferenceEvaluation.h"

#include "model/TableSizing.h"
#include "policy/reference/ReferenceInductionSweep.h"

namespace vialpolicy {

void evaluateReference(ReferenceEvaluation& evaluation, const ModelParameters& params,
                       const InductionProgress& progress, const ClinicRule* rule) {
    TableSizing sizing = creatingSizing();
    sizeArrivalProfile(evaluation.profile, params, sizing);
    computeArrivalProfile(evaluation.profile, params);
    sizeKernelTables(evaluation.kernels, evaluation.profile, params, KernelSharing::perSession, sizing);
    allocatePolicyTables(evaluation.policy, params);
    computeKernelTables(evaluation.kernels, params);
    runReferenceInductionSweep(params, evaluation.kernels, evaluation.policy, progress, rule);
    copyResultTables(evaluation.policy, params, evaluation.results);
}

}  // namespace vialpolicy
