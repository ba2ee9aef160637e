#include "model/KernelTables.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <utility>

#include "model/IntegerPower.h"
#include "model/SaturatingSize.h"

namespace vialpolicy {

namespace {

// One binomial-type probability: the product of the two powers, then a
// running product over i = 1..K of (F(i) * v) / i, multiplication first,
// with F(i) = base + step * i.
//
// The entries of a kernel row are formed four at a time, one per lane of a
// vector: each lane performs its own entry's operations in its own order,
// IEEE-exactly as the scalar loop would (no operation is contracted). The
// lanes advance together for the steps they all take; each then finishes
// its own remaining steps alone. Independent running products side by side
// keep the divider busy instead of waiting on one chain.
struct BinomialEntry {
    double first = 0.0;   // the two powers
    double second = 0.0;
    std::int64_t K = 0;   // running-product steps
    std::int64_t base = 0;
};

constexpr int entryLanes = 4;
typedef double EntryValues __attribute__((vector_size(entryLanes * sizeof(double))));

// Forms the entries e = eFirst..eLast, describe(e) giving each one's powers,
// steps and F base, and hands each to store(e, value).
template <typename Describe, typename Store>
void formEntries(std::int64_t eFirst, std::int64_t eLast, std::int64_t step, Describe describe, Store store) {
    for (std::int64_t first = eFirst; first <= eLast; first += entryLanes) {
        const int count = static_cast<int>(std::min<std::int64_t>(entryLanes, eLast - first + 1));
        BinomialEntry entries[entryLanes];
        EntryValues firstPower{};
        EntryValues secondPower{};
        EntryValues base{};
        std::int64_t shared = INT64_MAX;  // steps every lane takes
        for (int lane = 0; lane < count; ++lane) {
            entries[lane] = describe(first + lane);
            firstPower[lane] = entries[lane].first;
            secondPower[lane] = entries[lane].second;
            // Counts are far below 2^53: as doubles they are exact, and so is base + step * i.
            base[lane] = static_cast<double>(entries[lane].base);
            shared = std::min(shared, entries[lane].K);
        }
        // i and F(i) = base + step * i advance as exact integers in every lane.
        EntryValues v = firstPower * secondPower;
        EntryValues index{};
        EntryValues factor = base;
        const EntryValues one = index + 1.0;
        const EntryValues stride = index + static_cast<double>(step);
        for (std::int64_t i = 1; i <= shared; ++i) {
            index = index + one;
            factor = factor + stride;
            v = (factor * v) / index;
        }
        for (int lane = 0; lane < count; ++lane) {
            const BinomialEntry& entry = entries[lane];
            double value = v[lane];
            for (std::int64_t i = shared + 1; i <= entry.K; ++i) {
                value = (static_cast<double>(entry.base + step * i) * value) / static_cast<double>(i);
            }
            store(first + lane, value);
        }
    }
}

double power(double x, std::int64_t k) { return integerPower(x, static_cast<std::int32_t>(k)); }

std::uint64_t bitsOf(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

struct BitPairHash {
    std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& key) const {
        return std::hash<std::uint64_t>{}(key.first * 0x9E3779B97F4A7C15ULL ^ key.second);
    }
};

std::int32_t leftoverRowsOf(const ModelParameters& params) {
    return static_cast<std::int32_t>(std::min<std::int64_t>(params.VSize, std::int64_t{params.Timeslot} + 1));
}

// Slots n, m and counts k, j, b over 0..N+1; the leftover counts over
// 0..leftoverRows.
template <typename Shape>
void describeSessionKernels(const ModelParameters& params, Shape& shape) {
    const std::uint64_t slots = static_cast<std::uint64_t>(params.Timeslot) + 2;  // 0..N+1
    const std::uint64_t leftover = static_cast<std::uint64_t>(leftoverRowsOf(params)) + 1;
    shape(&SessionKernels::laterArrivalsPmf, slots, slots);
    shape(&SessionKernels::vialExhaustProb, slots, slots);
    shape(&SessionKernels::leftoverExhaustProb, leftover, slots);
    shape(&SessionKernels::returnPmf, slots, slots);
    shape(&SessionKernels::openingArrivalsPmf, slots);
    shape(&SessionKernels::openingArrivalsTail, slots);
    shape(&SessionKernels::carryPmf, slots, slots);
    shape(&SessionKernels::carryTail, slots, slots);
    shape(&SessionKernels::carryCutoff, slots);
    shape(&SessionKernels::leftoverArrivalsPmf, leftover);
}

// The session map, t = 0..T, and the opening carry cutoffs, t = 0..T+1.
template <typename Shape>
void describeSessionMap(const ModelParameters& params, Shape& shape) {
    const std::uint64_t sessions = static_cast<std::uint64_t>(params.Nses);
    shape(&KernelTables::kernelOfSession, sessions + 1);
    shape(&KernelTables::openingCarryCutoff, sessions + 2);
}

}  // namespace

namespace {

// Groups the sessions t = 1..T by the bit pattern of their pair of slot
// probabilities pairOf(t), so that two sessions share a group only when every
// kernel entry would come out the same. Groups are numbered in order of first
// appearance; assign(t, group) is told each session's group, and the first
// session of each group is returned.
template <typename PairOf, typename Assign>
std::vector<std::size_t> groupByProbabilityBits(std::size_t T, PairOf pairOf, Assign assign) {
    std::unordered_map<std::pair<std::uint64_t, std::uint64_t>, std::size_t, BitPairHash> known;
    std::vector<std::size_t> firstSession;
    for (std::size_t t = 1; t <= T; ++t) {
        const auto [later, opening] = pairOf(t);
        const auto [where, added] = known.emplace(std::make_pair(bitsOf(later), bitsOf(opening)), firstSession.size());
        if (added) {
            firstSession.push_back(t);
        }
        assign(t, where->second);
    }
    return firstSession;
}

// Which kernel set each session t = 1..T reads, into setOfSession (t = 0..T,
// entry 0 unused), and per set the session whose probabilities it takes.
std::vector<std::size_t> assignKernelSets(const ArrivalProfile& profile, const ModelParameters& params,
                                          KernelSharing sharing, std::vector<std::int32_t>& setOfSession) {
    const std::size_t T = static_cast<std::size_t>(std::max<std::int32_t>(params.Nses, 0));
    const auto assign = [&setOfSession](std::size_t t, std::size_t set) {
        setOfSession[t] = static_cast<std::int32_t>(set);
    };
    if (sharing == KernelSharing::perSession) {
        std::vector<std::size_t> firstSession;
        for (std::size_t t = 1; t <= T; ++t) {
            assign(t, firstSession.size());
            firstSession.push_back(t);
        }
        return firstSession;
    }
    return groupByProbabilityBits(
        T, [&profile](std::size_t t) { return std::make_pair(profile.slotProb[t], profile.openingSlotProb[t]); },
        assign);
}

}  // namespace

std::vector<SlotProbabilities> sessionKernelProbabilities(const ModelParameters& params,
                                                         std::vector<std::size_t>* setOfSession) {
    const std::size_t T = static_cast<std::size_t>(std::max<std::int32_t>(params.Nses, 0));
    std::vector<SlotProbabilities> distinct;
    if (setOfSession != nullptr) {
        setOfSession->assign(T + 1, 0);
    }
    if (T == 0) {
        return distinct;
    }
    if (params.sessionDemand.empty() && params.rateRatio == 1.0) {
        // The even spread: every session has the base rate.
        distinct.push_back(slotProbabilitiesOf(params.TDem / static_cast<double>(params.Nses), params));
        return distinct;
    }
    std::vector<SlotProbabilities> ofSession(T + 1);
    visitSessionRates(params, [&](std::int32_t t, double rate) {
        ofSession[static_cast<std::size_t>(t)] = slotProbabilitiesOf(rate, params);
        return true;
    });
    const std::vector<std::size_t> firstSession = groupByProbabilityBits(
        T, [&ofSession](std::size_t t) { return std::make_pair(ofSession[t].later, ofSession[t].opening); },
        [setOfSession](std::size_t t, std::size_t set) {
            if (setOfSession != nullptr) {
                (*setOfSession)[t] = set;
            }
        });
    for (std::size_t t : firstSession) {
        distinct.push_back(ofSession[t]);
    }
    return distinct;
}

std::int32_t countKernelSets(const ModelParameters& params, KernelSharing sharing) {
    if (sharing == KernelSharing::perSession) {
        return std::max<std::int32_t>(params.Nses, 0);
    }
    return static_cast<std::int32_t>(sessionKernelProbabilities(params, nullptr).size());
}

std::uint64_t sessionKernelsBytes(const ModelParameters& params) {
    return describedBytes([&](auto& shape) { describeSessionKernels(params, shape); });
}

std::uint64_t kernelTablesBytes(const ModelParameters& params, KernelSharing sharing) {
    const std::uint64_t map = describedBytes([&](auto& shape) { describeSessionMap(params, shape); });
    const std::uint64_t sets = static_cast<std::uint64_t>(countKernelSets(params, sharing));
    return saturatingAdd(map, saturatingMultiply(sets, sessionKernelsBytes(params)));
}

void allocateSessionKernels(SessionKernels& kernels, const ModelParameters& params) {
    kernels.leftoverRows = leftoverRowsOf(params);
    createDescribed(kernels, [&](auto& shape) { describeSessionKernels(params, shape); });
}

void allocateKernelTables(KernelTables& kernels, const ArrivalProfile& profile, const ModelParameters& params,
                          KernelSharing sharing) {
    createDescribed(kernels, [&](auto& shape) { describeSessionMap(params, shape); });
    const std::vector<std::size_t> firstSession = assignKernelSets(profile, params, sharing, kernels.kernelOfSession);
    kernels.kernelSets.clear();
    kernels.kernelSets.resize(firstSession.size());
    for (std::size_t s = 0; s < firstSession.size(); ++s) {
        SessionKernels& set = kernels.kernelSets[s];
        set.slotProb = profile.slotProb[firstSession[s]];
        set.openingSlotProb = profile.openingSlotProb[firstSession[s]];
        allocateSessionKernels(set, params);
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
        formEntries(
            1, N - n + 1, +1,
            [&](std::int64_t k) {
                const std::int64_t K = (N - n) - (k - 1);
                return BinomialEntry{power(p, k - 1), power(notP, K), K, k - 1};  // F(i) = k + i - 1
            },
            [&](std::int64_t k, double entry) { kt.laterArrivalsPmf.at(n, k) = entry; });
    }

    // The vial opened at n runs dry at slot m: m holds the V-th filled slot after n.
    for (std::int64_t n = M + 1; n <= N - V; ++n) {
        formEntries(
            n + V, N, +1,
            [&](std::int64_t m) {
                const std::int64_t K = m - n - V;
                return BinomialEntry{power(p, V), power(notP, K), K, V - 1};  // F(i) = V + i - 1
            },
            [&](std::int64_t m, double entry) { kt.vialExhaustProb.at(n, m) = entry; });
    }

    // The k-th later arrival falls at slot m. Beyond k = N-M no slot is left for it.
    for (std::int64_t k = 1; k <= std::min(V, N - M); ++k) {
        formEntries(
            M + k, N, +1,
            [&](std::int64_t m) {
                const std::int64_t K = m - M - k;
                return BinomialEntry{power(p, k), power(notP, K), K, k - 1};  // F(i) = k + i - 1
            },
            [&](std::int64_t m, double entry) { kt.leftoverExhaustProb.at(k, m) = entry; });
    }

    // b of j turned-away patients come back, each with probability q.
    for (std::int64_t j = 0; j <= N - M; ++j) {
        formEntries(
            0, j, -1,
            [&](std::int64_t b) {
                const std::int64_t K = j - b;
                return BinomialEntry{power(q, b), power(notQ, K), K, j + 1};  // F(i) = j - i + 1
            },
            [&](std::int64_t b, double entry) { kt.returnPmf.at(j, b) = entry; });
    }

    // a of the M opening slots are filled; the tail sums run in increasing a.
    formEntries(
        0, M, -1,
        [&](std::int64_t a) {
            const std::int64_t K = M - a;
            return BinomialEntry{power(p1, a), power(notP1, K), K, M + 1};  // F(i) = M - i + 1
        },
        [&](std::int64_t a, double entry) { kt.openingArrivalsPmf[a] = entry; });
    for (std::int64_t a = 0; a <= M; ++a) {
        for (std::int64_t c = 0; c <= a; ++c) {
            kt.openingArrivalsTail[c] = kt.openingArrivalsTail[c] + kt.openingArrivalsPmf[a];
        }
    }

    // Closing at slot n turns away the patient at n and k-1 later arrivals;
    // the tail sums run in increasing k.
    for (std::int64_t n = M; n <= N; ++n) {
        formEntries(
            1, N - n + 1, -1,
            [&](std::int64_t k) {
                const std::int64_t K = N - n - k + 1;
                return BinomialEntry{power(p, k - 1), power(notP, K), K, N - n + 1};  // F(i) = N - n - i + 1
            },
            [&](std::int64_t k, double entry) { kt.carryPmf.at(n, k) = entry; });
        for (std::int64_t k = 1; k <= N - n + 1; ++k) {
            for (std::int64_t c = 1; c <= k; ++c) {
                kt.carryTail.at(n, c) = kt.carryTail.at(n, c) + kt.carryPmf.at(n, k);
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
    formEntries(
        0, std::min(V - 1, N - M), -1,
        [&](std::int64_t k) {
            const std::int64_t K = N - M - k;
            return BinomialEntry{power(p, k), power(notP, K), K, N - M + 1};  // F(i) = N - M - i + 1
        },
        [&](std::int64_t k, double entry) { kt.leftoverArrivalsPmf[k] = entry; });
}

}  // namespace vialpolicy
