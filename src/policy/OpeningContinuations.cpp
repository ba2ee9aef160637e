#include "policy/OpeningContinuations.h"

#include <algorithm>
#include <cmath>

#include "policy/LaneGroup.h"
#include "policy/OpeningServed.h"
#include "policy/VectorClones.h"

namespace vialpolicy {

namespace {

// Leftover dose counts are taken in groups whose sums stay in registers
// (zero weights pad a group: see BackwardInduction.h).
constexpr std::int64_t lanes = inductionLanes;

// Columns of a cache row: r = 0..min(V-1, N-M), then one group of lanes, so
// that a group reads inside the row.
std::uint64_t cacheColumns(const ModelParameters& params) {
    return static_cast<std::uint64_t>(std::min<std::int64_t>(params.VSize - 1, params.Timeslot - params.hhat)) +
           1 + static_cast<std::uint64_t>(lanes);
}

// Adds the m-terms of the counts r = first..first+8*groups-1 (those up to R
// are kept) onto their k-parts. Each group reads the m range of the first
// one: a later group's weights below its own range are exactly 0 (the
// rearranged table holds zeros there), so those terms add +0.0.
template <int groups>
[[gnu::always_inline]] inline void addExhaustTerms(std::int64_t first, std::int64_t R, std::int64_t M, std::int64_t N,
                                                   const InductionKernels& rearranged, const Expectations* slots,
                                                   const double* doses, double* value, double* greedyValue,
                                                   double* opened, double* greedyOpened) {
    LaneExpectations sums[groups];
    LaneGroup dosesLeft[groups];
    for (int g = 0; g < groups; ++g) {
        const std::int64_t at = first + g * lanes;
        // The k-part formed above is where each count's sum starts.
        sums[g] = loadLanes(value + at, greedyValue + at, opened + at, greedyOpened + at);
        dosesLeft[g] = loadLanes(doses + at);
    }
    for (std::int64_t m = M + first + 1; m <= N; ++m) {
        const double* weights = rearranged.leftoverExhaustByM.row(static_cast<std::size_t>(m)) + first;
        for (int g = 0; g < groups; ++g) {
            accumulateAddingDoses(sums[g], dosesLeft[g], slots[m], loadLanes(weights + g * lanes));
        }
    }
    for (int g = 0; g < groups; ++g) {
        const std::int64_t at = first + g * lanes;
        double stored[4][lanes];
        storeLanes(sums[g].value, stored[0]);
        storeLanes(sums[g].greedyValue, stored[1]);
        storeLanes(sums[g].opened, stored[2]);
        storeLanes(sums[g].greedyOpened, stored[3]);
        const std::int64_t count = std::min(lanes, R - at + 1);
        for (std::int64_t i = 0; i < count; ++i) {
            value[at + i] = stored[0][i];
            greedyValue[at + i] = stored[1][i];
            opened[at + i] = stored[2][i];
            greedyOpened[at + i] = stored[3][i];
        }
    }
}

}  // namespace

void sizeContinuationCache(ContinuationCache& cache, const ModelParameters& params, TableSizing& sizing) {
    const std::uint64_t leftover = cacheColumns(params);
    const std::uint64_t vials = static_cast<std::uint64_t>(params.IInv) + 1;
    sizeTable(cache.value, vials, leftover, sizing);
    sizeTable(cache.greedyValue, vials, leftover, sizing);
    sizeTable(cache.opened, vials, leftover, sizing);
    sizeTable(cache.greedyOpened, vials, leftover, sizing);
    sizeVector(cache.doses, leftover, sizing);
    if (sizing.create) {
        for (std::size_t r = 0; r < cache.doses.size(); ++r) {
            cache.doses[r] = static_cast<double>(r);
        }
    }
}

VIALPOLICY_VECTOR_CLONES
void computeContinuations(std::int32_t dLeft, const ModelParameters& params, const SessionKernels& kernels,
                          const InductionKernels& rearranged, const Expectations* slots,
                          const Expectations& nextOpening, ContinuationCache& cache) {
    const std::int64_t N = params.Timeslot;
    const std::int64_t M = params.hhat;
    const std::int64_t R = rearranged.leftoverLast;

    double* value = cache.value.row(static_cast<std::size_t>(dLeft));
    double* greedyValue = cache.greedyValue.row(static_cast<std::size_t>(dLeft));
    double* opened = cache.opened.row(static_cast<std::size_t>(dLeft));
    double* greedyOpened = cache.greedyOpened.row(static_cast<std::size_t>(dLeft));
    const double* doses = cache.doses.data();

    // k-terms: k later patients, all served from the leftover doses. The sum
    // for r stops at k = r, so the running sum after term k is the k-part of r = k.
    Expectations sum;
    for (std::int64_t k = 0; k <= R; ++k) {
        accumulate(sum, addingDoses(static_cast<double>(k), nextOpening),
                   kernels.leftoverArrivalsPmf[static_cast<std::size_t>(k)]);
        value[k] = sum.value;
        greedyValue[k] = sum.greedyValue;
        opened[k] = sum.opened;
        greedyOpened[k] = sum.greedyOpened;
    }

    // m-terms: the (r+1)-th later patient at slot m meets the slot decision
    // with dLeft vials. They follow the k-terms of each r, in ascending m; a
    // group of counts r keeps its sums in registers while m runs, two groups
    // side by side while a second one has counts.
    std::int64_t first = 0;
    for (; first + lanes <= R; first += 2 * lanes) {
        addExhaustTerms<2>(first, R, M, N, rearranged, slots, doses, value, greedyValue, opened, greedyOpened);
    }
    if (first <= R) {
        addExhaustTerms<1>(first, R, M, N, rearranged, slots, doses, value, greedyValue, opened, greedyOpened);
    }
}

VIALPOLICY_VECTOR_CLONES
void evaluateOpeningFromContinuations(std::int32_t d, std::int32_t carriedBound, const ModelParameters& params,
                                      const SessionKernels& kernels, const InductionKernels& rearranged,
                                      const ContinuationCache& cache, const OpeningRow& row) {
    const std::int64_t V = params.VSize;
    const std::int64_t N = params.Timeslot;
    const std::int64_t M = params.hhat;
    const std::int64_t dosesInStock = V * d;
    const std::int64_t J = std::min<std::int64_t>(carriedBound, N - M);
    const std::int64_t A = std::min(M, dosesInStock);

    double* __restrict value = row.value;
    double* __restrict greedyValue = row.greedyValue;
    double* __restrict opened = row.opened;
    double* __restrict greedyOpened = row.greedyOpened;

    // Each entry j receives its terms in the order (a, b) = (0, 0), ..., (0, j),
    // (1, 0), ...: a outermost, then b, and the carried counts j >= b side by
    // side, since the term of (a, b) differs between them only by the return weight.
    // When nobody carried over can come back, only b = 0 adds anything. The
    // term (0, 0) is first for every entry, and always added: a = 0 is a
    // count of opening arrivals for every stock, and a count of nobody
    // returning has weight (1-q)^0 = 1 for j = 0.
    const std::int64_t bLast = rearranged.onlyNoneReturn ? 0 : J;
    for (std::int64_t a = 0; a <= A; ++a) {
        const double w = openingWeight(kernels, a, dosesInStock, M);
        for (std::int64_t b = 0; b <= bLast; ++b) {
            if (rearranged.returnUsed[static_cast<std::size_t>(b)] == 0) {
                continue;  // every return weight of b is exactly 0: the terms add +0.0
            }
            // x doses from o vials, r left in the last, d' vials still unopened.
            const OpeningServed served = servedAtOpening(a, b, d, V, rearranged.leftoverLast);
            const std::int64_t x = served.doses;
            const std::int64_t o = served.vials;
            const std::size_t dLeft = served.vialsLeft;
            const std::size_t r = served.leftover;
            const Expectations continuation{cache.value.at(dLeft, r), cache.greedyValue.at(dLeft, r),
                                            cache.opened.at(dLeft, r), cache.greedyOpened.at(dLeft, r)};
            const Expectations term = adding(static_cast<double>(x), static_cast<double>(o), continuation);
            const double termValue = term.value * w;
            const double termGreedyValue = term.greedyValue * w;
            const double termOpened = term.opened * w;
            const double termGreedyOpened = term.greedyOpened * w;
            const double* __restrict back = rearranged.returnByB.row(static_cast<std::size_t>(b));
            const auto addTo = [&](std::int64_t j) {
                if (a == 0 && b == 0) {
                    // Every entry starts from +0.0 and its first term is
                    // +0.0 or positive: 0.0 + term is the term itself.
                    value[j] = termValue * back[j];
                    greedyValue[j] = termGreedyValue * back[j];
                    opened[j] = termOpened * back[j];
                    greedyOpened[j] = termGreedyOpened * back[j];
                } else {
                    value[j] = termValue * back[j] + value[j];
                    greedyValue[j] = termGreedyValue * back[j] + greedyValue[j];
                    opened[j] = termOpened * back[j] + opened[j];
                    greedyOpened[j] = termGreedyOpened * back[j] + greedyOpened[j];
                }
            };
            if (rearranged.onlyNoneReturn) {
                // b = 0 only; entries with the weight of an earlier one are copied below.
                for (const std::int64_t j : rearranged.distinctCarried) {
                    if (j > J) {
                        break;
                    }
                    addTo(j);
                }
                continue;
            }
            for (std::int64_t j = b; j <= J; ++j) {
                addTo(j);
            }
        }
    }
    // Counts beyond the bound are not tracked: their entries are zero.
    std::fill(value + J + 1, value + (N - M) + 1, 0.0);
    std::fill(greedyValue + J + 1, greedyValue + (N - M) + 1, 0.0);
    std::fill(opened + J + 1, opened + (N - M) + 1, 0.0);
    std::fill(greedyOpened + J + 1, greedyOpened + (N - M) + 1, 0.0);
    if (rearranged.onlyNoneReturn) {
        for (std::int64_t j = 0; j <= J; ++j) {
            const std::size_t like = static_cast<std::size_t>(rearranged.likeCarried[static_cast<std::size_t>(j)]);
            value[j] = value[like];
            greedyValue[j] = greedyValue[like];
            opened[j] = opened[like];
            greedyOpened[j] = greedyOpened[like];
        }
    }
}

}  // namespace vialpolicy
