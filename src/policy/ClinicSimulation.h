// The clinic played slot by slot over many horizons under one policy, to show
// the spread of what the expectations average: how many patients a horizon
// vaccinates, how many vials it opens and wastes, how many patients it turns
// away, and when the stock runs out.
//
// A horizon starts at the first session (t = T, sessions to go) with the
// whole stock and nobody carried over. In each session the patients of the
// opening slots, with those turned away last session who come back, are
// served together from as many vials as they need, as far as the vials reach;
// those the vials do not reach are turned away for good. The doses left in
// the last opened vial serve the later slots in order. A later patient who
// finds no opened dose makes the policy choose: open a vial (if one is left)
// or close, which turns that patient and everyone after in the session away.
// Doses left at the end of a session are lost, unless opened vials are kept
// (ModelParameters::keepOpen): then the vial in use is kept for the next
// session while it has passed at most that many session ends, and serves
// the next opening before any new vial; what is left after that is lost.
//
// Every horizon draws from its own random stream, derived from the seed and
// the horizon's number alone, so the outcomes are the same whatever the
// number of threads that play them.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "model/ArrivalProfile.h"
#include "model/ModelParameters.h"
#include "policy/ClinicRules.h"
#include "policy/SlotDecisions.h"

namespace vialpolicy {

// The policy that decides at a later slot when no opened dose is left.
struct SimulatedPolicy {
    enum class Kind {
        optimal,  // the evaluated optimal choice at (t, d, n)
        greedy,   // always open
        rule      // a clinic rule
    };
    Kind kind = Kind::optimal;
    ClinicRule rule;  // for Kind::rule
};

// What one horizon came to.
struct HorizonOutcome {
    std::int64_t vaccinations = 0;
    std::int64_t vialsOpened = 0;
    std::int64_t turnedAway = 0;       // every arrival not vaccinated, returns included
    std::int32_t stockOutSession = 0;  // first session (calendar order, 1 = first) that ends without an
                                       // unopened vial; 0 when vials are left at the end of the horizon

    std::int64_t dosesWasted(std::int32_t vialSize) const { return vialSize * vialsOpened - vaccinations; }
};

// SplitMix64: a 64-bit counter stepped by the golden ratio and scrambled by
// a bijective mix. Small, fast, and good enough for Bernoulli draws.
struct RandomStream {
    std::uint64_t state = 0;

    static std::uint64_t mix(std::uint64_t z) {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    std::uint64_t next() {
        state += 0x9E3779B97F4A7C15ULL;
        return mix(state);
    }
    // The top 53 bits u of a draw stand for the uniform number u / 2^53 in
    // [0, 1), and u / 2^53 < p exactly when u < ceil(p * 2^53): the scaling by
    // a power of two is exact, so the integer test below decides the same as
    // the comparison of doubles would, without a conversion per draw. p = 0
    // never and p = 1 always holds.
    static std::uint64_t thresholdOf(double p) {
        if (!(p > 0.0)) {
            return 0;  // also NaN
        }
        if (p >= 1.0) {
            return std::uint64_t{1} << 53;
        }
        return static_cast<std::uint64_t>(std::ceil(p * 0x1.0p53));
    }
    bool below(std::uint64_t threshold) { return (next() >> 11) < threshold; }
    // True with probability p.
    bool chance(double p) { return below(thresholdOf(p)); }
};

// The unopened vials at one session's opening (after its delivery), summed
// over the horizons played: whole numbers, so that the sums are the same
// whichever thread played a horizon. The squares are summed in two 64-bit
// words (low and high), since d^2 of a large stock over many horizons does
// not fit in one.
struct OpeningStockSums {
    std::uint64_t horizons = 0;
    std::uint64_t vials = 0;        // the sum of d
    std::uint64_t squaresLow = 0;   // the sum of d^2, low word
    std::uint64_t squaresHigh = 0;  // and high word

    void add(std::uint64_t d) {
        ++horizons;
        vials += d;
        const std::uint64_t square = d * d;  // d < 2^32
        squaresLow += square;
        squaresHigh += squaresLow < square ? 1 : 0;
    }
    void add(const OpeningStockSums& other) {
        horizons += other.horizons;
        vials += other.vials;
        squaresLow += other.squaresLow;
        squaresHigh += other.squaresHigh + (squaresLow < other.squaresLow ? 1 : 0);
    }
};

// The mean stock at an opening and its spread over the horizons: the sample
// standard deviation (NaN for fewer than 2 horizons) and the mean's standard
// error, the standard deviation over the square root of the horizons.
struct OpeningStockSpread {
    double mean = 0.0;
    double standardDeviation = 0.0;
    double standardError = 0.0;
};

OpeningStockSpread openingStockSpread(const OpeningStockSums& sums);

// The stream of horizon `index` (1, 2, ...): the seed and the index mixed
// apart, so that neighbouring seeds or indexes give unrelated streams.
RandomStream horizonStream(std::uint64_t seed, std::uint64_t index);

// Plays horizon `index`. `decisions` is read only for the optimal policy.
HorizonOutcome playHorizon(const ModelParameters& params, const ArrivalProfile& profile,
                           const SlotDecisions* decisions, const SimulatedPolicy& policy, std::uint64_t seed,
                           std::uint64_t index);

// Plays horizons 1..outcomes.size() into outcomes[index - 1], on up to
// `threads` threads (the calling thread among them; a thread the system
// cannot start is simply not used). Returns the threads that took part.
// `played`, when given, is told the count of horizons played so far after
// each block, one call at a time and with counts that only grow: the blocks
// played so far times the block's size, at most outcomes.size(), so that the
// counts told are the same in every run. `stopRequested`, when given (an
// interactive caller's Ctrl-C), is asked before every horizon and every few
// hundred sessions of one: once it says yes no further horizon is played,
// and the outcomes, not whole, are for the caller to discard.
// `stockOuts`, when given, receives for each session (calendar order,
// [1..T]; [0] unused) the horizons that open it with no unopened vial, after
// its delivery: whole numbers, the same whichever thread played a horizon.
// `openingStock`, when given, receives for each session ([1..T]; [0]
// unused) the sums of the unopened vials at its opening, after its delivery.
int playHorizons(const ModelParameters& params, const ArrivalProfile& profile, const SlotDecisions* decisions,
                 const SimulatedPolicy& policy, std::uint64_t seed, std::vector<HorizonOutcome>& outcomes,
                 int threads, const std::function<void(std::size_t)>& played = {},
                 const std::function<bool()>& stopRequested = {}, std::vector<std::uint64_t>* stockOuts = nullptr,
                 std::vector<OpeningStockSums>* openingStock = nullptr);

}  // namespace vialpolicy
