#include "policy/DemandRobustness.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "model/ArrivalProfile.h"
#include "model/KernelTables.h"
#include "model/TableShapes.h"
#include "policy/InductionKernels.h"
#include "policy/LastSlotSearch.h"
#include "policy/RuleEvaluation.h"
#include "policy/VialStock.h"

namespace vialpolicy {

namespace {

std::size_t index(std::int64_t value) { return static_cast<std::size_t>(value); }

// What rounding to a subnormal number can add to a value, absolutely (as in
// LastSlotSearch.cpp).
constexpr double subnormalSlack = 1e-300;

// Ranges a round of the search takes: each is evaluated at every demand it
// has not been ruled out at, so a round costs up to one pass a demand.
constexpr std::size_t lanesPerRound = 4;

// One true demand: its parameters and kernels, computed as a run of the
// calculator with that demand computes them.
struct DemandPoint {
    ModelParameters params;
    ArrivalProfile profile;
    KernelTables kernels;
    std::vector<InductionKernels> rearranged;
    double optimal = 0.0;  // the optimal policy's expected vaccinations there
};

ModelParameters parametersAtShare(const ModelParameters& params, double share) {
    ModelParameters at = params;
    at.TDem = params.TDem * share;
    return at;
}

void prepareDemand(DemandPoint& point, const ModelParameters& estimate, double share) {
    point.params = parametersAtShare(estimate, share);
    allocateArrivalProfile(point.profile, point.params);
    computeArrivalProfile(point.profile, point.params);
    allocateKernelTables(point.kernels, point.profile, point.params, KernelSharing::byProbabilities);
    computeKernelTables(point.kernels, point.params);
    point.rearranged.resize(point.kernels.kernelSets.size());
    for (std::size_t s = 0; s < point.kernels.kernelSets.size(); ++s) {
        allocateInductionKernels(point.rearranged[s], point.params);
        prepareInductionKernels(point.rearranged[s], point.kernels.kernelSets[s], point.params);
    }
}

// Runs job(i, worker) for i = 0..count-1 on up to `workers` threads, each
// worker with its own number; a thread that cannot be started leaves its
// share to the others (the calling thread is one of them). The first
// exception a job throws is thrown again once every thread has ended.
void runSideBySide(std::size_t count, int workers, const std::function<void(std::size_t, std::size_t)>& job) {
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    const auto work = [&](std::size_t worker) {
        for (std::size_t i = next++; i < count; i = next++) {
            try {
                job(i, worker);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(failureLock);
                if (!failure) {
                    failure = std::current_exception();
                }
                next = count;
            }
        }
    };
    std::vector<std::thread> threads;
    const std::size_t wanted = std::min(count, index(std::max(workers, 1)));
    for (std::size_t worker = 1; worker < wanted; ++worker) {
        try {
            threads.emplace_back(work, worker);
        } catch (const std::system_error&) {
            break;
        }
    }
    work(0);
    for (std::thread& thread : threads) {
        thread.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// The policy that follows one range everywhere.
SteppedLastSlotRanges everywhere(LastSlotRange range) { return {{range}, {}}; }

// The rows of a policy whose slot changes with the step: one for each c = M..N.
std::vector<LastSlotRange> everyLastSlot(const ModelParameters& params) {
    std::vector<LastSlotRange> rows;
    for (std::int32_t c = params.hhat; c <= params.Timeslot; ++c) {
        rows.push_back({c, c});
    }
    return rows;
}

// A range of the search: its bound on the worst share of each of its rules,
// the smallest over the demands it has been evaluated at so far.
struct SearchRange {
    LastSlotRange range;
    double bound = std::numeric_limits<double>::infinity();
    bool cut = false;  // cut from an earlier range rather than from the first round's
    std::vector<double> values;  // a rule's vaccinations at each demand (a range of one slot)
    std::size_t demandsSeen = 0;  // the demands it has been evaluated at
};

std::int32_t width(const LastSlotRange& range) { return range.highest - range.lowest + 1; }

}  // namespace

std::vector<double> defaultDemandShares() { return {0.7, 0.8, 0.9, 1.0, 1.1, 1.2, 1.3}; }

double shareOfOptimal(double value, double optimal) { return optimal == 0.0 ? 1.0 : value / optimal; }

std::uint64_t demandRobustnessBytes(const ModelParameters& params, const std::vector<double>& shares, int workers) {
    std::uint64_t bytes = 0;
    for (const double share : shares) {
        const ModelParameters at = parametersAtShare(params, share);
        const auto sets = static_cast<std::uint64_t>(countKernelSets(at, KernelSharing::byProbabilities));
        bytes = saturatingAdd(bytes, arrivalProfileBytes(at));
        bytes = saturatingAdd(bytes, kernelTablesBytes(at, KernelSharing::byProbabilities));
        bytes = saturatingAdd(bytes, saturatingMultiply(sets, inductionKernelsBytes(at)));
    }
    const std::uint64_t side = std::min<std::uint64_t>(shares.size(), static_cast<std::uint64_t>(std::max(workers, 1)));
    const std::int32_t rows = std::max(params.Timeslot - params.hhat + 1, 1);
    return saturatingAdd(bytes, saturatingMultiply(side, ruleWorkspaceBytes(params, rows)));
}

DemandRobustness evaluateUnderDemands(const ModelParameters& params, const std::vector<double>& shares,
                                      const EstimateAdvice& advice, int workers,
                                      const std::function<bool()>& stopRequested) {
    DemandRobustness result;
    const std::int32_t T = params.Nses;
    const std::int32_t M = params.hhat;
    const std::int32_t N = params.Timeslot;
    const std::size_t S = shares.size();
    result.demands.resize(S);
    if (S == 0 || N < M) {
        return result;
    }

    // Every demand's kernels, and a workspace for each demand evaluated at once.
    std::vector<DemandPoint> points(S);
    const int sideBySide = static_cast<int>(std::min(S, index(std::max(workers, 1))));
    runSideBySide(S, sideBySide, [&](std::size_t s, std::size_t) { prepareDemand(points[s], params, shares[s]); });
    std::vector<RuleWorkspace> workspaces(index(sideBySide));
    for (RuleWorkspace& workspace : workspaces) {
        allocateRuleWorkspace(workspace, params, std::max(N - M + 1, 1));
    }

    // The advice's fixed policies, the same at every demand.
    const bool hasBest = advice.bestLastSlot.has_value() && advice.bestLastSlot.value_or(M) >= M &&
                         advice.bestLastSlot.value_or(M) <= N;
    const std::int32_t estimateBest = hasBest ? advice.bestLastSlot.value_or(M) : M;
    std::vector<SteppedLastSlotRanges> fixed;
    fixed.push_back(everywhere({M, N}));  // the optimal policy of each demand
    if (advice.results != nullptr) {
        const ResultTables& tables = *advice.results;
        fixed.push_back({everyLastSlot(params), [&tables, M, N](std::int32_t t, std::int32_t d) {
                             return index(std::clamp(tables.optimalClose.at(index(t), index(d)), M, N) - M);
                         }});
    }
    const std::size_t cardLane = fixed.size();
    if (advice.card) {
        const BandedLastSlotRule& card = *advice.card;
        fixed.push_back({everyLastSlot(params), [&card, T, M, N](std::int32_t t, std::int32_t d) {
                             return index(std::clamp(card.lastSlot[bandedCell(card, T - t + 1, d)], M, N) - M);
                         }});
    }

    // The search's state: the best rule so far, taken as evaluating every c
    // in ascending order would take it (a strictly higher worst share, or an
    // equal one with a smaller c).
    bool found = false;
    std::int32_t bestC = M;
    double bestShare = 0.0;
    std::map<std::int32_t, std::vector<double>> ruleValues;
    const auto ruledOut = [&](const SearchRange& r) {
        return found && (r.bound < bestShare || (r.bound == bestShare && r.range.lowest > bestC));
    };
    const double allowance = roundingAllowance(params);

    // A round: the ranges at every demand (the demands in `order`, up to
    // sideBySide of them at once), in the first round each demand's passes
    // with the advice's policies first; a range is left out at the demands
    // after the one that rules it out.
    std::vector<double> fixedValues(S * fixed.size(), 0.0);
    const auto runRound = [&](std::vector<SearchRange>& ranges, const std::vector<std::size_t>& order,
                              bool withFixed) {
        for (std::size_t from = 0; from < order.size(); from += index(sideBySide)) {
            std::vector<std::size_t> alive;
            for (std::size_t i = 0; i < ranges.size(); ++i) {
                if (!ruledOut(ranges[i])) {
                    alive.push_back(i);
                }
            }
            if (alive.empty() && !withFixed) {
                return;
            }
            const std::size_t batch = std::min(index(sideBySide), order.size() - from);
            std::vector<std::vector<double>> values(batch);
            runSideBySide(batch, sideBySide, [&](std::size_t b, std::size_t worker) {
                const DemandPoint& point = points[order[from + b]];
                std::vector<SteppedLastSlotRanges> lanes;
                if (withFixed) {
                    lanes = fixed;
                }
                for (const std::size_t i : alive) {
                    lanes.push_back(everywhere(ranges[i].range));
                }
                values[b] = evaluateSteppedLastSlotRanges(lanes, point.params, point.kernels, point.rearranged,
                                                          workspaces[worker], stopRequested);
            });
            for (std::size_t b = 0; b < batch; ++b) {
                const std::size_t s = order[from + b];
                const std::size_t first = withFixed ? fixed.size() : 0;
                ++result.passes;
                result.lanes += static_cast<std::int32_t>(values[b].size());
                if (withFixed) {
                    std::copy(values[b].begin(), values[b].begin() + static_cast<std::ptrdiff_t>(first),
                              fixedValues.begin() + static_cast<std::ptrdiff_t>(s * fixed.size()));
                    points[s].optimal = values[b][0];
                }
                const double optimal = points[s].optimal;
                for (std::size_t a = 0; a < alive.size(); ++a) {
                    SearchRange& r = ranges[alive[a]];
                    const double v = values[b][first + a];
                    double bound = 0.0;
                    if (width(r.range) == 1) {
                        r.values.resize(S, 0.0);
                        r.values[s] = v;
                        bound = shareOfOptimal(v, optimal);
                    } else {
                        // Every rule of the range vaccinates at most the bound
                        // widened by the allowance, and division keeps the order.
                        bound = optimal == 0.0 ? 1.0 : (v * allowance + subnormalSlack) / optimal;
                    }
                    r.bound = std::min(r.bound, bound);
                    ++r.demandsSeen;
                }
            }
            if (stopRequested && stopRequested()) {
                return;
            }
        }
    };
    const auto consider = [&](const SearchRange& r) {
        const std::int32_t c = r.range.lowest;
        ruleValues[c] = r.values;
        if (!found || r.bound > bestShare || (r.bound == bestShare && c < bestC)) {
            found = true;
            bestC = c;
            bestShare = r.bound;
        }
    };

    // The first round: the advice and the optimal policy at every demand,
    // with the estimate's best c, always opening (c = N) and the ranges on
    // either side of them; or, without a useful allowance or with few slots,
    // every c at once.
    std::vector<SearchRange> tasks;
    const auto add = [&tasks](std::int32_t lowest, std::int32_t highest, bool cut) {
        if (lowest <= highest) {
            tasks.push_back({{lowest, highest}, std::numeric_limits<double>::infinity(), cut, {}, 0});
        }
    };
    if (allowance == 0.0 || N - M + 1 <= rulesInFlight || T < 1 || vialStockOf(params).vialsLast < 1) {
        for (std::int32_t c = M; c <= N; ++c) {
            add(c, c, false);
        }
    } else {
        // The lanes the first round's passes have beside the advice: always
        // opening, the range above the estimate's best c, that c and the
        // slots below it, one by one, and the range below those, cut as a
        // range the search walks along.
        const std::int32_t g = hasBest ? std::min(estimateBest, N - 1) : (M + N) / 2;
        std::int32_t lanes = std::max(rulesInFlight - static_cast<std::int32_t>(fixed.size()), 3);
        add(N, N, false);
        --lanes;
        if (g + 1 <= N - 1) {
            add(g + 1, N - 1, false);
            --lanes;
        }
        std::int32_t lowest = g;
        for (; lanes > 1 && lowest >= M; --lowest, --lanes) {
            add(lowest, lowest, false);
        }
        add(M, lowest, true);
    }
    std::vector<std::size_t> order(S);
    for (std::size_t s = 0; s < S; ++s) {
        order[s] = s;
    }
    std::vector<SearchRange> open;
    bool first = true;
    while (!tasks.empty() || first) {
        runRound(tasks, order, first);
        first = false;
        if (stopRequested && stopRequested()) {
            return result;
        }
        // A rule seen at every demand has its worst share; a range not ruled
        // out waits with its bound.
        for (SearchRange& r : tasks) {
            if (r.demandsSeen < S) {
                continue;
            }
            if (width(r.range) == 1) {
                consider(r);
            } else {
                open.push_back(r);
            }
        }
        tasks.clear();
        std::erase_if(open, ruledOut);

        // The next round: the ranges with the highest bounds first, each cut
        // into the rule next to the best so far and the rest of the range, as
        // the search for the best c of one demand cuts them.
        std::sort(open.begin(), open.end(), [](const SearchRange& a, const SearchRange& b) {
            return a.bound > b.bound || (a.bound == b.bound && a.range.lowest < b.range.lowest);
        });
        std::size_t taken = 0;
        while (taken < open.size() && tasks.size() + 2 <= lanesPerRound) {
            const LastSlotRange r = open[taken].range;
            const std::int32_t lanesLeft = static_cast<std::int32_t>(lanesPerRound - tasks.size());
            const std::int32_t rules = std::min(open[taken].cut ? lanesLeft - 1 : 1, width(r) - 1);
            if (r.lowest > bestC) {
                for (std::int32_t c = r.lowest; c < r.lowest + rules; ++c) {
                    add(c, c, true);
                }
                add(r.lowest + rules, r.highest, true);
            } else {
                add(r.lowest, r.highest - rules, true);
                for (std::int32_t c = r.highest; c > r.highest - rules; --c) {
                    add(c, c, true);
                }
            }
            ++taken;
        }
        open.erase(open.begin(), open.begin() + static_cast<std::ptrdiff_t>(taken));

        // The demands where the best rule so far fares worst first: a range
        // is most often ruled out there.
        if (found) {
            const std::vector<double>& best = ruleValues[bestC];
            std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
                return shareOfOptimal(best[a], points[a].optimal) < shareOfOptimal(best[b], points[b].optimal);
            });
        }
    }

    // The table.
    result.robustLastSlot = bestC;
    result.worstShares.robust = found ? bestShare : 1.0;
    const std::vector<double> none(S, 0.0);
    const auto valuesOf = [&](std::int32_t c) -> const std::vector<double>& {
        const auto it = ruleValues.find(c);
        return it == ruleValues.end() ? none : it->second;
    };
    const auto worse = [](std::optional<double>& worst, double share) {
        worst = worst ? std::min(*worst, share) : share;
    };
    std::optional<double> estimateWorst, cardWorst, bestWorst, openWorst;
    for (std::size_t s = 0; s < S; ++s) {
        AdviceAtDemand& at = result.demands[s];
        const double optimal = points[s].optimal;
        at.share = shares[s];
        at.demand = points[s].params.TDem;
        at.optimal = optimal;
        if (advice.results != nullptr) {
            at.estimateOptimal = fixedValues[s * fixed.size() + 1];
            worse(estimateWorst, shareOfOptimal(at.estimateOptimal, optimal));
        }
        if (advice.card) {
            at.card = fixedValues[s * fixed.size() + cardLane];
            worse(cardWorst, shareOfOptimal(*at.card, optimal));
        }
        if (hasBest) {
            at.bestLastSlot = valuesOf(estimateBest)[s];
            worse(bestWorst, shareOfOptimal(*at.bestLastSlot, optimal));
        }
        at.alwaysOpen = valuesOf(N)[s];
        worse(openWorst, shareOfOptimal(at.alwaysOpen, optimal));
        at.robust = valuesOf(bestC)[s];
    }
    result.worstShares.estimateOptimal = estimateWorst.value_or(1.0);
    result.worstShares.card = cardWorst;
    result.worstShares.bestLastSlot = bestWorst;
    result.worstShares.alwaysOpen = openWorst.value_or(1.0);
    return result;
}

}  // namespace vialpolicy
