// The opening stage of the program's own sweep. What follows an opening
// depends only on the vials left after it (d') and the doses left in the last
// opened vial (r), so the four continuation sums are formed once for every
// (d', r) of a session, each in the order the opening stage adds its terms,
// and every (j, a, b) of every vial count reads them.
#pragma once

#include <cstdint>

#include "model/DenseTable.h"
#include "model/KernelTables.h"
#include "model/ModelParameters.h"
#include "policy/PolicyTables.h"
#include "policy/SweepKernels.h"

namespace vialpolicy {

// Continuation sums of one session, [d'][r] for d' = 0..D and r = 0..min(V-1, N-M).
// More doses left than later slots behave like r = N-M: the extra k-terms
// have weight zero and no later slot is left for the m-terms.
struct ContinuationCache {
    Table2<double> value;
    Table2<double> greedyValue;
    Table2<double> opened;
    Table2<double> greedyOpened;
    std::vector<double> doses;  // r as a double, r = 0..min(V-1, N-M)
};

std::uint64_t continuationCacheBytes(const ModelParameters& params);

void allocateContinuationCache(ContinuationCache& cache, const ModelParameters& params);

// Forms the sums for d' = dLeft of session t; reads the slot tables of
// (t, dLeft), which must be final, and the opening tables of session t-1.
void computeContinuations(std::int32_t t, std::int32_t dLeft, const ModelParameters& params,
                          const SessionKernels& kernels, const SweepKernels& sweep, const PolicyTables& policy,
                          ContinuationCache& cache);

// Fills the opening tables at [t][d][j] from the cached continuations.
void evaluateOpeningFromContinuations(std::int32_t t, std::int32_t d, std::int32_t carriedBound,
                                      const ModelParameters& params, const SessionKernels& kernels,
                                      const SweepKernels& sweep, const ContinuationCache& cache,
                                      PolicyTables& policy);

}  // namespace vialpolicy
