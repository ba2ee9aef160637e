#include "policy/ModelEvaluation.h"

#include <new>
#include <stdexcept>

#include "model/TableSizing.h"
#include "system/MemoryBudget.h"

namespace vialpolicy {

std::uint64_t prepareEvaluation(ModelEvaluation& evaluation, const ModelParameters& params, int workers,
                                bool keepDecisions) {
    evaluation.workers = workers;
    evaluation.keepDecisions = keepDecisions;
    // What does not depend on the profile comes first: when it alone does not
    // fit, not even the profile is created.
    TableSizing withoutKernels = countingSizing();
    sizeArrivalProfile(evaluation.profile, params, withoutKernels);
    sizeInduction(evaluation.workspace, evaluation.results, params, 0, workers, keepDecisions, withoutKernels);
    if (!fitsInMemory(withoutKernels.bytes)) {
        return withoutKernels.bytes;
    }
    try {
        TableSizing profile = creatingSizing();
        sizeArrivalProfile(evaluation.profile, params, profile);
    } catch (const std::bad_alloc&) {
        return withoutKernels.bytes;
    }
    computeArrivalProfile(evaluation.profile, params);

    const std::int32_t sets = countKernelSets(evaluation.profile, params, KernelSharing::byProbabilities);
    TableSizing all = countingSizing();
    sizeArrivalProfile(evaluation.profile, params, all);
    sizeKernelTables(evaluation.kernels, evaluation.profile, params, KernelSharing::byProbabilities, all);
    sizeInduction(evaluation.workspace, evaluation.results, params, sets, workers, keepDecisions, all);
    return all.bytes;
}

bool allocateEvaluation(ModelEvaluation& evaluation, const ModelParameters& params) {
    // The standard containers report a failed allocation by throwing; it is
    // turned into an orderly stop here, before anything is computed.
    try {
        TableSizing sizing = creatingSizing();
        sizeKernelTables(evaluation.kernels, evaluation.profile, params, KernelSharing::byProbabilities, sizing);
        sizeInduction(evaluation.workspace, evaluation.results, params,
                      static_cast<std::int32_t>(evaluation.kernels.kernelSets.size()), evaluation.workers,
                      evaluation.keepDecisions, sizing);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

void computeKernels(ModelEvaluation& evaluation, const ModelParameters& params) {
    computeKernelTables(evaluation.kernels, params);
    prepareInduction(evaluation.workspace, evaluation.kernels, params);
}

void runInduction(ModelEvaluation& evaluation, const ModelParameters& params, const InductionProgress& progress) {
    runInductionSweep(params, evaluation.kernels, evaluation.workspace, evaluation.results, progress);
}

bool evaluatePolicies(ModelEvaluation& evaluation, const ModelParameters& params, int workers) {
    if (!fitsInMemory(prepareEvaluation(evaluation, params, workers)) || !allocateEvaluation(evaluation, params)) {
        return false;
    }
    computeKernels(evaluation, params);
    runInduction(evaluation, params, InductionProgress{});
    return true;
}

}  // namespace vialpolicy
