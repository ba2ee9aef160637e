// The probability kernels: for one session's two slot probabilities, the
// distributions of arrivals over the session's slots that the two decision
// points of the induction read. They depend on a session only through p
// (later slots) and p1 (opening slots), never on vials or on a policy.
#pragma once

#include <cstdint>
#include <vector>

#include "model/ArrivalProfile.h"
#include "model/DenseTable.h"
#include "model/ModelParameters.h"
#include "model/TableShapes.h"

namespace vialpolicy {

// carryTail entries above this probability are tracked by the close option;
// the rest of the tail is lumped into the last tracked count.
inline constexpr double carryTailThreshold = 0.01;

// The kernels of one session. Slots n, m run over 0..N+1; counts k, j, b over
// 0..N+1, except the two leftover tables whose count index stops at
// leftoverRows (= min(V, N+1)): rows beyond it could only describe more doses
// left over than the session has later slots, and are never filled or read.
struct SessionKernels {
    double slotProb = 0.0;         // p
    double openingSlotProb = 0.0;  // p1

    Table2<double> laterArrivalsPmf;     // [n][k]: k-1 of slots n+1..N filled
    Table2<double> vialExhaustProb;      // [n][m]: slot m holds the V-th filled slot after n
    Table2<double> leftoverExhaustProb;  // [k][m]: slot m holds the k-th filled later slot
    Table2<double> returnPmf;            // [j][b]: b of j turned-away patients come back
    std::vector<double> openingArrivalsPmf;   // [a]: a of the M opening slots filled
    std::vector<double> openingArrivalsTail;  // [a]: at least a of them filled
    Table2<double> carryPmf;   // [n][k]: k patients turned away when closing at n (lumped)
    Table2<double> carryTail;  // [n][k]: at least k-1 of slots n+1..N filled
    std::vector<std::int32_t> carryCutoff;    // [n]: largest turned-away count tracked
    std::vector<double> leftoverArrivalsPmf;  // [k]: k of the later slots filled
    std::int32_t leftoverRows = 0;

    // Entry k of leftoverArrivalsPmf, zero where the table has no row.
    double leftoverArrivals(std::int64_t k) const {
        return k <= leftoverRows ? leftoverArrivalsPmf[static_cast<std::size_t>(k)] : 0.0;
    }
};

// The kernels of the whole horizon. Sessions that share their pair of slot
// probabilities may share one set of kernels; kernelOfSession[t] names the
// set that session t reads.
struct KernelTables {
    std::vector<SessionKernels> kernelSets;
    std::vector<std::int32_t> kernelOfSession;  // t = 0..T (entry 0 unused)
    // carryCutoff[M] of every session, t = 0..T+1: how many turned-away
    // patients session t can pass on to the opening of session t-1. Entry T+1
    // stands before the horizon: 0, nobody is carried into it.
    std::vector<std::int32_t> openingCarryCutoff;

    const SessionKernels& of(std::int32_t t) const {
        return kernelSets[static_cast<std::size_t>(kernelOfSession[static_cast<std::size_t>(t)])];
    }
};

enum class KernelSharing {
    perSession,      // one set for every session, each computed on its own
    byProbabilities  // one set per distinct pair (p, p1), shared by the sessions that have it
};

// The distinct pairs of slot probabilities of the sessions, bit for bit, in
// the order the shared kernel sets take them (that of the first session,
// t = 1 up, that has each), formed from the parameters alone as the arrival
// profile forms them; with setOfSession, also the set of every session t
// (entry 0 unused).
std::vector<SlotProbabilities> sessionKernelProbabilities(const ModelParameters& params,
                                                         std::vector<std::size_t>* setOfSession);

// Number of kernel sets the horizon needs under the given sharing, from the
// parameters alone: the slot probabilities of every session are formed as
// the arrival profile forms them, without the profile.
std::int32_t countKernelSets(const ModelParameters& params, KernelSharing sharing);

// The bytes of every kernel set and of the session map, saturating.
std::uint64_t sessionKernelsBytes(const ModelParameters& params);
std::uint64_t kernelTablesBytes(const ModelParameters& params, KernelSharing sharing);

// Creates, zero-filled, one kernel set, or every kernel set and the session
// map, the sets taking their probabilities from the computed profile.
// Throws std::bad_alloc when memory cannot be had.
void allocateSessionKernels(SessionKernels& kernels, const ModelParameters& params);
void allocateKernelTables(KernelTables& kernels, const ArrivalProfile& profile, const ModelParameters& params,
                          KernelSharing sharing);

// Fills every kernel set from its slot probabilities, in increasing t.
void computeKernelTables(KernelTables& kernels, const ModelParameters& params);

// The per-session algorithm on its own: fills one zero-filled set.
void computeSessionKernels(SessionKernels& kernels, const ModelParameters& params);

}  // namespace vialpolicy
