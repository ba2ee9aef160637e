#include "policy/ModelEvaluation.h"

#include <new>
#include <stdexcept>

#include "model/TableSizing.h"
#include "system/MemoryBudget.h"

namespace vialpolicy {

std::uint64_t bytesBeforeKernels(const ModelParameters& params, int workers, bool keepDecisions) {
    ArrivalProfile profile;
    InductionWorkspace workspace;
    ResultTables results;
    TableSizing sizing = countingSizing();
    sizeArrivalProfile(profile, params, sizing);
    sizeInduction(workspace, results, params, 0, workers, keepDecisions, sizing);
    return sizing.bytes;
}

void prepareEvaluation(ModelEvaluation& evaluation, const ModelParameters& params, int workers, bool keepDecisions) {
    evaluation.workers = workers;
    evaluation.keepDecisions = keepDecisions;
    TableSizing profile = creatingSizing();
    sizeArrivalProfile(evaluation.profile, params, profile);
    computeArrivalProfile(evaluation.profile, params);
}

std::uint64_t evaluationBytes(const ModelEvaluation& evaluation, const ModelParameters& params) {
    const std::int32_t sets = countKernelSets(evaluation.profile, params, KernelSharing::byProbabilities);
    ArrivalProfile profile;
    KernelTables kernels;
    InductionWorkspace workspace;
    ResultTables results;
    TableSizing all = countingSizing();
    sizeArrivalProfile(profile, params, all);
    sizeKernelTables(kernels, evaluation.profile, params, KernelSharing::byProbabilities, all);
    sizeInduction(workspace, results, params, sets, evaluation.workers, evaluation.keepDecisions, all);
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
    if (!fitsInMemory(bytesBeforeKernels(params, workers))) {
        return false;
    }
    try {
        prepareEvaluation(evaluation, params, workers);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!fitsInMemory(evaluationBytes(evaluation, params)) || !allocateEvaluation(evaluation, params)) {
        return false;
    }
    computeKernels(evaluation, params);
    runInduction(evaluation, params, InductionProgress{});
    return true;
}

}  // namespace vialpolicy
