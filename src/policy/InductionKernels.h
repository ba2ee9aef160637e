// The kernels of one session rearranged for the program's own induction,
// which evaluates all slots of a (session, vials) step at once: each table is
// laid out with the slot n (or the leftover doses r) along memory, so that the
// sums of different slots advance side by side.
#pragma once

#include <cstdint>
#include <vector>

#include "model/DenseTable.h"
#include "model/KernelTables.h"
#include "model/ModelParameters.h"
#include "model/TableShapes.h"

namespace vialpolicy {

// The induction adds the terms of this many neighbouring slots (or leftover
// counts) at once; the rearranged tables carry as many zero columns past
// their last index so that a group never reads beyond them.
inline constexpr std::int64_t inductionLanes = 8;

struct InductionKernels {
    Table2<double> vialExhaustByM;      // [m][n] = vialExhaustProb[n][m]
    Table2<double> laterArrivalsByK;    // [k][n] = laterArrivalsPmf[n][k], k = 0..min(V, N)
    // [j][n] = carryPmf[n][j] where j is a count the close option at n
    // tracks (j <= min(carryCutoff[n], N-M)), 0 elsewhere.
    Table2<double> closeWeightByJ;
    std::vector<std::int64_t> closeLastSlot;  // [j]: the last slot whose close option tracks j
    std::int64_t closeLastCount = 0;          // the largest j any slot tracks
    // [m][r] = leftoverExhaustProb[r+1][m], r = 0..leftoverLast.
    Table2<double> leftoverExhaustByM;
    std::int64_t leftoverLast = 0;           // OpeningStates::leftoverLast: the doses left the sums tell apart
    Table2<double> returnByB;                // [b][j] = returnPmf[j][b], j, b = 0..N-M
    std::vector<unsigned char> returnUsed;   // [b]: some returnPmf[j][b] is not exactly zero
    // When nobody carried over can come back (every return weight of b >= 1
    // is exactly 0), an opening's entry for j receives its terms with the one
    // weight returnPmf[j][0]; entries whose weights have the same bits are
    // then the same value. likeCarried[j] is the smallest j' with j's
    // weight, and distinctCarried the j that are their own likeCarried.
    bool onlyNoneReturn = false;
    std::vector<std::int64_t> likeCarried;      // [j], j = 0..N-M
    std::vector<std::int64_t> distinctCarried;  // ascending
};

// The bytes of one rearranged set, and its creation, zero-filled; throws
// std::bad_alloc when it cannot be had.
std::uint64_t inductionKernelsBytes(const ModelParameters& params);
void allocateInductionKernels(InductionKernels& rearranged, const ModelParameters& params);

// Fills a created set from the computed kernels of its session.
void prepareInductionKernels(InductionKernels& rearranged, const SessionKernels& kernels,
                             const ModelParameters& params);

}  // namespace vialpolicy
