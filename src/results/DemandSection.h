// The report's section on advice under another true demand: a table of what
// each piece of advice made for the estimate vaccinates at each true demand,
// beside the optimal policy made for that demand, the robust rule, and a
// chart of the same figures against the true demand, one line per advice.
#pragma once

#include <optional>
#include <string>

#include "model/ModelParameters.h"
#include "policy/DemandRobustness.h"

namespace vialpolicy {

// The sentence a planner reads first: "If 20% more patients come than
// expected, this advice vaccinates X of the Y possible." for the estimate's
// optimal policy at 1.2 times the demand, or else the highest share above 1
// (or the lowest below it: "20% fewer"); nothing when the shares hold only 1.
std::optional<std::string> demandSentence(const DemandRobustness& robustness);

// The section, whole; empty when no demand was evaluated.
std::string renderDemandSection(const ModelParameters& params, const DemandRobustness& robustness,
                                std::optional<std::int32_t> bestLastSlot);

}  // namespace vialpolicy
