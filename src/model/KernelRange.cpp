#include "model/KernelRange.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <vector>

namespace vialpolicy {

namespace {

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

// One line: which slot count is too long, at which probability, and the
// distribution that shows it.
std::string rangeFault(std::int64_t slots, const char* slotKind, const char* probabilityKind, double probability,
                       const std::string& outcomes, const Mass& mass) {
    std::ostringstream line;
    line << "vialpolicy: " << slots << ' ' << slotKind << " per session are beyond the range that double precision "
         << "can evaluate at " << probabilityKind << " of " << describe(probability) << ": the chances of "
         << outcomes << " sum to " << (mass.finite ? describe(mass.sum) : std::string("a value that is not finite"))
         << ", not 1";
    return line.str();
}

std::string laterSlotsFault(const ModelParameters& params, const SessionKernels& set, const std::string& outcomes,
                            const Mass& mass) {
    const std::int64_t later = static_cast<std::int64_t>(params.Timeslot) - params.hhat;
    return rangeFault(later, "later slots (slots minus opening slots)", "a slot probability", set.slotProb, outcomes,
                      mass);
}

std::string atSlot(const char* what, std::int64_t n) { return std::string(what) + " at slot " + std::to_string(n); }

std::string findSetFault(const SessionKernels& set, const ModelParameters& params, std::int64_t carriedLast) {
    const std::int64_t N = params.Timeslot;
    const std::int64_t M = params.hhat;
    const std::int64_t V = params.VSize;

    // The patients at the opening: the tail that the opening reads for the
    // last count is the sum of these same entries.
    Mass opening;
    for (std::int64_t a = 0; a <= M; ++a) {
        opening.add(set.openingArrivalsPmf[static_cast<std::size_t>(a)]);
    }
    if (!opening.complete()) {
        return rangeFault(M, "opening slots", "an opening slot probability", set.openingSlotProb,
                          "the number of patients at the opening", opening);
    }

    for (std::int64_t n = M + 1; n <= N; ++n) {
        // Opening a vial at n: it serves k patients and the session ends, or
        // its V-th further arrival falls at slot m.
        Mass open;
        for (std::int64_t k = 1; k <= std::min(V, N); ++k) {
            open.add(set.laterArrivalsPmf.at(n, k));
        }
        for (std::int64_t m = n + V; m <= N; ++m) {
            open.add(set.vialExhaustProb.at(n, m));
        }
        if (!open.complete()) {
            return laterSlotsFault(params, set, atSlot("the outcomes of opening a vial", n), open);
        }

        // Closing at n: k patients turned away, the tail lumped into the cutoff.
        Mass close;
        for (std::int64_t k = 1; k <= set.carryCutoff[static_cast<std::size_t>(n)]; ++k) {
            close.add(set.carryPmf.at(n, k));
        }
        if (!close.complete()) {
            return laterSlotsFault(params, set, atSlot("the numbers turned away when closing", n), close);
        }
    }

    // l doses left after the opening: up to l later patients are served from
    // them, or the (l+1)-th later arrival falls at slot m. From l = N-M on
    // every later patient is served and the distribution no longer changes.
    for (std::int64_t l = 0; l <= std::min(V - 1, N - M); ++l) {
        Mass leftover;
        for (std::int64_t k = 0; k <= l; ++k) {
            leftover.add(set.leftoverArrivals(k));
        }
        for (std::int64_t m = M + l + 1; m <= N; ++m) {
            leftover.add(set.leftoverExhaustProb.at(l + 1, m));
        }
        if (!leftover.complete()) {
            return laterSlotsFault(
                params, set, "the later patients served from " + std::to_string(l) + " doses left at the opening",
                leftover);
        }
    }

    // j patients carried into the opening, b of them coming back; read only
    // up to the largest count a session passes on.
    for (std::int64_t j = 0; j <= carriedLast; ++j) {
        Mass comeBack;
        for (std::int64_t b = 0; b <= j; ++b) {
            comeBack.add(set.returnPmf.at(j, b));
        }
        if (!comeBack.complete()) {
            return laterSlotsFault(params, set, "returns among " + std::to_string(j) + " turned-away patients",
                                   comeBack);
        }
    }
    return {};
}

}  // namespace

std::string findKernelRangeFault(const KernelTables& kernels, const ModelParameters& params) {
    // Without vials the induction evaluates nothing and reads no kernel.
    if (params.IInv < 1) {
        return {};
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
        std::string fault = findSetFault(kernels.kernelSets[s], params, carriedLast[s]);
        if (!fault.empty()) {
            return fault;
        }
    }
    return {};
}

}  // namespace vialpolicy
