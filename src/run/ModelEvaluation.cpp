/*
 * Runs the model in fixed stages that share one ModelEvaluation: size the tables, allocate them,
 * compute the kernels, then sweep and extract the close threshold. Each stage reads what the one
 * before left in the record, so the order cannot change. The same method must be passed to each
 * stage that takes one, since it decides how kernels are shared and whether the workspace exists.
 */
#include "run/ModelEvaluation.h"

#include <limits>
#include <new>
#include <stdexcept>

#include "model/SaturatingSize.h"
#include "policy/CloseThreshold.h"
#include "policy/ReferenceInductionSweep.h"
#include "run/MemoryBudget.h"

namespace vialpolicy {

namespace {

KernelSharing sharingOf(EvaluationMethod method) {
    return method == EvaluationMethod::fast ? KernelSharing::byProbabilities : KernelSharing::perSession;
}

}  // namespace

// The profile is counted as Nses + 1 times three doubles, so 4 sessions take 5 * 24 = 120 bytes.
// The sums saturate, so a huge request cannot wrap round to a small one that seems to fit.
std::uint64_t prepareEvaluation(ModelEvaluation& evaluation, const ModelParameters& params, EvaluationMethod method) {
    // The policy tables and the profile come first: when they alone do not
    // fit the machine, the profile is not even created.
    const std::uint64_t profileBytes =
        saturatingMultiply(static_cast<std::uint64_t>(params.Nses) + 1, 3 * sizeof(double));
    std::uint64_t bytes = saturatingAdd(policyTableBytes(params), profileBytes);
    if (!fitsInMemory(bytes)) {
        return bytes;
    }
    try {
        allocateArrivalProfile(evaluation.profile, params);
    } catch (const std::bad_alloc&) {
        // A failed allocation has no result of its own; it is reported as the largest count.
        return std::numeric_limits<std::uint64_t>::max();
    }
    computeArrivalProfile(evaluation.profile, params);
    // The sets are counted from the computed profile, so this cannot move above
    // computeArrivalProfile.
    const std::int32_t sets = countKernelSets(evaluation.profile, params, sharingOf(method));
    bytes = saturatingAdd(bytes, saturatingMultiply(sessionKernelBytes(params), static_cast<std::uint64_t>(sets)));
    if (method == EvaluationMethod::fast) {
        bytes = saturatingAdd(bytes, sweepWorkspaceBytes(params, sets));
    }
    return bytes;
}

bool allocateEvaluation(ModelEvaluation& evaluation, const ModelParameters& params, EvaluationMethod method) {
    // The standard containers report a failed allocation by throwing; it is
    // turned into an orderly stop here, before anything is computed.
    try {
        // The kernels come first because the workspace is allocated from them. After a failure the
        // tables already made stay in the record.
        allocateKernelTables(evaluation.kernels, evaluation.profile, params, sharingOf(method));
        if (method == EvaluationMethod::fast) {
            allocateSweepWorkspace(evaluation.workspace, evaluation.kernels, params);
        }
        allocatePolicyTables(evaluation.policy, params);
    } catch (const std::bad_alloc&) {
        // A container throws length_error, not bad_alloc, when the size asked for is beyond its
        // max_size.
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

void computeKernels(ModelEvaluation& evaluation, const ModelParameters& params) {
    computeKernelTables(evaluation.kernels, params);
}

void evaluateModel(ModelEvaluation& evaluation, const ModelParameters& params, EvaluationMethod method,
                   ProgressDisplay& progress) {
    if (method == EvaluationMethod::fast) {
        prepareSweepWorkspace(evaluation.workspace, evaluation.kernels, params);
        runInductionSweep(params, evaluation.kernels, evaluation.workspace, evaluation.policy, progress);
    } else {
        runReferenceInductionSweep(params, evaluation.kernels, evaluation.policy, progress);
    }
    // Works on the policy tables the sweep was given, so it comes last for either method.
    extractCloseThreshold(params, evaluation.policy);
}

bool evaluatePolicies(ModelEvaluation& evaluation, const ModelParameters& params, EvaluationMethod method) {
    // The || keeps allocateEvaluation from running when the size does not fit.
    if (!fitsInMemory(prepareEvaluation(evaluation, params, method)) ||
        !allocateEvaluation(evaluation, params, method)) {
        return false;
    }
    computeKernels(evaluation, params);
    ProgressDisplay silent;
    evaluateModel(evaluation, params, method, silent);
    return true;
}

}  // namespace vialpolicy
