#include "policy/OpeningContinuations.h"

#include <algorithm>
#include <cmath>

#include "model/SaturatingSize.h"
#include "policy/LaneGroup.h"
#include "policy/VectorClones.h"

namespace vialpolicy {

namespace {

// Leftover dose counts are taken in groups whose sums stay in registers; a
// count for which a slot is not part of its sum has weight exactly 0.0 there,
// so it receives +0.0 and keeps its value.
constexpr std::int64_t lanes = sweepLanes;

// Columns of a cache row: r = 0..min(V-1, N-M), then one group of lanes, so
// that a group reads inside the row.
std::size_t cacheColumns(const ModelParameters& params) {
    return static_cast<std::size_t>(std::min<std::int64_t>(params.VSize - 1, params.Timeslot - params.hhat)) + 1 +
           static_cast<std::size_t>(lanes);
}

}  // namespace

std::uint64_t continuationCacheBytes(const ModelParameters& params) {
    const std::uint64_t leftover = cacheColumns(params);
    const std::uint64_t vials = static_cast<std::uint64_t>(params.IInv) + 1;
    const std::uint64_t doubles = saturatingAdd(saturatingMultiply(saturatingMultiply(vials, leftover), 4), leftover);
    return saturatingMultiply(doubles, sizeof(double));
}

void allocateContinuationCache(ContinuationCache& cache, const ModelParameters& params) {
    const std::size_t leftover = cacheColumns(params);
    const std::size_t vials = static_cast<std::size_t>(params.IInv) + 1;
    allocateTable(cache.value, vials, leftover);
    allocateTable(cache.greedyValue, vials, leftover);
    allocateTable(cache.opened, vials, leftover);
    allocateTable(cache.greedyOpened, vials, leftover);
    cache.doses.resize(leftover);
    for (std::size_t r = 0; r < leftover; ++r) {
        cache.doses[r] = static_cast<double>(r);
    }
}

VIALPOLICY_VECTOR_CLONES
void computeContinuations(std::int32_t t, std::int32_t dLeft, const ModelParameters& params,
                          const SessionKernels& kernels, const SweepKernels& sweep, const PolicyTables& policy,
                          ContinuationCache& cache) {
    const std::int64_t N = params.Timeslot;
    const std::int64_t M = params.hhat;
    const std::int64_t R = sweep.leftoverLast;
    const PolicyTables& P = policy;

    double* value = cache.value.row(dLeft);
    double* greedyValue = cache.greedyValue.row(dLeft);
    double* opened = cache.opened.row(dLeft);
    double* greedyOpened = cache.greedyOpened.row(dLeft);
    const double* doses = cache.doses.data();

    // k-terms: k later patients, all served from the leftover doses. The sum
    // for r stops at k = r, so the running sum after term k is the k-part of r = k.
    const double nextValue = P.expectedVaccinations.at(t - 1, dLeft, 0);
    const double nextGreedyValue = P.greedyExpectedVaccinations.at(t - 1, dLeft, 0);
    const double nextOpened = P.expectedOpen.at(t - 1, dLeft, 0);
    const double nextGreedyOpened = P.greedyExpectedOpen.at(t - 1, dLeft, 0);
    double sumValue = 0.0;
    double sumGreedyValue = 0.0;
    double sumOpened = 0.0;
    double sumGreedyOpened = 0.0;
    for (std::int64_t k = 0; k <= R; ++k) {
        const double u = kernels.leftoverArrivalsPmf[static_cast<std::size_t>(k)];
        sumValue = sumValue + (static_cast<double>(k) + nextValue) * u;
        sumGreedyValue = sumGreedyValue + (static_cast<double>(k) + nextGreedyValue) * u;
        sumOpened = sumOpened + nextOpened * u;
        sumGreedyOpened = sumGreedyOpened + nextGreedyOpened * u;
        value[k] = sumValue;
        greedyValue[k] = sumGreedyValue;
        opened[k] = sumOpened;
        greedyOpened[k] = sumGreedyOpened;
    }

    // m-terms: the (r+1)-th later patient at slot m meets the slot decision
    // with dLeft vials. They follow the k-terms of each r, in ascending m; a
    // group of counts r keeps its sums in registers while m runs.
    const double* slotValue = P.slotValue.row(t, dLeft);
    const double* greedySlotValue = P.greedySlotValue.row(t, dLeft);
    const double* slotOpened = P.slotOpened.row(t, dLeft);
    const double* greedySlotOpened = P.greedySlotOpened.row(t, dLeft);
    for (std::int64_t first = 0; first <= R; first += lanes) {
        const std::int64_t count = std::min(lanes, R - first + 1);
        // The k-part formed above is where each count's sum starts.
        LaneGroup sumValue = loadLanes(value + first);
        LaneGroup sumGreedyValue = loadLanes(greedyValue + first);
        LaneGroup sumOpened = loadLanes(opened + first);
        LaneGroup sumGreedyOpened = loadLanes(greedyOpened + first);
        const LaneGroup dosesLeft = loadLanes(doses + first);
        for (std::int64_t m = M + first + 1; m <= N; ++m) {
            const LaneGroup u = loadLanes(sweep.leftoverExhaustByM.row(static_cast<std::size_t>(m)) + first);
            addTerm(sumValue, addToLanes(dosesLeft, slotValue[m]), u);
            addTerm(sumGreedyValue, addToLanes(dosesLeft, greedySlotValue[m]), u);
            addTerm(sumOpened, slotOpened[m], u);
            addTerm(sumGreedyOpened, greedySlotOpened[m], u);
        }
        double sums[4][lanes];
        storeLanes(sumValue, sums[0]);
        storeLanes(sumGreedyValue, sums[1]);
        storeLanes(sumOpened, sums[2]);
        storeLanes(sumGreedyOpened, sums[3]);
        for (std::int64_t i = 0; i < count; ++i) {
            value[first + i] = sums[0][i];
            greedyValue[first + i] = sums[1][i];
            opened[first + i] = sums[2][i];
            greedyOpened[first + i] = sums[3][i];
        }
    }
}

VIALPOLICY_VECTOR_CLONES
void evaluateOpeningFromContinuations(std::int32_t t, std::int32_t d, std::int32_t carriedBound,
                                      const ModelParameters& params, const SessionKernels& kernels,
                                      const SweepKernels& sweep, const ContinuationCache& cache,
                                      PolicyTables& policy) {
    const std::int64_t V = params.VSize;
    const std::int64_t N = params.Timeslot;
    const std::int64_t M = params.hhat;
    const std::int64_t dosesInStock = V * d;
    const std::int64_t J = std::min<std::int64_t>(carriedBound, N - M);
    const std::int64_t A = std::min(M, dosesInStock);

    double* __restrict value = policy.expectedVaccinations.row(t, d);
    double* __restrict greedyValue = policy.greedyExpectedVaccinations.row(t, d);
    double* __restrict opened = policy.expectedOpen.row(t, d);
    double* __restrict greedyOpened = policy.greedyExpectedOpen.row(t, d);

    // Each entry j receives its terms in the order (a, b) = (0, 0), ..., (0, j),
    // (1, 0), ...: a outermost, then b, and the carried counts j >= b side by
    // side, since the term of (a, b) differs between them only by the return weight.
    for (std::int64_t a = 0; a <= A; ++a) {
        const double w = (dosesInStock < M && a >= A) ? kernels.openingArrivalsTail[static_cast<std::size_t>(a)]
                                                      : kernels.openingArrivalsPmf[static_cast<std::size_t>(a)];
        for (std::int64_t b = 0; b <= J; ++b) {
            if (sweep.returnUsed[static_cast<std::size_t>(b)] == 0) {
                continue;  // every return weight of b is exactly 0: the terms add +0.0
            }
            const std::int64_t x = std::min(a + b, dosesInStock);
            const std::int64_t o = static_cast<std::int64_t>(std::ceil(static_cast<double>(x) / static_cast<double>(V)));
            const std::size_t dLeft = static_cast<std::size_t>(d - o);
            const std::size_t r = static_cast<std::size_t>(std::min(o * V - x, sweep.leftoverLast));
            const double own = static_cast<double>(x);
            const double vials = static_cast<double>(o);
            const double termValue = (own + cache.value.at(dLeft, r)) * w;
            const double termGreedyValue = (own + cache.greedyValue.at(dLeft, r)) * w;
            const double termOpened = (vials + cache.opened.at(dLeft, r)) * w;
            const double termGreedyOpened = (vials + cache.greedyOpened.at(dLeft, r)) * w;
            const double* __restrict back = sweep.returnByB.row(static_cast<std::size_t>(b));
            for (std::int64_t j = b; j <= J; ++j) {
                value[j] = termValue * back[j] + value[j];
                greedyValue[j] = termGreedyValue * back[j] + greedyValue[j];
                opened[j] = termOpened * back[j] + opened[j];
                greedyOpened[j] = termGreedyOpened * back[j] + greedyOpened[j];
            }
        }
    }
}

}  // namespace vialpolicy
