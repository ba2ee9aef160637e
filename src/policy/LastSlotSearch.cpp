#include "policy/LastSlotSearch.h"

#include <algorithm>
#include <cstddef>
#include <limits>

#include "model/Deliveries.h"
#include "policy/VialStock.h"

namespace vialpolicy {

namespace {

// What rounding to a subnormal number can add to a value, absolutely, where
// the relative allowance does not hold: at most 2^-1075 an operation, over
// fewer than 2^60 operations, each carried to the start with weights that
// add up to about 1.
constexpr double subnormalSlack = 1e-300;

// Ranges evaluated a pass: four side by side cost less a range than one or
// two, and more would be cut before the bounds of the first ones are known.
constexpr std::size_t lanesPerPass = 4;

struct OpenRange {
    LastSlotRange range;
    double bound = 0.0;
    bool cut = false;  // cut from an earlier range rather than from the first pass's
};

std::int32_t width(const LastSlotRange& range) { return range.highest - range.lowest + 1; }

}  // namespace

double roundingAllowance(const ModelParameters& params) {
    // The longest chain of roundings to the first session's opening. Along
    // any chain of dependence a session is left through one opening (its
    // terms a and b summed: at most (M+1)(N+1) additions, three roundings
    // more in each term), one continuation (at most V k-terms and N m-terms,
    // three roundings in each) and one slot decision that leads to the next
    // session (at most N+V terms of three roundings); every other slot
    // decision on the chain leads to one vial fewer, at most as many as the
    // vials received over the horizon (D without deliveries).
    const double T = static_cast<double>(params.Nses) + 1.0;
    const double D = static_cast<double>(vialsEverDelivered(params)) + 1.0;
    const double N = static_cast<double>(params.Timeslot);
    const double M = static_cast<double>(params.hhat);
    const double V = static_cast<double>(params.VSize);
    const double opening = (M + 1.0) * (N + 1.0) + 3.0;
    const double continuation = V + N + 3.0;
    const double slot = N + V + 3.0;
    const double k = T * (opening + continuation + slot) + D * slot;
    constexpr double u = std::numeric_limits<double>::epsilon() / 2.0;
    if (!(k * u <= 1e-4)) {
        return 0.0;
    }
    // (1 + u)^k / (1 - u)^k <= exp(2.0001 k u) <= 1 + 2.0003 k u for such k;
    // the factor is rounded up by far more than its own rounding.
    return 1.0 + 8.0 * (k + 2.0) * u;
}

LastSlotSearchResult searchBestLastSlot(const ModelParameters& params, const KernelTables& kernels,
                                        const std::vector<InductionKernels>& rearranged, RuleWorkspace& workspace,
                                        std::int32_t around, const std::function<void(double)>& progress,
                                        const std::function<bool()>& stopRequested) {
    LastSlotSearchResult result;
    const LastSlotRange all{params.hhat, params.Timeslot};
    if (width(all) < 1) {
        return result;
    }
    const std::int32_t total = width(all);
    const double allowance = roundingAllowance(params);
    bool found = false;
    std::int32_t settled = 0;

    // A rule evaluated: only a strictly better one, or an equal one with a
    // smaller c, replaces the best so far, as when every c is taken in
    // ascending order.
    const auto consider = [&](std::int32_t c, double vaccinations) {
        if (!found || vaccinations > result.vaccinations ||
            (vaccinations == result.vaccinations && c < result.lastSlot)) {
            found = true;
            result.lastSlot = c;
            result.vaccinations = vaccinations;
        }
        ++settled;
    };

    std::vector<LastSlotRange> tasks;
    const auto add = [&tasks](std::int32_t lowest, std::int32_t highest) {
        if (lowest <= highest) {
            tasks.push_back({lowest, highest});
        }
    };
    if (allowance == 0.0 || total <= rulesInFlight || params.Nses < 1 || vialStockOf(params).vialsLast < 1) {
        // Without a useful allowance, or with few slots, every c at once.
        for (std::int32_t c = all.lowest; c <= all.highest; ++c) {
            add(c, c);
        }
    } else {
        // The slot the search starts from and the next one, and the ranges
        // on either side of them.
        const std::int32_t g = std::clamp(around, all.lowest, all.highest - 1);
        add(all.lowest, g - 1);
        add(g, g);
        add(g + 1, g + 1);
        add(g + 2, all.highest);
    }
    std::vector<OpenRange> open;
    while (!tasks.empty()) {
        const std::vector<double> values =
            evaluateLastSlotRanges(tasks, params, kernels, rearranged, workspace, stopRequested);
        ++result.passes;
        result.ranges += static_cast<std::int32_t>(tasks.size());
        if (stopRequested && stopRequested()) {
            return result;
        }
        for (std::size_t i = 0; i < tasks.size(); ++i) {
            if (width(tasks[i]) == 1) {
                consider(tasks[i].lowest, values[i]);
            } else {
                open.push_back({tasks[i], values[i], result.passes >= 2});
            }
        }
        tasks.clear();

        // A range whose bound, with all rounding can add, stays below the best
        // rule has no c that could equal it.
        const auto ruledOut = [&](const OpenRange& r) {
            return found && r.bound * allowance + subnormalSlack < result.vaccinations;
        };
        for (const OpenRange& r : open) {
            if (ruledOut(r)) {
                settled += width(r.range);
            }
        }
        std::erase_if(open, ruledOut);

        // The next pass: the ranges with the highest bounds first, each cut
        // into the rule next to the best so far and the rest of the range,
        // so that a range beside the best shrinks from that side while the
        // far ones wait, bounded as they are, for a better best. A range cut
        // before gives its side as many rules as the pass has lanes left:
        // the search is walking along it.
        std::sort(open.begin(), open.end(), [](const OpenRange& a, const OpenRange& b) {
            return a.bound > b.bound || (a.bound == b.bound && a.range.lowest < b.range.lowest);
        });
        std::size_t taken = 0;
        while (taken < open.size() && tasks.size() + 2 <= lanesPerPass) {
            const LastSlotRange r = open[taken].range;
            const std::int32_t lanesLeft = static_cast<std::int32_t>(lanesPerPass - tasks.size());
            const std::int32_t rules = std::min(open[taken].cut ? lanesLeft - 1 : 1, width(r) - 1);
            if (r.lowest > result.lastSlot) {
                for (std::int32_t c = r.lowest; c < r.lowest + rules; ++c) {
                    add(c, c);
                }
                add(r.lowest + rules, r.highest);
            } else {
                add(r.lowest, r.highest - rules);
                for (std::int32_t c = r.highest; c > r.highest - rules; --c) {
                    add(c, c);
                }
            }
            ++taken;
        }
        open.erase(open.begin(), open.begin() + static_cast<std::ptrdiff_t>(taken));
        if (progress) {
            progress(static_cast<double>(settled) / static_cast<double>(total));
        }
    }
    return result;
}

}  // namespace vialpolicy
