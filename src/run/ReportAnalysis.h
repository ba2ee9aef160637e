// What the report adds to the policy tables: the rules a clinic can follow,
// set against the policies, and the spread of outcomes over simulated
// horizons of the optimal policy, the greedy one and the best last opening
// slot. The horizons and the seed are fixed, so the page is the same bytes
// on every run, whatever the number of threads.
#pragma once

#include <cstdint>
#include <functional>

#include "model/ModelParameters.h"
#include "policy/ModelEvaluation.h"
#include "results/HtmlReport.h"

namespace vialpolicy {

inline constexpr std::int64_t reportHorizons = 2000;
inline constexpr std::uint64_t reportSeed = 1;

// The two parts of the analysis, in the order they run, for its progress.
enum class AnalysisPart { rules, horizons };
using AnalysisProgress = std::function<void(AnalysisPart part, double fraction)>;

// From an evaluation whose induction has run with keepDecisions. Throws
// std::bad_alloc when the rules' workspace or the horizons cannot be had.
// `progress`, when given, is told each part's share done (0 at its start).
// When the wall card prints condensed, the cards it may print are
// evaluated as rules at every session and stock after the rules are
// compared, and the one that keeps closest to the optimal policy there is
// printed (their passes tell no progress of their own). stopRequested, when given, is asked before every session of the
// rules' passes and the card's, as the induction asks it; once it says yes
// the analysis is not whole and the caller discards it.
ReportAnalysis analyseForReport(const ModelParameters& params, const ModelEvaluation& evaluation, int threads,
                                const AnalysisProgress& progress = {},
                                const std::function<bool()>& stopRequested = {});

// The same from rules compared already (the page compares them first, for
// its answer, and they are the slowest part): the card and the horizons.
ReportAnalysis analyseWithRules(const ModelParameters& params, const ModelEvaluation& evaluation, RuleComparison rules,
                                int threads, const AnalysisProgress& progress = {},
                                const std::function<bool()>& stopRequested = {});

// What the analysis creates beside the evaluation that its parameters
// alone tell, for a run to count with its tables before anything is
// computed: the workspace of the condensed cards' pass, rules side by side
// with a row of choices for each last slot. The rules' workspace
// is given back before the card's is created, and the horizons are played
// after.
std::uint64_t reportAnalysisBytes(const ModelParameters& params);


// The same clinic with opened vials not kept, from its own evaluation whose
// induction has run (params.keepOpen = 0): both policies with the full stock
// and the best last opening slot, found by its search. Throws
// std::bad_alloc when the rules' workspace cannot be had. `progress`, when
// given, is told the share of the last slots settled.
WithoutKeeping analyseWithoutKeeping(const ModelParameters& params, const ModelEvaluation& evaluation,
                                     const std::function<void(double)>& progress = {});

}  // namespace vialpolicy
