// The probability kernels against probability itself: every distribution
// that a decision point assembles from them must be complete, and every
// entry must be the binomial (or negative binomial) probability it stands
// for, computed here independently with std::pow and exact coefficients.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "model/ArrivalProfile.h"
#include "model/IntegerPower.h"
#include "model/KernelTables.h"
#include "model/ModelParameters.h"

namespace vialpolicy {
namespace {

constexpr double completeTolerance = 1e-12;
constexpr double entryTolerance = 1e-12;

struct KernelCase {
    double p;   // later slots
    double p1;  // opening slots
    std::int32_t N;
    std::int32_t M;
    std::int32_t V;
};

std::string describe(const KernelCase& c) {
    std::ostringstream text;
    text << "p=" << c.p << " p1=" << c.p1 << " N=" << c.N << " M=" << c.M << " V=" << c.V;
    return text.str();
}

// One session with the given slot probabilities, kernels allocated and computed
// the way a run does it.
KernelTables kernelsOf(const KernelCase& c) {
    ModelParameters params;
    params.Nses = 1;
    params.Timeslot = c.N;
    params.hhat = c.M;
    params.VSize = c.V;
    params.IInv = 1;
    ArrivalProfile profile;
    allocateArrivalProfile(profile, params);
    profile.slotProb[1] = c.p;
    profile.openingSlotProb[1] = c.p1;
    KernelTables kernels;
    allocateKernelTables(kernels, profile, params, KernelSharing::perSession);
    computeKernelTables(kernels, params);
    return kernels;
}

double choose(std::int64_t n, std::int64_t k) {
    if (k < 0 || k > n) {
        return 0.0;
    }
    double c = 1.0;
    for (std::int64_t i = 1; i <= k; ++i) {
        c = c * static_cast<double>(n - k + i) / static_cast<double>(i);
    }
    return c;
}

// Probability that exactly k of n independent slots are filled.
double binomial(std::int64_t n, std::int64_t k, double p) {
    if (k < 0 || k > n) {
        return 0.0;
    }
    return choose(n, k) * std::pow(p, static_cast<double>(k)) * std::pow(1.0 - p, static_cast<double>(n - k));
}

// Probability that at least k of n slots are filled.
double binomialTail(std::int64_t n, std::int64_t k, double p) {
    double sum = 0.0;
    for (std::int64_t i = std::max<std::int64_t>(k, 0); i <= n; ++i) {
        sum += binomial(n, i, p);
    }
    return sum;
}

// Probability that the r-th filled slot is the s-th slot counted (negative binomial).
double rthFilledAt(std::int64_t r, std::int64_t s, double p) {
    if (s < r) {
        return 0.0;
    }
    return binomial(s - 1, r - 1, p) * p;
}

// Small tables that reach the edges: no arrivals, certain arrivals, no opening
// slots, no later slots, a single later slot, vials larger than the later part
// of the session or than the whole session, unequal slot probabilities.
const std::vector<KernelCase> kernelCases = {
    {0.3, 0.3, 8, 2, 3},     {0.0, 0.0, 6, 2, 2},    {1.0, 1.0, 6, 2, 2},   {0.45, 0.45, 7, 0, 3},
    {0.6, 0.6, 5, 5, 2},     {0.7, 0.7, 5, 4, 3},    {0.25, 0.25, 6, 2, 6}, {0.5, 0.5, 4, 1, 9},
    {0.2, 0.6, 9, 3, 2},     {0.05, 0.05, 12, 3, 4}, {0.95, 0.95, 30, 5, 7}, {0.9, 0.9, 40, 0, 1},
    {0.0, 0.0, 3, 0, 5},     {1.0, 1.0, 4, 3, 1},    {0.35, 0.8, 1, 1, 1},  {0.5, 0.5, 1, 0, 2},
};

TEST(KernelTables, OpenOptionDistributionIsComplete) {
    for (const KernelCase& c : kernelCases) {
        SCOPED_TRACE(describe(c));
        const KernelTables tables = kernelsOf(c);
        const SessionKernels& k = tables.of(1);
        for (std::int32_t n = c.M + 1; n <= c.N; ++n) {
            // Either the vial opened at n is not emptied (k-1 later arrivals, k <= V),
            // or its V-th arrival after n falls at some slot m.
            double total = 0.0;
            for (std::int32_t served = 1; served <= std::min(c.V, c.N); ++served) {
                total += k.laterArrivalsPmf.at(n, served);
            }
            if (n <= c.N - c.V) {
                for (std::int32_t m = n + c.V; m <= c.N; ++m) {
                    total += k.vialExhaustProb.at(n, m);
                }
            }
            EXPECT_NEAR(total, 1.0, completeTolerance) << "n=" << n;
        }
    }
}

TEST(KernelTables, CloseOptionDistributionIsComplete) {
    for (const KernelCase& c : kernelCases) {
        SCOPED_TRACE(describe(c));
        const KernelTables tables = kernelsOf(c);
        const SessionKernels& k = tables.of(1);
        for (std::int32_t n = c.M + 1; n <= c.N; ++n) {
            const std::int32_t cutoff = k.carryCutoff[n];
            ASSERT_GE(cutoff, 2) << "n=" << n;
            ASSERT_LE(cutoff, c.N - n + 2) << "n=" << n;
            double total = 0.0;
            for (std::int32_t turnedAway = 1; turnedAway <= cutoff; ++turnedAway) {
                total += k.carryPmf.at(n, turnedAway);
            }
            EXPECT_NEAR(total, 1.0, completeTolerance) << "n=" << n;
        }
    }
}

TEST(KernelTables, LeftoverDosesDistributionIsComplete) {
    for (const KernelCase& c : kernelCases) {
        SCOPED_TRACE(describe(c));
        const KernelTables tables = kernelsOf(c);
        const SessionKernels& k = tables.of(1);
        // With l doses left after the opening, either at most l later patients
        // come, or the (l+1)-th comes at some later slot m and finds none.
        for (std::int32_t l = 0; l <= c.V - 1; ++l) {
            double total = 0.0;
            for (std::int32_t arrivals = 0; arrivals <= l; ++arrivals) {
                total += k.leftoverArrivals(arrivals);
            }
            for (std::int32_t m = c.M + l + 1; m <= c.N; ++m) {
                ASSERT_LE(l + 1, k.leftoverRows);
                total += k.leftoverExhaustProb.at(l + 1, m);
            }
            EXPECT_NEAR(total, 1.0, completeTolerance) << "l=" << l;
        }
        // More later arrivals than later slots is impossible.
        for (std::int32_t arrivals = c.N - c.M + 1; arrivals <= k.leftoverRows; ++arrivals) {
            EXPECT_EQ(k.leftoverArrivalsPmf[arrivals], 0.0) << "k=" << arrivals;
        }
    }
}

TEST(KernelTables, OpeningArrivalsAndReturnsAreDistributions) {
    for (const KernelCase& c : kernelCases) {
        SCOPED_TRACE(describe(c));
        const KernelTables tables = kernelsOf(c);
        const SessionKernels& k = tables.of(1);
        double total = 0.0;
        for (std::int32_t a = 0; a <= c.M; ++a) {
            total += k.openingArrivalsPmf[a];
            EXPECT_NEAR(k.openingArrivalsPmf[a], binomial(c.M, a, c.p1), entryTolerance) << "a=" << a;
            EXPECT_NEAR(k.openingArrivalsTail[a], binomialTail(c.M, a, c.p1), entryTolerance) << "a=" << a;
        }
        EXPECT_NEAR(total, 1.0, completeTolerance);
        EXPECT_NEAR(k.openingArrivalsTail[0], 1.0, completeTolerance);
        // Nobody turned away ever comes back: all of j stay away.
        for (std::int32_t j = 0; j <= c.N - c.M; ++j) {
            EXPECT_EQ(k.returnPmf.at(j, 0), 1.0) << "j=" << j;
            for (std::int32_t b = 1; b <= j; ++b) {
                EXPECT_EQ(k.returnPmf.at(j, b), 0.0) << "j=" << j << " b=" << b;
            }
        }
    }
}

TEST(KernelTables, EntriesAreTheirBinomialProbabilities) {
    for (const KernelCase& c : kernelCases) {
        SCOPED_TRACE(describe(c));
        const KernelTables tables = kernelsOf(c);
        const SessionKernels& k = tables.of(1);
        const double p = c.p;
        for (std::int32_t n = c.M + 1; n <= c.N; ++n) {
            for (std::int32_t served = 1; served <= c.N - n + 1; ++served) {
                EXPECT_NEAR(k.laterArrivalsPmf.at(n, served), binomial(c.N - n, served - 1, p), entryTolerance)
                    << "n=" << n << " k=" << served;
            }
            for (std::int32_t m = n + 1; m <= c.N; ++m) {
                const double expected = n <= c.N - c.V ? rthFilledAt(c.V, m - n, p) : 0.0;
                EXPECT_NEAR(k.vialExhaustProb.at(n, m), expected, entryTolerance) << "n=" << n << " m=" << m;
            }
            // Below the cutoff the carry distribution is the untruncated one; at the
            // cutoff it holds the whole tail.
            const std::int32_t cutoff = k.carryCutoff[n];
            for (std::int32_t turnedAway = 1; turnedAway < cutoff; ++turnedAway) {
                EXPECT_NEAR(k.carryPmf.at(n, turnedAway), binomial(c.N - n, turnedAway - 1, p), entryTolerance)
                    << "n=" << n << " k=" << turnedAway;
            }
            EXPECT_NEAR(k.carryPmf.at(n, cutoff), binomialTail(c.N - n, cutoff - 1, p), entryTolerance) << "n=" << n;
        }
        for (std::int32_t doses = 1; doses <= std::min(c.V, c.N - c.M); ++doses) {
            for (std::int32_t m = c.M + 1; m <= c.N; ++m) {
                EXPECT_NEAR(k.leftoverExhaustProb.at(doses, m), rthFilledAt(doses, m - c.M, p), entryTolerance)
                    << "k=" << doses << " m=" << m;
            }
        }
        for (std::int32_t arrivals = 0; arrivals <= std::min(c.V - 1, c.N - c.M); ++arrivals) {
            EXPECT_NEAR(k.leftoverArrivalsPmf[arrivals], binomial(c.N - c.M, arrivals, p), entryTolerance)
                << "k=" << arrivals;
        }
    }
}

// Every entry is a product of two powers followed by a running product of
// ratios; its bits must be those of that product formed step by step, one
// entry at a time (the tables form many side by side). The tails add the
// entries in increasing count. Long rows reach past one vector of entries,
// with rows of every length modulo eight.
double runningProduct(double first, double second, std::int64_t K, std::int64_t base, std::int64_t step) {
    double v = first * second;
    for (std::int64_t i = 1; i <= K; ++i) {
        v = (static_cast<double>(base + step * i) * v) / static_cast<double>(i);
    }
    return v;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(KernelTables, EntriesHaveTheBitsOfTheirRunningProducts) {
    std::vector<KernelCase> cases = kernelCases;
    cases.push_back({0.4, 0.7, 97, 10, 20});
    cases.push_back({0.013, 0.2, 130, 0, 9});
    cases.push_back({0.999, 0.5, 61, 17, 60});
    const double q = ModelParameters{}.returnProbability;
    for (const KernelCase& c : cases) {
        SCOPED_TRACE(describe(c));
        const KernelTables tables = kernelsOf(c);
        const SessionKernels& k = tables.of(1);
        const std::int64_t N = c.N;
        const std::int64_t M = c.M;
        const std::int64_t V = c.V;
        const auto power = [](double x, std::int64_t e) { return integerPower(x, static_cast<std::int32_t>(e)); };
        const double p = c.p;
        const double notP = 1.0 - p;
        int differing = 0;
        const auto expectBits = [&differing](double got, double wanted) {
            differing += sameBits(got, wanted) ? 0 : 1;
        };
        for (std::int64_t n = M + 1; n <= N; ++n) {
            for (std::int64_t s = 1; s <= N - n + 1; ++s) {
                const std::int64_t K = N - n - s + 1;
                expectBits(k.laterArrivalsPmf.at(n, s), runningProduct(power(p, s - 1), power(notP, K), K, s - 1, 1));
            }
            for (std::int64_t m = n + V; m <= N; ++m) {
                const std::int64_t K = m - n - V;
                expectBits(k.vialExhaustProb.at(n, m), runningProduct(power(p, V), power(notP, K), K, V - 1, 1));
            }
        }
        for (std::int64_t s = 1; s <= std::min(V, N - M); ++s) {
            for (std::int64_t m = M + s; m <= N; ++m) {
                const std::int64_t K = m - M - s;
                expectBits(k.leftoverExhaustProb.at(s, m), runningProduct(power(p, s), power(notP, K), K, s - 1, 1));
            }
        }
        for (std::int64_t j = 0; j <= N - M; ++j) {
            for (std::int64_t b = 0; b <= j; ++b) {
                expectBits(k.returnPmf.at(j, b), runningProduct(power(q, b), power(1.0 - q, j - b), j - b, j + 1, -1));
            }
        }
        std::vector<double> openingTail(static_cast<std::size_t>(M) + 1, 0.0);
        for (std::int64_t a = 0; a <= M; ++a) {
            const double entry = runningProduct(power(c.p1, a), power(1.0 - c.p1, M - a), M - a, M + 1, -1);
            expectBits(k.openingArrivalsPmf[a], entry);
            for (std::int64_t b = 0; b <= a; ++b) {
                openingTail[b] = openingTail[b] + entry;
            }
        }
        for (std::int64_t a = 0; a <= M; ++a) {
            expectBits(k.openingArrivalsTail[a], openingTail[a]);
        }
        for (std::int64_t n = M; n <= N; ++n) {
            std::vector<double> tail(static_cast<std::size_t>(N - n) + 2, 0.0);
            for (std::int64_t s = 1; s <= N - n + 1; ++s) {
                const std::int64_t K = N - n - s + 1;
                const double entry = runningProduct(power(p, s - 1), power(notP, K), K, N - n + 1, -1);
                if (n == M || s != k.carryCutoff[n]) {  // the last tracked count holds the lumped tail
                    expectBits(k.carryPmf.at(n, s), entry);
                }
                for (std::int64_t b = 1; b <= s; ++b) {
                    tail[b] = tail[b] + entry;
                }
            }
            for (std::int64_t s = 1; s <= N - n + 1; ++s) {
                expectBits(k.carryTail.at(n, s), tail[s]);
            }
        }
        for (std::int64_t s = 0; s <= std::min(V - 1, N - M); ++s) {
            const std::int64_t K = N - M - s;
            expectBits(k.leftoverArrivalsPmf[s], runningProduct(power(p, s), power(notP, K), K, N - M + 1, -1));
        }
        EXPECT_EQ(differing, 0);
    }
}

TEST(KernelTables, CarryCutoffTracksEveryCountLikelierThanThreshold) {
    for (const KernelCase& c : kernelCases) {
        SCOPED_TRACE(describe(c));
        const KernelTables tables = kernelsOf(c);
        const SessionKernels& k = tables.of(1);
        for (std::int32_t n = c.M; n <= c.N; ++n) {
            // One more than the largest count whose tail (at least count-1 of the
            // N-n later slots filled) is above 1%.
            std::int32_t expected = 0;
            for (std::int32_t count = 1; count <= c.N - n + 1; ++count) {
                if (binomialTail(c.N - n, count - 1, c.p) > carryTailThreshold) {
                    expected = count + 1;
                }
            }
            EXPECT_EQ(k.carryCutoff[n], expected) << "n=" << n;
            // The count one beyond the row is tracked exactly when every slot after n
            // is filled with probability above 1%.
            const bool allFilledLikely = std::pow(c.p, static_cast<double>(c.N - n)) > carryTailThreshold;
            EXPECT_EQ(k.carryCutoff[n] == c.N - n + 2, allFilledLikely) << "n=" << n;
        }
        EXPECT_EQ(tables.openingCarryCutoff[1], k.carryCutoff[c.M]);
    }
}

TEST(KernelTables, LastSlotAndEmptySessions) {
    for (const KernelCase& c : kernelCases) {
        SCOPED_TRACE(describe(c));
        const KernelTables tables = kernelsOf(c);
        const SessionKernels& k = tables.of(1);
        if (c.M < c.N) {
            // At the last slot nothing follows: one patient served, one turned away.
            EXPECT_EQ(k.laterArrivalsPmf.at(c.N, 1), 1.0);
            EXPECT_EQ(k.carryPmf.at(c.N, 1), 1.0);
        }
        EXPECT_EQ(k.carryCutoff[c.N], 2);
        if (c.M == 0) {
            EXPECT_EQ(k.openingArrivalsPmf[0], 1.0);
            EXPECT_EQ(k.openingArrivalsTail[0], 1.0);
        }
        if (c.V >= c.N - c.M) {
            for (std::int32_t n = 0; n <= c.N + 1; ++n) {
                for (std::int32_t m = 0; m <= c.N + 1; ++m) {
                    EXPECT_EQ(k.vialExhaustProb.at(n, m), 0.0) << "n=" << n << " m=" << m;
                }
            }
        }
        if (c.p != 0.0) {
            continue;
        }
        // Nobody ever comes to a later slot.
        for (std::int32_t n = c.M; n <= c.N; ++n) {
            EXPECT_EQ(k.carryPmf.at(n, 1), 1.0) << "n=" << n;
            EXPECT_EQ(k.carryTail.at(n, 1), 1.0) << "n=" << n;
            EXPECT_EQ(k.carryCutoff[n], 2) << "n=" << n;
            for (std::int32_t count = 2; count <= c.N + 1; ++count) {
                EXPECT_EQ(k.carryPmf.at(n, count), 0.0) << "n=" << n << " k=" << count;
            }
        }
        for (std::int32_t n = c.M + 1; n <= c.N; ++n) {
            EXPECT_EQ(k.laterArrivalsPmf.at(n, 1), 1.0) << "n=" << n;
            for (std::int32_t count = 2; count <= c.N + 1; ++count) {
                EXPECT_EQ(k.laterArrivalsPmf.at(n, count), 0.0) << "n=" << n << " k=" << count;
            }
        }
        for (double value : k.vialExhaustProb.values) {
            EXPECT_EQ(value, 0.0);
        }
        for (double value : k.leftoverExhaustProb.values) {
            EXPECT_EQ(value, 0.0);
        }
        EXPECT_EQ(k.leftoverArrivalsPmf[0], 1.0);
    }
}

}  // namespace
}  // namespace vialpolicy
