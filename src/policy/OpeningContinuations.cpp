/*
 * Instantiates the opening stage templates for the optimal and greedy policies together, working
 * on a cache of continuation sums. Byte count and creation go through one shape description, so
 * they cannot disagree. For a session, computeContinuations fills one row per count of vials left;
 * the opening of d vials then reads rows 0..d, so those must be formed from the same session's
 * final slot values first.
 */
#include "policy/OpeningContinuations.h"

#include <algorithm>

#include "policy/OpeningStage.h"
#include "policy/VectorClones.h"

namespace vialpolicy {

namespace {

constexpr int optimal = OptimalAndGreedyPass::optimalPolicy;
constexpr int greedy = OptimalAndGreedyPass::greedyPolicy;

// Columns of a cache row: r = 0..min(V-1, N-M), then one group of lanes, so
// that a group reads inside the row.
std::uint64_t cacheColumns(const ModelParameters& params) {
    // With V = 10 and N-M = 6 this is 6 + 1 columns plus one group. A group may start at the last
    // r and still loads a full set of lanes, which would run past the row without the extra
    // columns.
    return static_cast<std::uint64_t>(std::min<std::int64_t>(params.VSize - 1, params.Timeslot - params.hhat)) +
           1 + static_cast<std::uint64_t>(inductionLanes);
}

template <typename Shape>
void describeContinuationCache(const ModelParameters& params, Shape& shape) {
    const std::uint64_t leftover = cacheColumns(params);
    const std::uint64_t vials = static_cast<std::uint64_t>(params.IInv) + 1;
    shape(&ContinuationCache::value, vials, leftover);
    shape(&ContinuationCache::greedyValue, vials, leftover);
    shape(&ContinuationCache::opened, vials, leftover);
    shape(&ContinuationCache::greedyOpened, vials, leftover);
    shape(&ContinuationCache::doses, leftover);
}

}  // namespace

std::uint64_t continuationCacheBytes(const ModelParameters& params) {
    return describedBytes([&](auto& shape) { describeContinuationCache(params, shape); });
}

void allocateContinuationCache(ContinuationCache& cache, const ModelParameters& params) {
    createDescribed(cache, [&](auto& shape) { describeContinuationCache(params, shape); });
    // The extra lanes are filled too, since the last group loads them; sums formed there are
    // dropped before storing.
    for (std::size_t r = 0; r < cache.doses.size(); ++r) {
        cache.doses[r] = static_cast<double>(r);
    }
}

VIALPOLICY_VECTOR_CLONES
void computeContinuations(std::int32_t dLeft, const ModelParameters& params, const SessionKernels& kernels,
                          const InductionKernels& rearranged,
                          const PolicyExpectations* const (&slots)[OptimalAndGreedyPass::policies],
                          const PolicyPair& nextOpening, ContinuationCache& cache) {
    const std::size_t row = static_cast<std::size_t>(dLeft);
    PolicyContinuations policy[OptimalAndGreedyPass::policies];
    // Both policies write the same row number but in separate tables, so neither overwrites the
    // other's sums.
    policy[optimal] = {slots[optimal], nextOpening[optimal], cache.value.row(row), cache.opened.row(row)};
    policy[greedy] = {slots[greedy], nextOpening[greedy], cache.greedyValue.row(row), cache.greedyOpened.row(row)};
    formContinuations<OptimalAndGreedyPass>(params, kernels, rearranged, cache.doses.data(), policy);
}

VIALPOLICY_VECTOR_CLONES
void evaluateOpeningFromContinuations(std::int32_t d, std::int32_t carriedBound, const ModelParameters& params,
                                      const SessionKernels& kernels, const InductionKernels& rearranged,
                                      const ContinuationCache& cache, const OpeningRow& row) {
    // Whole tables are handed over, not one row, because each (a, b) picks its own d'. With V =
    // 10, d = 3 and a + b = 12, two vials are opened and row 1 is read at r = 8, or at
    // leftoverLast if that is smaller.
    PolicyOpening policy[OptimalAndGreedyPass::policies];
    policy[optimal] = {&cache.value, &cache.opened, row.value, row.opened};
    policy[greedy] = {&cache.greedyValue, &cache.greedyOpened, row.greedyValue, row.greedyOpened};
    evaluateOpeningStage<OptimalAndGreedyPass>(d, carriedBound, params, kernels, rearranged, policy);
}

}  // namespace vialpolicy
