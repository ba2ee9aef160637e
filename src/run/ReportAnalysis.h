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
ReportAnalysis analyseForReport(const ModelParameters& params, const ModelEvaluation& evaluation, int threads,
                                const AnalysisProgress& progress = {});

// The same from rules compared already (the page compares them first, for
// its answer, and they are the slowest part): the horizons alone are played.
ReportAnalysis analyseWithRules(const ModelParameters& params, const ModelEvaluation& evaluation, RuleComparison rules,
                                int threads, const AnalysisProgress& progress = {});

// The same clinic with opened vials not kept, from its own evaluation whose
// induction has run (params.keepOpen = 0): both policies with the full stock
// and the best last opening slot, found by its search. Throws
// std::bad_alloc when the rules' workspace cannot be had. `progress`, when
// given, is told the share of the last slots settled.
WithoutKeeping analyseWithoutKeeping(const ModelParameters& params, const ModelEvaluation& evaluation,
                                     const std::function<void(double)>& progress = {});

}  // namespace vialpolicy
