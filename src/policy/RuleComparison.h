// The simple rules a clinic can follow, set against the optimal policy: for
// every last opening slot c = M..N and for the minimum-use fractions
// f = 0, 1/4, 1/2, 3/4, 1, what the full stock comes to over the horizon,
// and the best last opening slot.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "model/ModelParameters.h"
#include "policy/ClinicRules.h"
#include "policy/ModelEvaluation.h"
#include "policy/RuleEvaluation.h"
#include "policy/StartSummary.h"

namespace vialpolicy {

inline constexpr std::array<double, 5> minimumUseFractions{0.0, 0.25, 0.5, 0.75, 1.0};

struct RuleOutcome {
    ClinicRule rule;
    PolicySummary summary;  // with the full stock at the first session's opening
};

struct RuleComparison {
    std::vector<RuleOutcome> lastSlot;    // c = M..N, ascending
    std::vector<RuleOutcome> minimumUse;  // f as in minimumUseFractions
    // The last opening slot with the most expected vaccinations (on a tie the
    // smaller c, which opens fewer vials), and the optimal policy's expected
    // vaccinations less its own.
    std::int32_t bestLastSlot = 0;
    PolicySummary best;
    double gapToOptimal = 0.0;
};

// Evaluates every rule from an evaluation whose kernels and induction have
// run (prepareModel, runInduction). Throws std::bad_alloc when the rule
// workspace cannot be had. `progress`, when given, is told the share of the
// rules evaluated after each pass. `stopRequested`, when given, is asked
// before every session of every pass (an interactive caller's Ctrl-C):
// once it says yes no further session is evaluated, and the comparison,
// not whole, is for the caller to discard.
RuleComparison compareClinicRules(const ModelParameters& params, const ModelEvaluation& evaluation,
                                  const std::function<void(double)>& progress = {},
                                  const std::function<bool()>& stopRequested = {});

// Only the best last opening slot, found without evaluating every c
// (LastSlotSearch.h): bestLastSlot, best and gapToOptimal are those of
// compareClinicRules bit for bit; lastSlot and minimumUse are left empty.
// `progress` and `stopRequested` as above.
RuleComparison compareLastSlotRules(const ModelParameters& params, const ModelEvaluation& evaluation,
                                    const std::function<bool()>& stopRequested = {},
                                    const std::function<void(double)>& progress = {});

}  // namespace vialpolicy
