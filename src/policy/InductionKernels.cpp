/*
 * Turns the kernel tables of one session on their side, so that the index the induction runs over
 * in groups lies along memory. One description of the table shapes serves both the byte count and
 * the creation, which keeps the two in step. Filling comes last and writes only the entries inside
 * each kernel's range, leaving the rest at the zeros of creation. It also derives summaries that
 * let the induction skip or share work: the last slot and largest count tracked on closing, and
 * which return weights are nonzero or equal.
 */
#include "policy/InductionKernels.h"

#include <algorithm>
#include <cstring>

#include "policy/OpeningStates.h"

namespace vialpolicy {

namespace {

// Entry counts, one more than the last index: with V = 10, N = 30, M = 5 there are 32 slots, 11
// later and 26 carried.
struct Extents {
    std::uint64_t slots;     // n = 0..N+1
    std::uint64_t later;     // k = 0..min(V, N)
    std::uint64_t carried;   // j = 0..N-M
    std::uint64_t leftover;  // r = 0..leftoverLast
};

Extents extentsOf(const ModelParameters& params) {
    const std::int64_t V = params.VSize;
    const std::int64_t N = params.Timeslot;
    const std::int64_t M = params.hhat;
    return {static_cast<std::uint64_t>(N + 2), static_cast<std::uint64_t>(std::min(V, N) + 1),
            static_cast<std::uint64_t>(N - M + 1),
            static_cast<std::uint64_t>(openingStatesOf(params).leftoverLast + 1)};
}

// Columns of a rearranged table: the last index, then one group of zeros.
std::uint64_t padded(std::uint64_t columns) { return columns + static_cast<std::uint64_t>(inductionLanes); }

template <typename Shape>
void describeInductionKernels(const ModelParameters& params, Shape& shape) {
    const Extents e = extentsOf(params);
    shape(&InductionKernels::vialExhaustByM, e.slots, padded(e.slots));
    shape(&InductionKernels::laterArrivalsByK, e.later, padded(e.slots));
    shape(&InductionKernels::closeWeightByJ, e.carried, padded(e.slots));
    shape(&InductionKernels::closeLastSlot, e.carried);
    shape(&InductionKernels::leftoverExhaustByM, e.slots, padded(e.leftover));
    shape(&InductionKernels::returnByB, e.carried, e.carried);
    shape(&InductionKernels::returnUsed, e.carried);
    shape(&InductionKernels::likeCarried, e.carried);
    shape(&InductionKernels::distinctCarried, e.carried);
}

}  // namespace

std::uint64_t inductionKernelsBytes(const ModelParameters& params) {
    return describedBytes([&](auto& shape) { describeInductionKernels(params, shape); });
}

void allocateInductionKernels(InductionKernels& rearranged, const ModelParameters& params) {
    createDescribed(rearranged, [&](auto& shape) { describeInductionKernels(params, shape); });
    rearranged.distinctCarried.clear();  // its room is kept: filled without allocating
}

// Expects a freshly created set: returnUsed is only ever raised to 1, distinctCarried is appended
// to, and skipped entries must already be zero.
void prepareInductionKernels(InductionKernels& rearranged, const SessionKernels& kernels,
                             const ModelParameters& params) {
    const std::int64_t V = params.VSize;
    const std::int64_t N = params.Timeslot;
    const std::int64_t M = params.hhat;

    // With V = 10, N = 30, M = 5, n runs from 6 to 20, and n = 20 fills only m = 30; when N - V <=
    // M nothing is filled.
    for (std::int64_t n = M + 1; n <= N - V; ++n) {
        for (std::int64_t m = n + V; m <= N; ++m) {
            rearranged.vialExhaustByM.at(m, n) = kernels.vialExhaustProb.at(n, m);
        }
    }

    for (std::int64_t n = M + 1; n <= N; ++n) {
        for (std::int64_t k = 1; k <= std::min(V, N - n + 1); ++k) {
            rearranged.laterArrivalsByK.at(k, n) = kernels.laterArrivalsPmf.at(n, k);
        }
    }

    // M stands for a count no slot tracks, since the slots below start at M+1.
    std::fill(rearranged.closeLastSlot.begin(), rearranged.closeLastSlot.end(), M);
    rearranged.closeLastCount = 0;
    for (std::int64_t n = M + 1; n <= N; ++n) {
        const std::int64_t tracked = std::min<std::int64_t>(kernels.carryCutoff[n], N - M);
        for (std::int64_t j = 1; j <= tracked; ++j) {
            rearranged.closeWeightByJ.at(j, n) = kernels.carryPmf.at(n, j);
            // Slots ascend, so the last write wins: cutoffs 3, 1, 2 at M+1, M+2, M+3 give M+3 for
            // j = 1 and 2, M+1 for j = 3, and a closeLastCount of 3.
            rearranged.closeLastSlot[j] = n;
        }
        rearranged.closeLastCount = std::max(rearranged.closeLastCount, tracked);
    }

    rearranged.leftoverLast = openingStatesOf(params).leftoverLast;
    for (std::int64_t r = 0; r <= std::min(rearranged.leftoverLast, N - M); ++r) {
        for (std::int64_t m = M + r + 1; m <= N; ++m) {
            rearranged.leftoverExhaustByM.at(m, r) = kernels.leftoverExhaustProb.at(r + 1, m);
        }
    }

    for (std::int64_t j = 0; j <= N - M; ++j) {
        for (std::int64_t b = 0; b <= j; ++b) {
            const double back = kernels.returnPmf.at(j, b);
            rearranged.returnByB.at(b, j) = back;
            if (back != 0.0) {
                rearranged.returnUsed[b] = 1;
            }
        }
    }
    // Entry b = 0 is left out; when N = M nothing else remains and the answer is true.
    rearranged.onlyNoneReturn = std::all_of(rearranged.returnUsed.begin() + 1, rearranged.returnUsed.end(),
                                            [](unsigned char used) { return used == 0; });
    if (rearranged.onlyNoneReturn) {
        // Few distinct weights, usually: a search among them is short.
        const double* back = rearranged.returnByB.row(0);
        for (std::int64_t j = 0; j <= N - M; ++j) {
            std::int64_t like = j;
            for (const std::int64_t other : rearranged.distinctCarried) {
                // Comparing bits rather than values keeps 0.0 and -0.0 apart, so a shared result
                // is identical to the last bit.
                if (std::memcmp(&back[other], &back[j], sizeof(double)) == 0) {
                    like = other;
                    break;
                }
            }
            rearranged.likeCarried[static_cast<std::size_t>(j)] = like;
            // Candidates are tried in ascending order, so the match is the smallest j: weights 1,
            // 0.5, 0.5, 1 give likeCarried 0, 1, 1, 0 and distinctCarried 0, 1.
            if (like == j) {
                rearranged.distinctCarried.push_back(j);
            }
        }
    }
}

}  // namespace vialpolicy
