// What advice made for an estimate of the demand comes to when the true
// demand is another: each piece of advice is a fixed policy, made from the
// estimate's evaluation, and evaluated exactly at every true demand by the
// rules' passes (RuleEvaluation.h) fed that demand's kernels, computed as a
// run of the calculator with that demand computes them. So each figure is,
// bit for bit, what the rules' pass gives for that demand with that policy.
//
// Beside the advice, the optimal policy of each true demand (the best any
// policy can do there), and the robust rule: the last opening slot c whose
// worst share of the optimal expectation over the demands is the highest
// (on a tie the smaller c). It is found without evaluating every c at every
// demand, as the best c for one demand is (LastSlotSearch.h): a range of
// last slots bounds each of its rules from above at every demand, so the
// smallest over the demands of its bound's share bounds each rule's worst
// share; a range whose bound, widened by what rounding can add, falls below
// the best worst share found is dropped, and the others are cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "model/ModelParameters.h"
#include "policy/BandedLastSlotRule.h"
#include "policy/ResultTables.h"

namespace vialpolicy {

// The advice made for the estimate.
struct EstimateAdvice {
    // The estimate's evaluated tables: their close thresholds, followed as a
    // rule (open up to the threshold of the session and the vials left).
    const ResultTables* results = nullptr;
    // The best last opening slot for the estimate, M..N, when known.
    std::optional<std::int32_t> bestLastSlot;
    // The wall card as printed, when it prints condensed.
    std::optional<BandedLastSlotRule> card;
};

// Each advice's expected vaccinations over the horizon with the full stock,
// at one true demand.
struct AdviceAtDemand {
    double share = 1.0;   // the true demand over the estimate
    double demand = 0.0;  // the true demand: the estimate's L times share, in double precision
    double optimal = 0.0;              // the optimal policy made for this demand
    double estimateOptimal = 0.0;      // the estimate's optimal policy, its close thresholds as a rule
    std::optional<double> bestLastSlot;  // the estimate's best last opening slot
    std::optional<double> card;          // the printed card
    double alwaysOpen = 0.0;
    double robust = 0.0;  // the robust rule
};

// An advice's worst share of the optimal expectation over the demands: the
// smallest of its vaccinations over the optimal policy's at each demand (a
// demand at which no vaccination is possible counts as 1).
struct AdviceWorstShares {
    double estimateOptimal = 1.0;
    std::optional<double> bestLastSlot;
    std::optional<double> card;
    double alwaysOpen = 1.0;
    double robust = 1.0;
};

struct DemandRobustness {
    std::vector<AdviceAtDemand> demands;  // in the shares' order
    std::int32_t robustLastSlot = 0;      // the robust rule's c
    AdviceWorstShares worstShares;        // robust: the robust rule's worst share
    std::int32_t passes = 0;              // passes of the induction run, each at one demand
    std::int32_t lanes = 0;               // policies those passes evaluated
};

// The shares of the estimate the report evaluates when none are asked for:
// 0.7, 0.8, ..., 1.3.
std::vector<double> defaultDemandShares();

// A policy's share of the optimal expectation at one demand, as the worst
// shares are formed: value / optimal, 1 where the optimal policy vaccinates
// nobody (nor can any policy).
double shareOfOptimal(double value, double optimal);

// The bytes the evaluation creates beside the estimate's own, saturating:
// each demand's arrival profile and kernels, and a rules' workspace for each
// demand evaluated at once (no more than workers).
std::uint64_t demandRobustnessBytes(const ModelParameters& params, const std::vector<double>& shares, int workers);

// Evaluates the advice and the robust rule at the true demands params.TDem x
// share for each share (each share's slot probabilities must lie within 0 to
// 1, as a run of the calculator with that demand checks). `workers` demands
// are evaluated side by side (the figures are the same bits for any number).
// Throws std::bad_alloc when the tables cannot be had. stopRequested, when
// given, is asked before every session of every pass; once it says yes the
// result is not whole and the caller discards it.
DemandRobustness evaluateUnderDemands(const ModelParameters& params, const std::vector<double>& shares,
                                      const EstimateAdvice& advice, int workers = 1,
                                      const std::function<bool()>& stopRequested = {});

}  // namespace vialpolicy
