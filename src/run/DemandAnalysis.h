// The report's advice evaluated at other true demands: the estimate's
// optimal policy (its close thresholds as a rule), its best last opening
// slot and the wall card as printed, from the report's own evaluation and
// analysis, with the robust rule (policy/DemandRobustness.h).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "model/ModelParameters.h"
#include "policy/DemandRobustness.h"
#include "policy/ModelEvaluation.h"
#include "results/HtmlReport.h"

namespace vialpolicy {

// From an evaluation whose induction has run and its analysis (the rules
// compared, the card chosen). Throws std::bad_alloc when the demands' tables
// cannot be had; stopRequested as the analysis asks it.
DemandRobustness analyseUnderDemands(const ModelParameters& params, const ModelEvaluation& evaluation,
                                     const ReportAnalysis& analysis, const std::vector<double>& shares, int threads,
                                     const std::function<bool()>& stopRequested = {});

}  // namespace vialpolicy
