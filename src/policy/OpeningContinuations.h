// The program's instance of the opening stage (OpeningStage.h): the optimal
// and the greedy policy side by side. What follows an opening depends only on
// the vials left after it (d') and the doses left in the last opened vial
// (r), so the continuation sums are formed once for every (d', r) of a
// session and every (j, a, b) of every vial count reads them.
#pragma once

#include <cstdint>
#include <vector>

#include "model/DenseTable.h"
#include "model/KernelTables.h"
#include "model/ModelParameters.h"
#include "model/TableShapes.h"
#include "policy/Expectations.h"
#include "policy/InductionKernels.h"
#include "policy/PolicyPass.h"

namespace vialpolicy {

// Continuation sums of one session, [d'][r] for d' = 0..D and r = 0..min(V-1, N-M).
// More doses left than later slots behave like r = N-M: the extra k-terms
// have weight zero and no later slot is left for the m-terms.
struct ContinuationCache {
    Table2<double> value;
    Table2<double> greedyValue;
    Table2<double> opened;
    Table2<double> greedyOpened;
    std::vector<double> doses;  // r as a double, r = 0..min(V-1, N-M), then a group of lanes
};

// The bytes of a worker's cache, and its creation (the tables zero-filled,
// doses set); throws std::bad_alloc when it cannot be had.
std::uint64_t continuationCacheBytes(const ModelParameters& params);
void allocateContinuationCache(ContinuationCache& cache, const ModelParameters& params);

// Each policy's values at a moment of the horizon, [OptimalAndGreedyPass::optimalPolicy]
// and [greedyPolicy].
using PolicyPair = PolicyExpectations[OptimalAndGreedyPass::policies];

// Forms the sums for d' = dLeft of the session whose kernels are given, from
// each policy's final slot values with dLeft vials (slots[policy][m],
// m = M+1..N) and the next session's opening with dLeft vials and nobody
// carried over.
void computeContinuations(std::int32_t dLeft, const ModelParameters& params, const SessionKernels& kernels,
                          const InductionKernels& rearranged,
                          const PolicyExpectations* const (&slots)[OptimalAndGreedyPass::policies],
                          const PolicyPair& nextOpening, ContinuationCache& cache);

// The four opening tables of (t, d) for j = 0..N-M, each a row along j that
// the stage writes whole, whatever it held before.
struct OpeningRow {
    double* value;
    double* greedyValue;
    double* opened;
    double* greedyOpened;
};

// Fills the opening of (t, d) for every carried count j = 0..min(carriedBound,
// N-M) from the cached continuations of the session (rows d' = 0..d final),
// and zeros for the counts beyond.
void evaluateOpeningFromContinuations(std::int32_t d, std::int32_t carriedBound, const ModelParameters& params,
                                      const SessionKernels& kernels, const InductionKernels& rearranged,
                                      const ContinuationCache& cache, const OpeningRow& row);

}  // namespace vialpolicy
