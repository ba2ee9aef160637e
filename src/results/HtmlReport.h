// The report of one run as a single HTML page that stands alone: the
// parameters in words, what the full stock comes to under each policy, and
// three charts drawn as inline SVG, with no script and nothing loaded from
// elsewhere. Every number comes from the policy tables that the result files
// are written from.
#pragma once

#include <string>

#include "model/ModelParameters.h"
#include "results/ResultTables.h"

namespace vialpolicy {

inline constexpr const char* reportFileName = "Report.html";

std::string renderReport(const ModelParameters& params, const ResultTables& results);

}  // namespace vialpolicy
