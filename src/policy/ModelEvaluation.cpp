/*
 * Carries one evaluation from its memory estimate to the finished policy tables. The steps build
 * on each other: allocation also computes the arrival profile, the kernels are computed into the
 * allocated tables and rearranged in the workspace, and the induction then reads both and writes
 * the results.
 */
#include "policy/ModelEvaluation.h"

#include <new>
#include <stdexcept>

#include "system/MemoryBudget.h"

namespace vialpolicy {

// Asks for the induction's bytes with zero kernel sets, so this part of the estimate is had
// without counting the sets.
std::uint64_t bytesBeforeKernels(const ModelParameters& params, int workers, bool keepDecisions) {
    return saturatingAdd(arrivalProfileBytes(params), inductionBytes(params, 0, workers, keepDecisions));
}

// The sharing mode must be the one allocateEvaluation passes, or the estimate describes a
// different number of sets.
std::uint64_t evaluationBytes(const ModelParameters& params, int workers, bool keepDecisions) {
    const std::int32_t sets = countKernelSets(params, KernelSharing::byProbabilities);
    std::uint64_t bytes = arrivalProfileBytes(params);
    bytes = saturatingAdd(bytes, kernelTablesBytes(params, KernelSharing::byProbabilities));
    return saturatingAdd(bytes, inductionBytes(params, sets, workers, keepDecisions));
}

// On false the evaluation may be partly allocated and must not be computed on. Exceptions other
// than the two caught here pass to the caller.
bool allocateEvaluation(ModelEvaluation& evaluation, const ModelParameters& params, int workers,
                        bool keepDecisions) {
    evaluation.workers = workers;
    evaluation.keepDecisions = keepDecisions;
    // The standard containers report a failed allocation by throwing; it is
    // turned into an orderly stop here, before anything is computed but the
    // profile.
    try {
        // The profile is computed at once because the allocation of the kernel tables takes it as
        // input, and the workspace in turn is sized by the sets those tables hold.
        allocateArrivalProfile(evaluation.profile, params);
        computeArrivalProfile(evaluation.profile, params);
        allocateKernelTables(evaluation.kernels, evaluation.profile, params, KernelSharing::byProbabilities);
        allocateInduction(evaluation.workspace, evaluation.results, params,
                          static_cast<std::int32_t>(evaluation.kernels.kernelSets.size()), workers, keepDecisions);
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

// The checks run from cheap to costly and stop at the first failure, so the sets are counted only
// if the smaller estimate fits, and nothing is allocated unless both do. The empty progress has no
// callbacks, so no stop can be requested.
bool evaluatePolicies(ModelEvaluation& evaluation, const ModelParameters& params, int workers) {
    if (!fitsInMemory(bytesBeforeKernels(params, workers)) || !fitsInMemory(evaluationBytes(params, workers)) ||
        !allocateEvaluation(evaluation, params, workers)) {
        return false;
    }
    computeKernels(evaluation, params);
    runInduction(evaluation, params, InductionProgress{});
    return true;
}

}  // namespace vialpolicy
