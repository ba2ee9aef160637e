// Everything a run computes, from the arrival profile to the close
// threshold, held in one record so that the calculator and the tools built
// on it evaluate the model through the same code.
#pragma once

#include <cstdint>

#include "model/ArrivalProfile.h"
#include "model/KernelTables.h"
#include "model/ModelParameters.h"
#include "policy/InductionSweep.h"
#include "policy/PolicyTables.h"
#include "run/ProgressDisplay.h"

namespace vialpolicy {

enum class EvaluationMethod {
    fast,      // the program's own: shared kernels, sums formed once
    reference  // term by term, kernels per session; the yardstick for the fast one
};

struct ModelEvaluation {
    ArrivalProfile profile;
    KernelTables kernels;
    SweepWorkspace workspace;
    PolicyTables policy;
};

// Computes the arrival profile (which tells how many kernel sets the run
// needs) and returns the bytes all tables will take, saturating. When that
// exceeds the machine's memory (fitsInMemory), the evaluation must stop here.
std::uint64_t prepareEvaluation(ModelEvaluation& evaluation, const ModelParameters& params, EvaluationMethod method);

// Creates every table, zero-filled. False when memory could not be had.
bool allocateEvaluation(ModelEvaluation& evaluation, const ModelParameters& params, EvaluationMethod method);

// The probability kernels of every session (or kernel set).
void computeKernels(ModelEvaluation& evaluation, const ModelParameters& params);

// Backward induction for both policies and the close threshold, from computed kernels.
void evaluateModel(ModelEvaluation& evaluation, const ModelParameters& params, EvaluationMethod method,
                   ProgressDisplay& progress);

// The whole computation in one call, without progress display; false when
// memory could not be had. For callers that have checked the parameters.
bool evaluatePolicies(ModelEvaluation& evaluation, const ModelParameters& params, EvaluationMethod method);

}  // namespace vialpolicy
