#include "policy/ClinicSimulation.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "model/Deliveries.h"
#include "system/Workers.h"

namespace vialpolicy {

RandomStream horizonStream(std::uint64_t seed, std::uint64_t index) {
    // Two rounds of the mix: the seed is spread over all bits first, so that
    // seeds s and s+1 do not start neighbouring counters, then the index is
    // folded in and spread again.
    RandomStream stream;
    stream.state = RandomStream::mix(RandomStream::mix(seed + 0x9E3779B97F4A7C15ULL) ^ index);
    return stream;
}

OpeningStockSpread openingStockSpread(const OpeningStockSums& sums) {
    OpeningStockSpread spread;
    if (sums.horizons == 0) {
        return spread;
    }
    const long double n = static_cast<long double>(sums.horizons);
    const long double total = static_cast<long double>(sums.vials);
    const long double squares =
        static_cast<long double>(sums.squaresHigh) * 0x1.0p64L + static_cast<long double>(sums.squaresLow);
    spread.mean = static_cast<double>(total / n);
    if (sums.horizons < 2) {
        spread.standardDeviation = std::nan("");
        spread.standardError = std::nan("");
        return spread;
    }
    // The sum of squared deviations, sum d^2 - (sum d)^2 / n, never below 0.
    const long double deviations = std::max(squares - total * total / n, 0.0L);
    const long double variance = deviations / (n - 1.0L);
    spread.standardDeviation = static_cast<double>(std::sqrt(variance));
    spread.standardError = static_cast<double>(std::sqrt(variance / n));
    return spread;
}

namespace {

bool policyOpens(const SimulatedPolicy& policy, const SlotDecisions* decisions, const ModelParameters& params,
                 std::int32_t t, std::int64_t d, std::int32_t n, double p) {
    switch (policy.kind) {
        case SimulatedPolicy::Kind::optimal:
            return decisions->opens(t, static_cast<std::int32_t>(d), n);
        case SimulatedPolicy::Kind::greedy:
            return true;
        case SimulatedPolicy::Kind::rule:
            break;
    }
    return ruleOpens(policy.rule, n, p, params);
}

// Sessions played between two looks at the caller's stop.
constexpr std::int32_t sessionsBetweenStopChecks = 256;

// Plays horizon `index`; when stopRequested (not null) says yes, the horizon
// is left where it is.
HorizonOutcome playUntilStopped(const ModelParameters& params, const ArrivalProfile& profile,
                                const SlotDecisions* decisions, const SimulatedPolicy& policy, std::uint64_t seed,
                                std::uint64_t index, const std::function<bool()>* stopRequested,
                                std::vector<std::uint64_t>* stockOuts,
                                std::vector<OpeningStockSums>* openingStock) {
    RandomStream random = horizonStream(seed, index);
    const std::int64_t V = params.VSize;
    const std::int32_t T = params.Nses;
    const std::int32_t N = params.Timeslot;
    const std::int32_t M = params.hhat;
    const std::uint64_t comingBack = RandomStream::thresholdOf(params.returnProbability);

    // A vial may be kept while it has passed at most K session ends; no
    // vial passes more than T-1 within the horizon.
    const std::int64_t keptSessions = params.keepOpen;

    // The deliveries: the list's entries in calendar order, repeated over
    // the horizon, each bringing what the fridge (C vials unopened) has room for.
    const std::vector<std::int32_t>& delivered = params.deliveries;
    const std::int64_t fridge = storageLimitOf(params);

    HorizonOutcome outcome;
    std::int64_t d = params.IInv;  // vials not yet opened
    std::int64_t carried = 0;      // turned away last session, who may come back at this opening
    std::int64_t keptDoses = 0;    // doses in the vial kept from earlier sessions
    std::int64_t keptAge = 0;      // the session ends it has passed
    for (std::int32_t t = T; t >= 1; --t) {
        const std::int32_t session = T - t + 1;  // calendar order
        if (stopRequested != nullptr && session % sessionsBetweenStopChecks == 0 && (*stopRequested)()) {
            break;
        }
        if (!delivered.empty()) {
            d = std::min(d + delivered[static_cast<std::size_t>(session - 1) % delivered.size()], fridge);
        }
        if (session == 1 && d == 0) {
            outcome.stockOutSession = 1;  // no vial from the start
        }
        if (stockOuts != nullptr && d == 0) {
            ++(*stockOuts)[static_cast<std::size_t>(session)];  // the session opens with no unopened vial
        }
        if (openingStock != nullptr) {
            (*openingStock)[static_cast<std::size_t>(session)].add(static_cast<std::uint64_t>(d));
        }
        const double p = profile.slotProb[static_cast<std::size_t>(t)];
        const std::uint64_t opening = RandomStream::thresholdOf(profile.openingSlotProb[static_cast<std::size_t>(t)]);
        const std::uint64_t later = RandomStream::thresholdOf(p);

        // The opening: its patients and those who come back, served together.
        std::int64_t waiting = 0;
        for (std::int32_t slot = 1; slot <= M; ++slot) {
            waiting += random.below(opening) ? 1 : 0;
        }
        for (std::int64_t i = 0; i < carried; ++i) {
            waiting += random.below(comingBack) ? 1 : 0;
        }
        // A kept vial serves first; new vials only those it cannot.
        const std::int64_t fromKept = std::min(waiting, keptDoses);
        const std::int64_t served = std::min(waiting - fromKept, V * d);
        const std::int64_t vials = (served + V - 1) / V;
        d -= vials;
        outcome.vialsOpened += vials;
        outcome.vaccinations += fromKept + served;
        outcome.turnedAway += waiting - fromKept - served;  // beyond the stock: not carried on
        std::int64_t dosesLeft = vials * V - served;  // in the vial in use
        std::int64_t age = 0;                         // the session ends it has passed
        if (vials == 0) {
            dosesLeft = keptDoses - fromKept;  // the kept vial is still the one in use
            age = keptAge;
        }

        // The later slots, in order.
        std::int64_t turnedAwayLater = 0;
        bool closed = false;
        for (std::int32_t n = M + 1; n <= N; ++n) {
            if (!random.below(later)) {
                continue;
            }
            if (closed) {
                ++turnedAwayLater;
            } else if (dosesLeft > 0) {
                --dosesLeft;
                ++outcome.vaccinations;
            } else if (d == 0) {
                ++turnedAwayLater;  // no vial left to open
            } else if (policyOpens(policy, decisions, params, t, d, n, p)) {
                --d;
                ++outcome.vialsOpened;
                ++outcome.vaccinations;
                dosesLeft = V - 1;
                age = 0;
            } else {
                closed = true;  // this patient and every later one of the session
                ++turnedAwayLater;
            }
        }
        // Doses still in the vial are kept for the next session while the
        // vial may still be kept, and lost otherwise.
        const bool keep = dosesLeft >= 1 && age + 1 <= keptSessions;
        keptDoses = keep ? dosesLeft : 0;
        keptAge = keep ? age + 1 : 0;
        outcome.turnedAway += turnedAwayLater;
        carried = turnedAwayLater;
        if (d == 0 && outcome.stockOutSession == 0) {
            outcome.stockOutSession = session;
        }
    }
    return outcome;
}

}  // namespace

HorizonOutcome playHorizon(const ModelParameters& params, const ArrivalProfile& profile,
                           const SlotDecisions* decisions, const SimulatedPolicy& policy, std::uint64_t seed,
                           std::uint64_t index) {
    return playUntilStopped(params, profile, decisions, policy, seed, index, nullptr, nullptr, nullptr);
}

int playHorizons(const ModelParameters& params, const ArrivalProfile& profile, const SlotDecisions* decisions,
                 const SimulatedPolicy& policy, std::uint64_t seed, std::vector<HorizonOutcome>& outcomes,
                 int threads, const std::function<void(std::size_t)>& played,
                 const std::function<bool()>& stopRequested, std::vector<std::uint64_t>* stockOuts,
                 std::vector<OpeningStockSums>* openingStock) {
    // Horizons are handed out in blocks; each is written to its own place,
    // so the outcomes do not depend on which thread played which block.
    constexpr std::size_t block = 64;
    const std::size_t count = outcomes.size();
    std::atomic<std::size_t> next{0};
    std::mutex telling;
    std::size_t blocksDone = 0;
    const std::function<bool()>* stop = stopRequested ? &stopRequested : nullptr;
    std::atomic<bool> stopped{false};
    const std::size_t blocks = (count + block - 1) / block;
    const std::size_t wanted = std::min<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)),
                                                     std::max<std::size_t>(blocks, 1));
    // Each thread counts its own stock-outs, made here, where a failure to
    // allocate reaches the caller; they are added up once every thread is done.
    std::vector<std::vector<std::uint64_t>> counted;
    if (stockOuts != nullptr) {
        stockOuts->assign(static_cast<std::size_t>(std::max(params.Nses, 0)) + 1, 0);
        counted.assign(wanted, *stockOuts);
    }
    std::vector<std::vector<OpeningStockSums>> stocked;
    if (openingStock != nullptr) {
        openingStock->assign(static_cast<std::size_t>(std::max(params.Nses, 0)) + 1, OpeningStockSums{});
        stocked.assign(wanted, *openingStock);
    }
    const auto work = [&](std::size_t thread) {
        std::vector<std::uint64_t>* own = stockOuts != nullptr ? &counted[thread] : nullptr;
        std::vector<OpeningStockSums>* ownStock = openingStock != nullptr ? &stocked[thread] : nullptr;
        for (std::size_t start = next.fetch_add(block); start < count; start = next.fetch_add(block)) {
            const std::size_t end = std::min(count, start + block);
            for (std::size_t i = start; i < end; ++i) {
                if (stop != nullptr && (stopped.load(std::memory_order_relaxed) || (*stop)())) {
                    stopped.store(true, std::memory_order_relaxed);
                    return;
                }
                outcomes[i] = playUntilStopped(params, profile, decisions, policy, seed, i + 1, stop, own, ownStock);
            }
            if (played) {
                // Counted in whole blocks, so that the counts told are the
                // same whichever block ends first (the short last one may end
                // before the others): the progress shown is the same in every
                // run.
                const std::lock_guard<std::mutex> lock(telling);
                ++blocksDone;
                played(std::min(count, blocksDone * block));
            }
        }
    };

    // Where the system gives fewer threads, fewer play.
    const int took = runOnWorkers(wanted, [&work](int thread) { work(static_cast<std::size_t>(thread)); });
    for (const std::vector<std::uint64_t>& own : counted) {
        for (std::size_t s = 0; s < own.size(); ++s) {
            (*stockOuts)[s] += own[s];
        }
    }
    for (const std::vector<OpeningStockSums>& own : stocked) {
        for (std::size_t s = 0; s < own.size(); ++s) {
            (*openingStock)[s].add(own[s]);
        }
    }
    return took;
}

}  // namespace vialpolicy
