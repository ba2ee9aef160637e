// The opening stage, written once for every pass (PolicyPass.h). What
// follows an opening depends only on the vials left after it (d'), the doses
// left in the vial in use (r) and, where opened vials are kept, how many
// session ends that vial has passed (0 for one opened at this opening), so
// each policy's two continuation sums are formed once for every such triple
// of a session, each in the order the opening stage adds its terms, and every
// opening of every vial count and state reads them. The opening itself is
// the same for every policy; the policies differ only through the slot
// values their continuations read, and where they lead (the next session's
// openings the caller hands over, SessionBoundary.h). Why the sums formed
// here are the bytes of the term-by-term form: BackwardInduction.h.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "model/DenseTable.h"
#include "model/KernelTables.h"
#include "model/ModelParameters.h"
#include "policy/Expectations.h"
#include "policy/InductionKernels.h"
#include "policy/LaneGroup.h"
#include "policy/OpeningServed.h"
#include "policy/OpeningStates.h"
#include "policy/PolicyPass.h"

namespace vialpolicy {

// What one policy's continuation sums from d' = dLeft vials read and write,
// after an opening that leaves r doses in the vial in use.
struct PolicyContinuations {
    const PolicyExpectations* slots = nullptr;  // [m]: the final slot values of the session with dLeft vials
    // [i], i = 0..leftoverLast: the next session opens with dLeft vials after
    // this one ended with i doses in the vial in use (nobody carried over;
    // the i doses kept where the vial may still be kept). Where it is not,
    // every entry is the opening with nothing kept, and only [0] is read.
    const PolicyExpectations* nextOpening = nullptr;
    // [r], r = 0..leftoverLast, written; each row holds a group of lanes more.
    double* value = nullptr;
    double* opened = nullptr;
};

// What one policy's opening of step (t, d) reads and writes.
struct PolicyOpening {
    const Table2<double>* continuationValue = nullptr;   // [d' % continuationRows][r], rows d' = d-ceil(N/V)..d final
    const Table2<double>* continuationOpened = nullptr;
    std::size_t continuationRows = 1;
    double* value = nullptr;   // [j], j = 0..N-M: written whole
    double* opened = nullptr;
};

namespace openingstage {

inline constexpr std::int64_t lanes = inductionLanes;

// Adds the m-terms of the counts r = first..first+8*Groups-1 (those up to R
// are kept) onto their k-parts, for every policy. Each group reads the m
// range of the first one: a later group's weights below its own range are
// exactly 0 (the rearranged table holds zeros there), so those terms add +0.0.
template <class Pass, int Groups>
[[gnu::always_inline]] inline void addExhaustTerms(std::int64_t first, std::int64_t R, std::int64_t M, std::int64_t N,
                                                   const InductionKernels& rearranged, const double* doses,
                                                   PolicyContinuations* policy) {
    constexpr int P = Pass::policies;
    LaneGroup sumValue[Groups][P];
    LaneGroup sumOpened[Groups][P];
    LaneGroup dosesLeft[Groups];
    for (int g = 0; g < Groups; ++g) {
        const std::int64_t at = first + g * lanes;
        // The k-part formed before is where each count's sum starts.
        for (int p = 0; p < P; ++p) {
            sumValue[g][p] = loadLanes(policy[p].value + at);
            if constexpr (Pass::carriesOpened) {
                sumOpened[g][p] = loadLanes(policy[p].opened + at);
            }
        }
        dosesLeft[g] = loadLanes(doses + at);
    }
    for (std::int64_t m = M + first + 1; m <= N; ++m) {
        const double* weights = rearranged.leftoverExhaustByM.row(static_cast<std::size_t>(m)) + first;
        for (int g = 0; g < Groups; ++g) {
            const LaneGroup u = loadLanes(weights + g * lanes);
            for (int p = 0; p < P; ++p) {
                // (r + the slot's vaccinations) * u; the slot's vials * u.
                addTerm(sumValue[g][p], addToLanes(dosesLeft[g], policy[p].slots[m].value), u);
                if constexpr (Pass::carriesOpened) {
                    addTerm(sumOpened[g][p], policy[p].slots[m].opened, u);
                }
            }
        }
    }
    for (int g = 0; g < Groups; ++g) {
        const std::int64_t at = first + g * lanes;
        const std::int64_t count = std::min(lanes, R - at + 1);
        for (int p = 0; p < P; ++p) {
            storeCounted(sumValue[g][p], count, policy[p].value + at);
            if constexpr (Pass::carriesOpened) {
                storeCounted(sumOpened[g][p], count, policy[p].opened + at);
            }
        }
    }
}

}  // namespace openingstage

// Forms each policy's continuation sums for d' = dLeft of the session whose
// kernels are given. doses[r] is r as a double, r = 0..leftoverLast, then a
// group of lanes. keptAfter: whether the doses left at the session's end are
// kept, so that the next opening depends on them.
template <class Pass>
[[gnu::always_inline]] inline void formContinuations(const ModelParameters& params, const SessionKernels& kernels,
                                                     const InductionKernels& rearranged, const double* doses,
                                                     bool keptAfter, PolicyContinuations* policy) {
    constexpr std::int64_t lanes = openingstage::lanes;
    constexpr int Groups = Pass::groupsAtOnce;
    const std::int64_t N = params.Timeslot;
    const std::int64_t M = params.hhat;
    const std::int64_t R = rearranged.leftoverLast;

    // k-terms: k later patients, all served from the leftover doses, and the
    // session ends with r-k of them in the vial.
    for (int p = 0; p < Pass::policies; ++p) {
        const PolicyExpectations* next = policy[p].nextOpening;
        if (!keptAfter) {
            // The next opening is the same whatever is left, and the sum for
            // r stops at k = r: the running sum after term k is the k-part of r = k.
            PolicyExpectations sum;
            for (std::int64_t k = 0; k <= R; ++k) {
                accumulate(sum, addingDoses(static_cast<double>(k), next[0]),
                           kernels.leftoverArrivals(k));
                policy[p].value[k] = sum.value;
                if constexpr (Pass::carriesOpened) {
                    policy[p].opened[k] = sum.opened;
                }
            }
            continue;
        }
        // Each r has a sum of its own: its term k leads to the opening with r-k kept.
        for (std::int64_t r = 0; r <= R; ++r) {
            PolicyExpectations sum;
            for (std::int64_t k = 0; k <= r; ++k) {
                accumulate(sum, addingDoses(static_cast<double>(k), next[r - k]),
                           kernels.leftoverArrivals(k));
            }
            policy[p].value[r] = sum.value;
            if constexpr (Pass::carriesOpened) {
                policy[p].opened[r] = sum.opened;
            }
        }
    }

    // m-terms: the (r+1)-th later patient at slot m meets the slot decision
    // with dLeft vials. They follow the k-terms of each r, in ascending m; a
    // group of counts r keeps its sums in registers while m runs, several
    // groups side by side while the last of them has counts.
    std::int64_t first = 0;
    if constexpr (Groups > 1) {
        for (; first + (Groups - 1) * lanes <= R; first += Groups * lanes) {
            openingstage::addExhaustTerms<Pass, Groups>(first, R, M, N, rearranged, doses, policy);
        }
    }
    for (; first <= R; first += lanes) {
        openingstage::addExhaustTerms<Pass, 1>(first, R, M, N, rearranged, doses, policy);
    }
}

// The opening of step (t, d) for every carried count j = 0..min(carriedBound,
// N-M) and every policy, from the cached continuations of the session; zeros
// for the counts beyond. carriedBound is carryCutoff[M] of session t+1.
template <class Pass>
[[gnu::always_inline]] inline void evaluateOpeningStage(std::int32_t d, std::int32_t carriedBound,
                                                        const ModelParameters& params, const SessionKernels& kernels,
                                                        const InductionKernels& rearranged, PolicyOpening* policy) {
    constexpr int P = Pass::policies;
    const std::int64_t V = params.VSize;
    const std::int64_t N = params.Timeslot;
    const std::int64_t M = params.hhat;
    const std::int64_t dosesInStock = V * d;
    const std::int64_t J = std::min<std::int64_t>(carriedBound, N - M);
    const std::int64_t A = std::min(M, dosesInStock);

    // Every entry is a sum that starts from +0.0; counts beyond the bound are
    // not tracked and keep that zero.
    for (int p = 0; p < P; ++p) {
        std::fill(policy[p].value, policy[p].value + (N - M) + 1, 0.0);
        if constexpr (Pass::carriesOpened) {
            std::fill(policy[p].opened, policy[p].opened + (N - M) + 1, 0.0);
        }
    }

    // Each entry j receives its terms in the order (a, b) = (0, 0), ..., (0, j),
    // (1, 0), ...: a outermost, then b, and the carried counts j >= b side by
    // side, since the term of (a, b) differs between them only by the return
    // weight. When nobody carried over can come back, only b = 0 adds anything.
    const std::int64_t bLast = rearranged.onlyNoneReturn ? 0 : J;
    for (std::int64_t a = 0; a <= A; ++a) {
        const double w = openingWeight(kernels, a, dosesInStock, M);
        for (std::int64_t b = 0; b <= bLast; ++b) {
            if (rearranged.returnUsed[static_cast<std::size_t>(b)] == 0) {
                continue;  // every return weight of b is exactly 0: the terms add +0.0
            }
            // x doses from o vials, r left in the last, d' vials still unopened.
            const OpeningServed served = servedAtOpening(a, b, d, V, rearranged.leftoverLast);
            const double* __restrict back = rearranged.returnByB.row(static_cast<std::size_t>(b));
            for (int p = 0; p < P; ++p) {
                double* __restrict value = policy[p].value;
                double* __restrict opened = policy[p].opened;
                const std::size_t row = served.vialsLeft % policy[p].continuationRows;
                const PolicyExpectations continuation{
                    policy[p].continuationValue->at(row, served.leftover),
                    Pass::carriesOpened ? policy[p].continuationOpened->at(row, served.leftover) : 0.0};
                const PolicyExpectations term = adding(static_cast<double>(served.doses),
                                                       static_cast<double>(served.vials), continuation);
                const double termValue = term.value * w;
                const double termOpened = term.opened * w;
                const auto addTo = [&](std::int64_t j) {
                    value[j] = termValue * back[j] + value[j];
                    if constexpr (Pass::carriesOpened) {
                        opened[j] = termOpened * back[j] + opened[j];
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
    }
    if (rearranged.onlyNoneReturn) {
        for (int p = 0; p < P; ++p) {
            for (std::int64_t j = 0; j <= J; ++j) {
                const std::size_t like = static_cast<std::size_t>(rearranged.likeCarried[static_cast<std::size_t>(j)]);
                policy[p].value[j] = policy[p].value[like];
                if constexpr (Pass::carriesOpened) {
                    policy[p].opened[j] = policy[p].opened[like];
                }
            }
        }
    }
}

// What one policy's continuations after an opening served from a kept vial
// alone read and write: the ages g = 1..ages of the vial side by side, in
// rows of `stride` columns (column g-1), one row per doses left r.
struct PolicyKeptContinuations {
    const PolicyExpectations* slots = nullptr;  // [m]: the final slot values of the step's vial count
    // [i][g-1], i = 0..leftoverLast: the next session's opening with the
    // step's vials after this one ended with i doses in the kept vial of age g.
    const double* nextValue = nullptr;
    const double* nextOpened = nullptr;
    double* value = nullptr;  // [r][g-1], written
    double* opened = nullptr;
};

namespace openingstage {

// The sums of one policy and one count r of doses left, for the ages
// first..first+8*Groups-1: the groups side by side share every m-term.
template <bool Opened, int Groups>
[[gnu::always_inline]] inline void formKeptAges(std::int64_t r, std::int64_t first, std::size_t stride,
                                                std::int64_t M, std::int64_t N, const SessionKernels& kernels,
                                                const InductionKernels& rearranged,
                                                const PolicyKeptContinuations& kept) {
    LaneGroup value[Groups];
    LaneGroup opened[Groups];
    for (std::int64_t k = 0; k <= r; ++k) {
        const double w = kernels.leftoverArrivals(k);
        const std::size_t next = static_cast<std::size_t>(r - k) * stride + static_cast<std::size_t>(first);
        for (int g = 0; g < Groups; ++g) {
            const std::size_t at = next + static_cast<std::size_t>(g * lanes);
            addScaled(value[g], addToLanes(loadLanes(kept.nextValue + at), static_cast<double>(k)), w);
            if constexpr (Opened) {
                addScaled(opened[g], loadLanes(kept.nextOpened + at), w);
            }
        }
    }
    for (std::int64_t m = M + r + 1; m <= N; ++m) {
        const double u = rearranged.leftoverExhaustByM.at(static_cast<std::size_t>(m), static_cast<std::size_t>(r));
        const double termValue = (static_cast<double>(r) + kept.slots[m].value) * u;
        const double termOpened = kept.slots[m].opened * u;
        for (int g = 0; g < Groups; ++g) {
            addToEach(value[g], termValue);
            if constexpr (Opened) {
                addToEach(opened[g], termOpened);
            }
        }
    }
    const std::size_t row = static_cast<std::size_t>(r) * stride + static_cast<std::size_t>(first);
    for (int g = 0; g < Groups; ++g) {
        storeLanes(value[g], kept.value + row + static_cast<std::size_t>(g * lanes));
        if constexpr (Opened) {
            storeLanes(opened[g], kept.opened + row + static_cast<std::size_t>(g * lanes));
        }
    }
}

}  // namespace openingstage

// Forms each policy's continuation sums after an opening served from a kept
// vial alone, for every age at once: each lane is one age's sum, receiving
// its k-terms (ascending k, each leading to the opening with r-k doses kept)
// and then the m-terms, which are the same for every age (ascending m). Up
// to four groups of ages advance together.
template <class Pass>
[[gnu::always_inline]] inline void formKeptContinuations(std::int64_t ages, std::size_t stride,
                                                         const ModelParameters& params, const SessionKernels& kernels,
                                                         const InductionKernels& rearranged,
                                                         PolicyKeptContinuations* policy) {
    constexpr std::int64_t lanes = openingstage::lanes;
    const std::int64_t N = params.Timeslot;
    const std::int64_t M = params.hhat;
    for (int p = 0; p < Pass::policies; ++p) {
        for (std::int64_t r = 0; r <= rearranged.leftoverLast; ++r) {
            std::int64_t first = 0;
            for (; first + 3 * lanes < ages; first += 4 * lanes) {
                openingstage::formKeptAges<Pass::carriesOpened, 4>(r, first, stride, M, N, kernels, rearranged,
                                                                   policy[p]);
            }
            for (; first < ages; first += lanes) {
                openingstage::formKeptAges<Pass::carriesOpened, 1>(r, first, stride, M, N, kernels, rearranged,
                                                                   policy[p]);
            }
        }
    }
}

// What one policy's openings with a kept vial read and write.
struct PolicyKeptOpening {
    const Table2<double>* continuationValue = nullptr;  // [d' % continuationRows][r]: after new vials
    const Table2<double>* continuationOpened = nullptr;
    std::size_t continuationRows = 1;
    const Table2<double>* keptValue = nullptr;  // [r][g-1]: after the kept vial of age g alone, the step's d vials
    const Table2<double>* keptOpened = nullptr;
    double* value = nullptr;  // the opening row of (t, d): the kept states written whole
    double* opened = nullptr;
};

namespace openingstage {

// The openings with a kept vial of e doses of one policy, for the ages
// first+1..first+8*Groups (those up to `ages` are stored): each lane's sum
// stays in a register while the terms a = 0..A are added to it in turn.
template <bool Opened, int Groups>
[[gnu::always_inline]] inline void formKeptOpeningAges(std::int64_t e, std::int32_t d, std::int64_t first,
                                                       std::int64_t ages, std::int64_t V, std::int64_t M,
                                                       double back, const SessionKernels& kernels,
                                                       const PolicyKeptOpening& policy, double* value,
                                                       double* opened) {
    LaneGroup sumValue[Groups];
    LaneGroup sumOpened[Groups];
    const std::int64_t atHand = e + V * d;
    const std::int64_t A = std::min(M, atHand);
    for (std::int64_t a = 0; a <= A; ++a) {
        const double w = openingWeight(kernels, a, atHand, M);
        const KeptVialServed kept = servedWithKeptVial(a, e, d, V);
        const OpeningServed& served = kept.served;
        const double doses = static_cast<double>(served.doses);
        if (kept.fromKeptVial) {
            // The kept vial alone: each age continues with its own sums.
            const double* keptValue = policy.keptValue->row(served.leftover) + first;
            const double* keptOpened = Opened ? policy.keptOpened->row(served.leftover) + first : nullptr;
            for (int g = 0; g < Groups; ++g) {
                const LaneGroup next = loadLanes(keptValue + g * lanes);
                sumValue[g].lanes = ((doses + next.lanes) * w) * back + sumValue[g].lanes;
                if constexpr (Opened) {
                    const LaneGroup nextOpened = loadLanes(keptOpened + g * lanes);
                    sumOpened[g].lanes = ((0.0 + nextOpened.lanes) * w) * back + sumOpened[g].lanes;
                }
            }
            continue;
        }
        // New vials: what follows is the same whatever the kept vial's age.
        const std::size_t row = served.vialsLeft % policy.continuationRows;
        const double termValue = ((doses + policy.continuationValue->at(row, served.leftover)) * w) * back;
        double termOpened = 0.0;
        if constexpr (Opened) {
            termOpened = ((static_cast<double>(served.vials) +
                           policy.continuationOpened->at(row, served.leftover)) *
                          w) *
                         back;
        }
        for (int g = 0; g < Groups; ++g) {
            sumValue[g].lanes = termValue + sumValue[g].lanes;
            if constexpr (Opened) {
                sumOpened[g].lanes = termOpened + sumOpened[g].lanes;
            }
        }
    }
    for (int g = 0; g < Groups; ++g) {
        const std::int64_t at = first + g * lanes;
        const std::int64_t count = std::min(lanes, ages - at);
        storeCounted(sumValue[g], count, value + at);
        if constexpr (Opened) {
            storeCounted(sumOpened[g], count, opened + at);
        }
    }
}

}  // namespace openingstage

// The openings of step (t, d) with a kept vial of e doses (1..V-1) that has
// passed g session ends, g = 1..ages (the ages it can have at session t);
// zeros for the older ones. Nobody is carried over with a kept vial, so each
// entry receives the terms a = 0..A of j = b = 0, with the return weight of
// nobody carried; the ages of one e lie side by side and are formed together,
// up to four groups of lanes at once.
template <class Pass>
[[gnu::always_inline]] inline void evaluateKeptOpenings(std::int32_t d, std::int64_t ages, const OpeningStates& states,
                                                        const ModelParameters& params, const SessionKernels& kernels,
                                                        const InductionKernels& rearranged,
                                                        PolicyKeptOpening* policy) {
    constexpr std::int64_t lanes = openingstage::lanes;
    constexpr int P = Pass::policies;
    const std::int64_t V = params.VSize;
    const std::int64_t M = params.hhat;
    const double back = rearranged.returnByB.at(0, 0);
    for (std::int64_t e = 1; e <= states.keptDoses; ++e) {
        const std::size_t youngest = states.kept(e, 1).at();  // ages 1..keptAges follow
        for (int p = 0; p < P; ++p) {
            double* value = policy[p].value + youngest;
            double* opened = policy[p].opened + youngest;
            std::fill(value, value + states.keptAges, 0.0);
            if constexpr (Pass::carriesOpened) {
                std::fill(opened, opened + states.keptAges, 0.0);
            }
            std::int64_t first = 0;
            for (; first + 3 * lanes < ages; first += 4 * lanes) {
                openingstage::formKeptOpeningAges<Pass::carriesOpened, 4>(e, d, first, ages, V, M, back, kernels,
                                                                          policy[p], value, opened);
            }
            for (; first < ages; first += lanes) {
                openingstage::formKeptOpeningAges<Pass::carriesOpened, 1>(e, d, first, ages, V, M, back, kernels,
                                                                          policy[p], value, opened);
            }
        }
    }
}

}  // namespace vialpolicy
