/*
 * Copies one session's probabilities into tables turned round so that the slot n, the leftover r
 * or the carried count j is the last index and neighbouring entries lie side by side. The same
 * extents size the tables in prepareSweepKernels and the byte count in sweepKernelBytes, so a
 * change to one must be made in the other. Entries the loops leave out stay at the zero of a new
 * table.
 */
#include "policy/SweepKernels.h"

#include <algorithm>

#include "model/SaturatingSize.h"

namespace vialpolicy {

namespace {

struct Extents {
    std::uint64_t slots;     // n = 0..N+1
    std::uint64_t later;     // k = 0..min(V, N)
    std::uint64_t carried;   // j = 0..N-M
    std::uint64_t leftover;  // r = 0..min(V-1, N-M)
};

// With V = 10, N = 20 and M = 5 this gives 22 slots, 11 later counts, 16 carried counts and 10
// leftover counts.
Extents extentsOf(const ModelParameters& params) {
    const std::int64_t V = params.VSize;
    const std::int64_t N = params.Timeslot;
    const std::int64_t M = params.hhat;
    return {static_cast<std::uint64_t>(N + 2), static_cast<std::uint64_t>(std::min(V, N) + 1),
            static_cast<std::uint64_t>(N - M + 1), static_cast<std::uint64_t>(std::min(V - 1, N - M) + 1)};
}

// Columns of a rearranged table: the last index, then one group of zeros.
std::uint64_t padded(std::uint64_t columns) { return columns + static_cast<std::uint64_t>(sweepLanes); }

}  // namespace

std::uint64_t sweepKernelBytes(const ModelParameters& params) {
    const Extents e = extentsOf(params);
    std::uint64_t doubles = saturatingMultiply(e.slots, padded(e.slots));
    doubles = saturatingAdd(doubles, saturatingMultiply(e.later, padded(e.slots)));
    doubles = saturatingAdd(doubles, saturatingMultiply(e.carried, padded(e.slots)));
    doubles = saturatingAdd(doubles, saturatingMultiply(e.slots, padded(e.leftover)));
    doubles = saturatingAdd(doubles, saturatingMultiply(e.carried, e.carried));
    // Stands for closeLastSlot and returnUsed, which have one entry each per carried count.
    doubles = saturatingAdd(doubles, saturatingMultiply(e.carried, 2));
    return saturatingMultiply(doubles, sizeof(double));
}

void prepareSweepKernels(SweepKernels& sweep, const SessionKernels& kernels, const ModelParameters& params) {
    const std::int64_t V = params.VSize;
    const std::int64_t N = params.Timeslot;
    const std::int64_t M = params.hhat;
    const Extents e = extentsOf(params);

    allocateTable(sweep.vialExhaustByM, e.slots, padded(e.slots));
    // A vial opened at n runs dry at n + V at the earliest, so starts past N - V have no entry;
    // with V = 10, N = 20 and M = 5, n runs from 6 to 10.
    for (std::int64_t n = M + 1; n <= N - V; ++n) {
        for (std::int64_t m = n + V; m <= N; ++m) {
            sweep.vialExhaustByM.at(m, n) = kernels.vialExhaustProb.at(n, m);
        }
    }

    allocateTable(sweep.laterArrivalsByK, e.later, padded(e.slots));
    for (std::int64_t n = M + 1; n <= N; ++n) {
        for (std::int64_t k = 1; k <= std::min(V, N - n + 1); ++k) {
            sweep.laterArrivalsByK.at(k, n) = kernels.laterArrivalsPmf.at(n, k);
        }
    }

    allocateTable(sweep.closeWeightByJ, e.carried, padded(e.slots));
    // Starting at M leaves an untracked j with an empty range, as the later slots begin at M + 1.
    sweep.closeLastSlot.assign(e.carried, M);
    sweep.closeLastCount = 0;
    for (std::int64_t n = M + 1; n <= N; ++n) {
        const std::int64_t tracked = std::min<std::int64_t>(kernels.carryCutoff[n], N - M);
        for (std::int64_t j = 1; j <= tracked; ++j) {
            sweep.closeWeightByJ.at(j, n) = kernels.carryPmf.at(n, j);
            // Slots ascend, so the last write keeps the highest n that tracks j.
            sweep.closeLastSlot[j] = n;
        }
        sweep.closeLastCount = std::max(sweep.closeLastCount, tracked);
    }

    sweep.leftoverLast = std::min(V - 1, N - M);
    allocateTable(sweep.leftoverExhaustByM, e.slots, padded(e.leftover));
    for (std::int64_t r = 0; r <= sweep.leftoverLast; ++r) {
        for (std::int64_t m = M + r + 1; m <= N; ++m) {
            // The source is indexed by the patient who finds no dose, r + 1, the copy by the r
            // doses left.
            sweep.leftoverExhaustByM.at(m, r) = kernels.leftoverExhaustProb.at(r + 1, m);
        }
    }

    allocateTable(sweep.returnByB, e.carried, e.carried);
    sweep.returnUsed.assign(e.carried, 0);
    for (std::int64_t j = 0; j <= N - M; ++j) {
        for (std::int64_t b = 0; b <= j; ++b) {
            const double back = kernels.returnPmf.at(j, b);
            sweep.returnByB.at(b, j) = back;
            if (back != 0.0) {
                sweep.returnUsed[b] = 1;
            }
        }
    }
}

}  // namespace vialpolicy
