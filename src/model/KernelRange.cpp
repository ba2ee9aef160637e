#include "model/KernelRange.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <new>
#include <sstream>
#include <vector>

#include "model/ArrivalProfile.h"
#include "model/Deliveries.h"
#include "model/IntegerPower.h"

namespace vialpolicy {

namespace {

constexpr std::int32_t earlyRangeSlotLimit = 1 << 20;

// Lists of vial-runs-dry chances at least this long are bounded rather than
// formed entry by entry (see EntryReader::boundExhaust).
constexpr std::int64_t exhaustBoundFrom = 1024;
// The smallest first factor of a bounded running product: 2^-990, far above
// the smallest normal double (2^-1022), so that no rounding brings a step
// of the product near it.
constexpr double smallestBoundedFactor = 0x1p-990;

// The probabilities of the outcomes of one chance event, added in order.
struct Mass {
    double sum = 0.0;
    bool finite = true;

    void add(double probability) {
        finite = finite && std::isfinite(probability);
        sum = sum + probability;
    }
    // Written so that a sum that is not a number also fails.
    bool complete() const { return finite && std::abs(sum - 1.0) <= kernelMassTolerance; }
};

std::string describe(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

constexpr const char* laterSlots = "later slots (slots minus opening slots)";
constexpr const char* slotProbability = "a slot probability";

KernelRangeFault fault(std::int64_t slots, const char* slotKind, const char* probabilityKind, double probability,
                       std::string outcomes, const Mass& mass) {
    return {slots, slotKind, probabilityKind, probability, std::move(outcomes), mass.sum, mass.finite};
}

std::string atSlot(const char* what, std::int64_t n) { return std::string(what) + " at slot " + std::to_string(n); }

// The distributions of one kernel set, in the order they are looked at, from
// a reader that gives the mass of each: the computed tables, or the early
// check's entries formed one by one. A reader answers nullopt when it cannot
// tell (its budget ran out); the walk then stops undecided.
template <typename Reader>
EarlyRangeVerdict walkDistributions(Reader& kernels, const ModelParameters& params, double p, double p1) {
    const std::int64_t N = params.Timeslot;
    const std::int64_t M = params.hhat;
    const std::int64_t V = params.VSize;
    const std::int64_t later = N - M;
    const auto refuse = [](KernelRangeFault found) { return EarlyRangeVerdict{true, std::move(found)}; };

    // The patients at the opening: the tail that the opening reads for the
    // last count is the sum of these same entries.
    std::optional<Mass> mass = kernels.openingMass();
    if (!mass) {
        return {};
    }
    if (!mass->complete()) {
        return refuse(fault(M, "opening slots", "an opening slot probability", p1,
                            "the number of patients at the opening", *mass));
    }

    for (std::int64_t n = M + 1; n <= N; ++n) {
        // Opening a vial at n: it serves k patients and the session ends, or
        // its V-th further arrival falls at slot m.
        if (!(mass = kernels.openMass(n))) {
            return {};
        }
        if (!mass->complete()) {
            return refuse(fault(later, laterSlots, slotProbability, p, atSlot("the outcomes of opening a vial", n),
                                *mass));
        }
        // Closing at n: k patients turned away, the tail lumped into the cutoff.
        if (!(mass = kernels.closeMass(n))) {
            return {};
        }
        if (!mass->complete()) {
            return refuse(fault(later, laterSlots, slotProbability, p,
                                atSlot("the numbers turned away when closing", n), *mass));
        }
    }

    // l doses left after the opening: up to l later patients are served from
    // them, or the (l+1)-th later arrival falls at slot m. From l = N-M on
    // every later patient is served and the distribution no longer changes.
    for (std::int64_t l = 0; l <= std::min(V - 1, later); ++l) {
        if (!(mass = kernels.leftoverMass(l))) {
            return {};
        }
        if (!mass->complete()) {
            return refuse(fault(later, laterSlots, slotProbability, p,
                                "the later patients served from " + std::to_string(l) + " doses left at the opening",
                                *mass));
        }
    }

    // j patients carried into the opening, b of them coming back; read only
    // up to the largest count a session passes on.
    const std::optional<std::int64_t> carriedLast = kernels.carriedLast();
    if (!carriedLast) {
        return {};
    }
    for (std::int64_t j = 0; j <= *carriedLast; ++j) {
        if (!(mass = kernels.returnMass(j))) {
            return {};
        }
        if (!mass->complete()) {
            return refuse(fault(later, laterSlots, slotProbability, p,
                                "returns among " + std::to_string(j) + " turned-away patients", *mass));
        }
    }
    return {true, std::nullopt};
}

// The computed tables of one kernel set.
struct TableReader {
    const SessionKernels& set;
    const ModelParameters& params;
    std::int64_t carried;

    std::optional<Mass> openingMass() const {
        Mass opening;
        for (std::int64_t a = 0; a <= params.hhat; ++a) {
            opening.add(set.openingArrivalsPmf[static_cast<std::size_t>(a)]);
        }
        return opening;
    }
    std::optional<Mass> openMass(std::int64_t n) const {
        const std::int64_t N = params.Timeslot;
        const std::int64_t V = params.VSize;
        Mass open;
        for (std::int64_t k = 1; k <= std::min(V, N); ++k) {
            open.add(set.laterArrivalsPmf.at(n, k));
        }
        for (std::int64_t m = n + V; m <= N; ++m) {
            open.add(set.vialExhaustProb.at(n, m));
        }
        return open;
    }
    std::optional<Mass> closeMass(std::int64_t n) const {
        Mass close;
        for (std::int64_t k = 1; k <= set.carryCutoff[static_cast<std::size_t>(n)]; ++k) {
            close.add(set.carryPmf.at(n, k));
        }
        return close;
    }
    std::optional<Mass> leftoverMass(std::int64_t l) const {
        Mass leftover;
        for (std::int64_t k = 0; k <= l; ++k) {
            leftover.add(set.leftoverArrivals(k));
        }
        for (std::int64_t m = params.hhat + l + 1; m <= params.Timeslot; ++m) {
            leftover.add(set.leftoverExhaustProb.at(l + 1, m));
        }
        return leftover;
    }
    std::optional<std::int64_t> carriedLast() const { return carried; }
    std::optional<Mass> returnMass(std::int64_t j) const {
        Mass comeBack;
        for (std::int64_t b = 0; b <= j; ++b) {
            comeBack.add(set.returnPmf.at(j, b));
        }
        return comeBack;
    }
};

// The entries of the kernels formed one at a time, each by exactly the
// operations that form it in the kernel tables (a product of two powers, then
// a running product of (F(i) * v) / i), so that every sum comes out the
// same, bit for bit. A running product that reaches 0 or a value that is not
// finite keeps it to the end, so it stops there. Every step of a running
// product and of a tail sum counts against the budget.
struct EntryReader {
    const ModelParameters& params;
    double p;
    double p1;
    std::uint64_t budget;
    std::uint64_t& steps;  // shared by the readers of every kernel set of a run
    // The largest count of turned-away patients a session with these kernels
    // is carried into; nullopt when the budget ran out.
    std::function<std::optional<std::int64_t>()> carriedLastOf{};
    std::vector<double> exhaust{};   // the vial opened at n runs dry at n+V+K: the same for every n
    std::vector<double> leftover{};  // k of the later slots filled
    std::vector<double> entries{};   // one close distribution

    bool spent() const { return steps > budget; }

    template <typename Factor>
    double term(double first, double second, std::int64_t K, Factor F) {
        double v = first * second;
        for (std::int64_t i = 1; i <= K; ++i) {
            if (v == 0.0 || !std::isfinite(v)) {
                steps += 1;
                return v;
            }
            v = (static_cast<double>(F(i)) * v) / static_cast<double>(i);
        }
        steps += static_cast<std::uint64_t>(K) + 1;
        return v;
    }
    static double power(double x, std::int64_t k) { return integerPower(x, static_cast<std::int32_t>(k)); }

    std::optional<Mass> openingMass() {
        const std::int64_t M = params.hhat;
        const double notP1 = 1.0 - p1;
        Mass opening;
        for (std::int64_t a = 0; a <= M && opening.finite; ++a) {
            const std::int64_t K = M - a;
            opening.add(term(power(p1, a), power(notP1, K), K, [M](std::int64_t i) { return M - i + 1; }));
            if (spent()) {
                return std::nullopt;
            }
        }
        return opening;
    }

    std::optional<Mass> openMass(std::int64_t n) {
        const std::int64_t N = params.Timeslot;
        const std::int64_t V = params.VSize;
        const double notP = 1.0 - p;
        Mass open;
        // Entries with k - 1 beyond the N - n slots that follow are zeros of the table.
        for (std::int64_t k = 1; k <= std::min({V, N, N - n + 1}) && open.finite; ++k) {
            const std::int64_t K = (N - n) - (k - 1);
            open.add(term(power(p, k - 1), power(notP, K), K, [k](std::int64_t i) { return k + i - 1; }));
            if (spent()) {
                return std::nullopt;
            }
        }
        if (std::optional<Mass> bounded = boundedOpenMass(n, open)) {
            return bounded;
        }
        for (std::int64_t m = n + V; m <= N && open.finite; ++m) {
            const std::int64_t K = m - n - V;
            while (static_cast<std::int64_t>(exhaust.size()) <= K) {
                const std::int64_t k = static_cast<std::int64_t>(exhaust.size());
                exhaust.push_back(term(power(p, V), power(notP, k), k, [V](std::int64_t i) { return V + i - 1; }));
                if (spent()) {
                    return std::nullopt;
                }
            }
            open.add(exhaust[static_cast<std::size_t>(K)]);
        }
        return open;
    }

    // The chances that the vial opened at n runs dry: one running product of
    // up to N steps for each of up to N slots, more than a second's work for
    // a few thousand slots, and in range whenever the first factor of every
    // product is a normal number (each step then multiplies by
    // (V+i-1)/i >= 1 towards a probability, so nothing underflows or
    // overflows on the way). Such a list is followed by a recurrence of three
    // operations an entry, approxExhaust[K] = ((approxExhaust[K-1] * q) *
    // (V+K-1)) / K. Both forms of an entry are within 2(V+3K+1) rounding
    // errors of the same exact value (the powers add one rounding a factor,
    // the running product two a step, the recurrence three a step), so the
    // sum of a distribution is known to within a bound without forming its
    // entries one by one; when that bound cannot tell whether the sum is
    // within kernelMassTolerance of 1, the entries are formed after all.
    bool exhaustBounded = false;
    bool exhaustBoundTried = false;
    std::vector<double> approxExhaust{};

    void boundExhaust(std::int64_t lastK) {
        exhaustBoundTried = true;
        const std::int64_t V = params.VSize;
        const double notP = 1.0 - p;
        // Short lists are formed in full in little time.
        if (lastK < exhaustBoundFrom) {
            return;
        }
        // Every first factor at least the smallest one, p^V * q^lastK, far
        // above the smallest normal number.
        if (!(power(p, V) * power(notP, lastK) >= smallestBoundedFactor)) {
            return;
        }
        approxExhaust.reserve(static_cast<std::size_t>(lastK) + 1);
        approxExhaust.push_back(power(p, V));
        for (std::int64_t K = 1; K <= lastK; ++K) {
            approxExhaust.push_back(((approxExhaust.back() * notP) * static_cast<double>(V + K - 1)) /
                                    static_cast<double>(K));
        }
        steps += static_cast<std::uint64_t>(lastK) + 1;
        exhaustBounded = true;
    }

    // The mass of opening a vial at n from the entries formed so far (those
    // the vial serves before the session ends) and the bounded list, when
    // the bound decides that it is complete; nullopt to form every entry.
    std::optional<Mass> boundedOpenMass(std::int64_t n, const Mass& served) {
        const std::int64_t N = params.Timeslot;
        const std::int64_t V = params.VSize;
        const std::int64_t lastK = N - n - V;
        if (lastK < 0 || !served.finite) {
            return std::nullopt;
        }
        if (!exhaustBoundTried) {
            boundExhaust(lastK);  // the first n has the longest list
        }
        if (!exhaustBounded || lastK >= static_cast<std::int64_t>(approxExhaust.size())) {
            return std::nullopt;
        }
        Mass open = served;
        for (std::int64_t K = 0; K <= lastK; ++K) {
            open.add(approxExhaust[static_cast<std::size_t>(K)]);
        }
        steps += static_cast<std::uint64_t>(lastK) + 1;
        // The entries differ from their approximations by at most
        // 2(V+3K+1) roundings of each, and the two sums of the same number
        // of terms by their count of roundings of the whole; each rounding
        // is at most 2^-53 of what it rounds, and every term is positive, so
        // the whole is at most that many roundings of the sum (the factor
        // 1.01 covers the sum's own rounding and the errors' products).
        const double terms = static_cast<double>(N - n + 1) + static_cast<double>(lastK) + 1.0;
        const double roundings = 2.0 * (static_cast<double>(V) + 3.0 * static_cast<double>(lastK) + 2.0) +
                                 2.0 * terms + 8.0;
        const double bound = roundings * 0x1p-53 * 1.01 * open.sum;
        if (open.finite && std::abs(open.sum - 1.0) + bound <= 0.99 * kernelMassTolerance) {
            return open;  // complete: the formed sum lies within the tolerance as well
        }
        return std::nullopt;
    }

    // The chances of closing at n and turning k patients away, k = 1..N-n+1
    // (entries[k]), and the largest count the close option tracks: one more
    // than the last k with at least k-1 further arrivals more likely than the
    // threshold. Each tail is summed from its own k upwards, as the tables do.
    // nullopt when the budget ran out.
    std::optional<std::int64_t> closeEntries(std::int64_t n, double& cutoffTail) {
        const std::int64_t L = params.Timeslot - n;
        const double notP = 1.0 - p;
        entries.assign(static_cast<std::size_t>(L) + 2, 0.0);
        for (std::int64_t k = 1; k <= L + 1; ++k) {
            const std::int64_t K = L - k + 1;
            entries[static_cast<std::size_t>(k)] =
                term(power(p, k - 1), power(notP, K), K, [L](std::int64_t i) { return L - i + 1; });
            if (spent()) {
                return std::nullopt;
            }
        }
        cutoffTail = 0.0;  // the tail beyond every count is never summed
        // Adding an exact zero changes no sum, so the tails of the counts
        // beyond the last entry that is not zero are zero, and every tail
        // ends its sum there.
        std::int64_t last = L + 1;
        while (last >= 1 && entries[static_cast<std::size_t>(last)] == 0.0) {
            --last;
        }
        steps += static_cast<std::uint64_t>(L + 1 - last);
        for (std::int64_t k = last; k >= 1; --k) {
            double tail = 0.0;
            for (std::int64_t c = k; c <= last; ++c) {
                tail = tail + entries[static_cast<std::size_t>(c)];
            }
            steps += static_cast<std::uint64_t>(last + 1 - k);
            if (spent()) {
                return std::nullopt;
            }
            if (tail > carryTailThreshold) {
                return k + 1;
            }
            cutoffTail = tail;
        }
        cutoffTail = 0.0;
        return 0;
    }

    std::optional<Mass> closeMass(std::int64_t n) {
        double cutoffTail = 0.0;
        const std::optional<std::int64_t> cutoff = closeEntries(n, cutoffTail);
        if (!cutoff) {
            return std::nullopt;
        }
        // Counts below the cutoff as they are; the cutoff itself holds the lumped tail.
        Mass close;
        for (std::int64_t k = 1; k <= *cutoff; ++k) {
            close.add(k < *cutoff ? entries[static_cast<std::size_t>(k)] : cutoffTail);
        }
        return close;
    }

    std::optional<Mass> leftoverMass(std::int64_t l) {
        const std::int64_t N = params.Timeslot;
        const std::int64_t M = params.hhat;
        const double notP = 1.0 - p;
        while (static_cast<std::int64_t>(leftover.size()) <= l) {
            const std::int64_t k = static_cast<std::int64_t>(leftover.size());
            const std::int64_t K = N - M - k;
            leftover.push_back(term(power(p, k), power(notP, K), K, [N, M](std::int64_t i) { return N - M - i + 1; }));
            if (spent()) {
                return std::nullopt;
            }
        }
        Mass served;
        for (std::int64_t k = 0; k <= l; ++k) {
            served.add(leftover[static_cast<std::size_t>(k)]);
        }
        const std::int64_t k = l + 1;
        for (std::int64_t m = M + k; m <= N && served.finite; ++m) {
            const std::int64_t K = m - M - k;
            served.add(term(power(p, k), power(notP, K), K, [k](std::int64_t i) { return k + i - 1; }));
            if (spent()) {
                return std::nullopt;
            }
        }
        return served;
    }

    std::optional<std::int64_t> carriedLast() { return carriedLastOf(); }

    std::optional<Mass> returnMass(std::int64_t j) {
        const double q = params.returnProbability;
        const double notQ = 1.0 - q;
        Mass comeBack;
        for (std::int64_t b = 0; b <= j && comeBack.finite; ++b) {
            const std::int64_t K = j - b;
            comeBack.add(term(power(q, b), power(notQ, K), K, [j](std::int64_t i) { return j - i + 1; }));
            if (spent()) {
                return std::nullopt;
            }
        }
        return comeBack;
    }
};

// The kernel sets of a run as the tables hold them: one per distinct pair
// of slot probabilities (bit for bit), in the order of the first session,
// t = 1 up, that has it. Session t opens with the patients turned away by
// session t + 1, the one before it in the calendar, at most the cutoff of
// that session's opening slot: senders lists, for the sessions of each set,
// the sets of the sessions that send them patients.
struct EarlySets {
    std::vector<SlotProbabilities> probabilities;
    // The senders of set s are sender[senderStart[s]] .. sender[senderStart[s + 1] - 1].
    std::vector<std::size_t> senderStart;
    std::vector<std::size_t> sender;
};

// Sessions with a profile of their own are looked at only up to this many;
// beyond it the full check decides, after the memory check.
constexpr std::int32_t earlyRangeSessionLimit = 1 << 20;

EarlySets earlySetsOf(const ModelParameters& params) {
    const std::int32_t T = params.Nses;
    EarlySets sets;
    if (params.sessionDemand.empty() && params.rateRatio == 1.0) {
        // The even spread: every session has the same probabilities.
        sets.probabilities = sessionKernelProbabilities(params, nullptr);
        sets.senderStart = {0, T >= 2 ? std::size_t{1} : std::size_t{0}};
        sets.sender.assign(sets.senderStart[1], 0);
        return sets;
    }
    if (T > earlyRangeSessionLimit) {
        return sets;
    }
    const std::size_t sessions = static_cast<std::size_t>(T);
    std::vector<std::size_t> setOf;
    sets.probabilities = sessionKernelProbabilities(params, &setOf);
    // Session t < T of set setOf[t] receives from set setOf[t + 1]; grouped by set.
    sets.senderStart.assign(sets.probabilities.size() + 1, 0);
    for (std::size_t t = 1; t < sessions; ++t) {
        ++sets.senderStart[setOf[t] + 1];
    }
    for (std::size_t s = 1; s < sets.senderStart.size(); ++s) {
        sets.senderStart[s] += sets.senderStart[s - 1];
    }
    sets.sender.resize(sessions > 0 ? sessions - 1 : 0);
    std::vector<std::size_t> filled(sets.senderStart.begin(), sets.senderStart.end() - 1);
    for (std::size_t t = 1; t < sessions; ++t) {
        sets.sender[filled[setOf[t]]++] = setOf[t + 1];
    }
    return sets;
}

}  // namespace

std::string describeKernelRangeFault(const KernelRangeFault& found, const char* program) {
    std::ostringstream line;
    if (program != nullptr && *program != '\0') {
        line << program << ": ";
    }
    line << found.slots << ' ' << found.slotKind
         << " per session are beyond the range that double precision can evaluate at " << found.probabilityKind
         << " of " << describe(found.probability) << ": the chances of " << found.outcomes << " sum to "
         << (found.massFinite ? describe(found.massSum) : std::string("a value that is not finite")) << ", not 1";
    return line.str();
}

std::optional<KernelRangeFault> findKernelRangeFault(const KernelTables& kernels, const ModelParameters& params) {
    // Without vials, at the start or delivered later, the induction
    // evaluates nothing and reads no kernel.
    if (vialsEverDelivered(params) < 1) {
        return std::nullopt;
    }

    // Session t opens with at most carryCutoff[M] of session t+1 carried
    // patients, never more than the N-M its tables hold.
    const std::int64_t T = params.Nses;
    const std::int64_t later = static_cast<std::int64_t>(params.Timeslot) - params.hhat;
    std::vector<std::int64_t> carriedLast(kernels.kernelSets.size(), 0);
    for (std::int64_t t = 1; t < T; ++t) {
        const std::size_t set = static_cast<std::size_t>(kernels.kernelOfSession[static_cast<std::size_t>(t)]);
        const std::int64_t carried = std::min<std::int64_t>(kernels.openingCarryCutoff[static_cast<std::size_t>(t) + 1], later);
        carriedLast[set] = std::max(carriedLast[set], carried);
    }

    for (std::size_t s = 0; s < kernels.kernelSets.size(); ++s) {
        const SessionKernels& set = kernels.kernelSets[s];
        TableReader reader{set, params, carriedLast[s]};
        EarlyRangeVerdict verdict = walkDistributions(reader, params, set.slotProb, set.openingSlotProb);
        if (verdict.fault) {
            return verdict.fault;
        }
    }
    return std::nullopt;
}

EarlyRangeVerdict findEarlyKernelRangeFault(const ModelParameters& params, std::uint64_t stepBudget) {
    if (vialsEverDelivered(params) < 1 || params.Nses < 1) {
        return {true, std::nullopt};  // nothing is evaluated, so nothing needs to be in range
    }
    // Sessions of more than a million slots need more memory for their
    // kernels than any machine has; the memory check refuses them.
    if (params.Timeslot > earlyRangeSlotLimit) {
        return {};
    }
    try {
        const EarlySets sets = earlySetsOf(params);
        if (sets.probabilities.empty()) {
            return {};
        }
        std::uint64_t steps = 0;
        const std::int64_t later = std::int64_t{params.Timeslot} - params.hhat;

        // carryCutoff[M] of each set, formed once, when the returns of a set
        // whose sessions it sends patients to are walked.
        std::vector<std::optional<std::int64_t>> openingCutoff(sets.probabilities.size());
        const auto cutoffOf = [&](std::size_t set) -> std::optional<std::int64_t> {
            if (!openingCutoff[set]) {
                const SlotProbabilities& of = sets.probabilities[set];
                EntryReader reader{params, of.later, of.opening, stepBudget, steps};
                double unused = 0.0;
                openingCutoff[set] = reader.closeEntries(params.hhat, unused);
            }
            return openingCutoff[set];
        };

        for (std::size_t set = 0; set < sets.probabilities.size(); ++set) {
            const SlotProbabilities& of = sets.probabilities[set];
            EntryReader reader{params, of.later, of.opening, stepBudget, steps};
            // A session passes on at most the cutoff of the opening slot of
            // the session after it, and never more than the later slots.
            reader.carriedLastOf = [&, set]() -> std::optional<std::int64_t> {
                std::int64_t carried = 0;
                for (std::size_t i = sets.senderStart[set]; i < sets.senderStart[set + 1]; ++i) {
                    const std::optional<std::int64_t> cutoff = cutoffOf(sets.sender[i]);
                    if (!cutoff) {
                        return std::nullopt;
                    }
                    carried = std::max(carried, std::min(*cutoff, later));
                }
                return carried;
            };
            EarlyRangeVerdict verdict = walkDistributions(reader, params, of.later, of.opening);
            if (!verdict.decided || verdict.fault) {
                return verdict;
            }
        }
        return {true, std::nullopt};
    } catch (const std::bad_alloc&) {
        return {};  // the full check decides, if the run fits at all
    } catch (const std::length_error&) {
        return {};
    }
}

}  // namespace vialpolicy
