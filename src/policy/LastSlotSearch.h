// The best last opening slot c (the most expected vaccinations over the
// horizon with the full stock; on a tie the smaller c) without evaluating
// every c. A range of last slots lo..hi is bounded from above by one pass of
// the induction in which the slots up to lo open, the slots after hi close
// and the slots between choose the better option (LastSlotRange): every c of
// the range is one of the policies that pass chooses among. The search takes
// the ranges with the highest bounds first, cuts them into smaller ones,
// and drops a range once its bound, widened by what rounding can add to it,
// falls below the best c found; a range of one slot is the rule itself. The
// c it finds, and its vaccinations, are those of evaluating every c, bit for
// bit.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "model/KernelTables.h"
#include "model/ModelParameters.h"
#include "policy/InductionKernels.h"
#include "policy/RuleEvaluation.h"

namespace vialpolicy {

struct LastSlotSearchResult {
    std::int32_t lastSlot = 0;  // the best c
    double vaccinations = 0.0;  // its expected vaccinations
    std::int32_t passes = 0;    // passes of the induction run
    std::int32_t ranges = 0;    // ranges and rules they evaluated
};

// The factor by which a bound's rounding and a rule's together can take the
// rule's computed vaccinations above the computed bound of a range that
// holds it: every term the induction adds is a product of non-negative
// numbers, so each computed value lies within (1 +- u)^k of its exact one,
// k the longest chain of roundings that reaches it, which this counts from
// the parameters (see the source for the count). 0 when the count is too
// large for the factor to be of use: every c is then evaluated.
double roundingAllowance(const ModelParameters& params);

// Searches c = M..N with the rearranged kernels of a prepared evaluation,
// starting from the slot `around` (where the best c is thought to be; any
// slot gives the same result, a good guess a shorter search).
// `progress`, when given, is told the share of the slots c settled
// (evaluated or ruled out); `stopRequested` is asked as the induction asks
// it, and once it says yes the result is not whole.
LastSlotSearchResult searchBestLastSlot(const ModelParameters& params, const KernelTables& kernels,
                                        const std::vector<InductionKernels>& rearranged, RuleWorkspace& workspace,
                                        std::int32_t around, const std::function<void(double)>& progress = {},
                                        const std::function<bool()>& stopRequested = {});

}  // namespace vialpolicy
