// Everything a run computes, from the arrival profile to the result tables,
// held in one record so that the calculator and the tools built on it
// evaluate the model through the same steps.
#pragma once

#include <cstdint>

#include "model/ArrivalProfile.h"
#include "model/KernelTables.h"
#include "model/ModelParameters.h"
#include "policy/BackwardInduction.h"
#include "policy/InductionDriver.h"
#include "policy/ResultTables.h"

namespace vialpolicy {

struct ModelEvaluation {
    int workers = 1;             // sessions evaluated side by side
    bool keepDecisions = false;  // keep the optimal choice at every slot (workspace.decisions)
    ArrivalProfile profile;
    KernelTables kernels;
    InductionWorkspace workspace;
    ResultTables results;
};

// The bytes of the tables that do not depend on how many kernel sets the
// sessions share: the arrival profile, the result tables and the induction's
// workspace, saturating. A run checks them against its memory limit first:
// counting the kernel sets visits every session, which a horizon too long
// for the memory need not wait for.
std::uint64_t bytesBeforeKernels(const ModelParameters& params, int workers, bool keepDecisions = false);

// The bytes every table of the run will hold, saturating, from the
// parameters alone. Nothing is created.
std::uint64_t evaluationBytes(const ModelParameters& params, int workers, bool keepDecisions = false);

// Creates every table, zero-filled, as evaluationBytes counted them, and
// computes the arrival profile on the way (the kernel sets take their
// probabilities from it). False when memory could not be had; the run must
// then stop.
bool allocateEvaluation(ModelEvaluation& evaluation, const ModelParameters& params, int workers,
                        bool keepDecisions = false);

// The probability kernels of every kernel set.
void computeKernels(ModelEvaluation& evaluation, const ModelParameters& params);

// The backward induction for both policies, with the close threshold of
// every step, into evaluation.results.
void runInduction(ModelEvaluation& evaluation, const ModelParameters& params, const InductionProgress& progress);

// The whole computation in one call, without progress display; false when
// memory could not be had. For callers that have checked the parameters.
bool evaluatePolicies(ModelEvaluation& evaluation, const ModelParameters& params, int workers = 1);

}  // namespace vialpolicy
