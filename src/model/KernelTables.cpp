#include "model/KernelTables.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "model/IntegerPower.h"
#include "model/SaturatingSize.h"

namespace vialpolicy {

namespace {

// One binomial-type probability: the product of the two powers, then a
// running product over i = 1..K of (F(i) * v) / i, multiplication first.
template <typename Factor>
double binomialTerm(double first, double second, std::int64_t K, Factor F) {
    double v = first * second;
    for (std::int64_t i = 1; i <= K; ++i) {
        v = (static_cast<double>(F(i)) * v) / static_cast<double>(i);
    }
    return v;
}

double power(double x, std::int64_t k) { return integerPower(x, static_cast<std::int32_t>(k)); }

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::int32_t leftoverRowsOf(const ModelParameters& params) {
    return static_cast<std::int32_t>(std::min<std::int64_t>(params.VSize, std::int64_t{params.Timeslot} + 1));
}

void sizeSessionKernels(SessionKernels& k, const ModelParameters& params, TableSizing& sizing) {
    const std::uint64_t slots = static_cast<std::uint64_t>(params.Timeslot) + 2;  // 0..N+1
    k.leftoverRows = leftoverRowsOf(params);
    const std::uint64_t leftover = static_cast<std::uint64_t>(k.leftoverRows) + 1;
    sizeTable(k.laterArrivalsPmf, slots, slots, sizing);
    sizeTable(k.vialExhaustProb, slots, slots, sizing);
    sizeTable(k.leftoverExhaustProb, leftover, slots, sizing);
    sizeTable(k.returnPmf, slots, slots, sizing);
    sizeVector(k.openingArrivalsPmf, slots, sizing);
    sizeVector(k.openingArrivalsTail, slots, sizing);
    sizeTable(k.carryPmf, slots, slots, sizing);
    sizeTable(k.carryTail, slots, slots, sizing);
    sizeVector(k.carryCutoff, slots, sizing);
    sizeVector(k.leftoverArrivalsPmf, leftover, sizing);
}

}  // namespace

namespace {

// Which kernel set each session t = 1..T reads, and how many sets there are.
// Shared sets are keyed by the bit pattern of the pair (p, p1), so two
// sessions share only when every kernel entry would come out the same.
struct KernelAssignment {
    std::vector<std::int32_t> setOfSession;  // t = 0..T (entry 0 unused)
    std::vector<std::size_t> firstSession;   // per set: the session whose probabilities it takes
};

KernelAssignment assignKernelSets(const ArrivalProfile& profile, const ModelParameters& params, KernelSharing sharing) {
    const std::int32_t T = params.Nses;
    KernelAssignment assignment;
    assignment.setOfSession.assign(static_cast<std::size_t>(T) + 1, 0);
    for (std::size_t t = 1; t <= static_cast<std::size_t>(T); ++t) {
        std::size_t set = assignment.firstSession.size();
        if (sharing == KernelSharing::byProbabilities) {
            for (std::size_t s = 0; s < assignment.firstSession.size(); ++s) {
                const std::size_t other = assignment.firstSession[s];
                if (sameBits(profile.slotProb[other], profile.slotProb[t]) &&
                    sameBits(profile.openingSlotProb[other], profile.openingSlotProb[t])) {
                    set = s;
                    break;
                }
            }
        }
        if (set == assignment.firstSession.size()) {
            assignment.firstSession.push_back(t);
        }
        assignment.setOfSession[t] = static_cast<std::int32_t>(set);
    }
    return assignment;
}

}  // namespace

std::int32_t countKernelSets(const ArrivalProfile& profile, const ModelParameters& params, KernelSharing sharing) {
    return static_cast<std::int32_t>(assignKernelSets(profile, params, sharing).firstSession.size());
}

void sizeKernelTables(KernelTables& kernels, const ArrivalProfile& profile, const ModelParameters& params,
                      KernelSharing sharing, TableSizing& sizing) {
    KernelAssignment assignment = assignKernelSets(profile, params, sharing);
    const std::uint64_t sessions = static_cast<std::uint64_t>(params.Nses);
    sizing.bytes = saturatingAdd(sizing.bytes, saturatingMultiply(sessions + 1, sizeof(std::int32_t)));
    sizeVector(kernels.openingCarryCutoff, sessions + 2, sizing);
    if (sizing.create) {
        kernels.kernelOfSession = std::move(assignment.setOfSession);
        kernels.kernelSets.clear();
        kernels.kernelSets.resize(assignment.firstSession.size());
    }
    for (std::size_t s = 0; s < assignment.firstSession.size(); ++s) {
        SessionKernels scratch;
        SessionKernels& set = sizing.create ? kernels.kernelSets[s] : scratch;
        set.slotProb = profile.slotProb[assignment.firstSession[s]];
        set.openingSlotProb = profile.openingSlotProb[assignment.firstSession[s]];
        sizeSessionKernels(set, params, sizing);
    }
}

void computeKernelTables(KernelTables& kernels, const ModelParameters& params) {
    for (SessionKernels& set : kernels.kernelSets) {
        computeSessionKernels(set, params);
    }
    const std::int32_t T = params.Nses;
    for (std::int32_t t = 1; t <= T; ++t) {
        kernels.openingCarryCutoff[static_cast<std::size_t>(t)] =
            kernels.of(t).carryCutoff[static_cast<std::size_t>(params.hhat)];
    }
    // Nobody is carried into the first session of the horizon.
    kernels.openingCarryCutoff[static_cast<std::size_t>(T) + 1] = 0;
}

void computeSessionKernels(SessionKernels& kt, const ModelParameters& params) {
    // Counts and slots as 64-bit integers, so that sums such as n + V cannot
    // overflow whatever the vial size.
    const std::int64_t N = params.Timeslot;
    const std::int64_t M = params.hhat;
    const std::int64_t V = params.VSize;
    const double p = kt.slotProb;
    const double p1 = kt.openingSlotProb;
    const double q = params.returnProbability;
    const double notP = 1.0 - p;
    const double notP1 = 1.0 - p1;
    const double notQ = 1.0 - q;

    // After a vial is opened at later slot n: k-1 of the N-n slots that follow are filled.
    for (std::int64_t n = M + 1; n <= N; ++n) {
        for (std::int64_t k = 1; k <= N - n + 1; ++k) {
            const std::int64_t K = (N - n) - (k - 1);
            kt.laterArrivalsPmf.at(n, k) =
                binomialTerm(power(p, k - 1), power(notP, K), K, [k](std::int64_t i) { return k + i - 1; });
        }
    }

    // The vial opened at n runs dry at slot m: m holds the V-th filled slot after n.
    for (std::int64_t n = M + 1; n <= N - V; ++n) {
        for (std::int64_t m = n + V; m <= N; ++m) {
            const std::int64_t K = m - n - V;
            kt.vialExhaustProb.at(n, m) =
                binomialTerm(power(p, V), power(notP, K), K, [V](std::int64_t i) { return V + i - 1; });
        }
    }

    // The k-th later arrival falls at slot m. Beyond k = N-M no slot is left for it.
    for (std::int64_t k = 1; k <= std::min(V, N - M); ++k) {
        for (std::int64_t m = M + k; m <= N; ++m) {
            const std::int64_t K = m - M - k;
            kt.leftoverExhaustProb.at(k, m) =
                binomialTerm(power(p, k), power(notP, K), K, [k](std::int64_t i) { return k + i - 1; });
        }
    }

    // b of j turned-away patients come back, each with probability q.
    for (std::int64_t j = 0; j <= N - M; ++j) {
        for (std::int64_t b = 0; b <= j; ++b) {
            const std::int64_t K = j - b;
            kt.returnPmf.at(j, b) =
                binomialTerm(power(q, b), power(notQ, K), K, [j](std::int64_t i) { return j - i + 1; });
        }
    }

    // a of the M opening slots are filled; the tail sums run in increasing a.
    for (std::int64_t a = 0; a <= M; ++a) {
        const std::int64_t K = M - a;
        const double entry = binomialTerm(power(p1, a), power(notP1, K), K, [M](std::int64_t i) { return M - i + 1; });
        kt.openingArrivalsPmf[a] = entry;
        for (std::int64_t c = 0; c <= a; ++c) {
            kt.openingArrivalsTail[c] = kt.openingArrivalsTail[c] + entry;
        }
    }

    // Closing at slot n turns away the patient at n and k-1 later arrivals.
    for (std::int64_t n = M; n <= N; ++n) {
        for (std::int64_t k = 1; k <= N - n + 1; ++k) {
            const std::int64_t K = N - n - k + 1;
            const double entry =
                binomialTerm(power(p, k - 1), power(notP, K), K, [N, n](std::int64_t i) { return N - n - i + 1; });
            kt.carryPmf.at(n, k) = entry;
            for (std::int64_t c = 1; c <= k; ++c) {
                kt.carryTail.at(n, c) = kt.carryTail.at(n, c) + entry;
            }
        }
    }

    // Track turned-away counts while the chance of at least that many is above the threshold.
    for (std::int64_t n = M; n <= N; ++n) {
        for (std::int64_t k = 1; k <= N - n + 1; ++k) {
            if (kt.carryTail.at(n, k) > carryTailThreshold) {
                kt.carryCutoff[n] = static_cast<std::int32_t>(k + 1);
            }
        }
    }

    // Lump the untracked tail into the last tracked count.
    for (std::int64_t n = M + 1; n <= N; ++n) {
        const std::int64_t c = kt.carryCutoff[n];
        kt.carryPmf.at(n, c) = kt.carryTail.at(n, c);
    }

    // k of the N-M later slots are filled, for the doses left after the opening.
    for (std::int64_t k = 0; k <= std::min(V - 1, N - M); ++k) {
        const std::int64_t K = N - M - k;
        kt.leftoverArrivalsPmf[k] =
            binomialTerm(power(p, k), power(notP, K), K, [N, M](std::int64_t i) { return N - M - i + 1; });
    }
}

}  // namespace vialpolicy
