// A session's steps for a pass of 1, 2, 4 or 8 clinic rules side by side
// (PolicyPass.h's RulePass), each pass size compiled in a translation unit
// of its own (RulePassSteps1.cpp to RulePassSteps8.cpp) so that the four
// build in parallel; RuleEvaluation.cpp chooses among them.
#pragma once

#include <cstdint>

#include "model/ModelParameters.h"
#include "policy/OpeningStates.h"
#include "policy/SessionWork.h"

namespace vialpolicy {

// The head of a session (d = 0) or its step d for every rule of the pass,
// each with its vials opened carried or with its vaccinations alone.
#define VIALPOLICY_RULE_PASS_STEPS(name)                                                                        \
    void name(bool withOpened, std::int32_t d, const SessionPlace& place, const ModelParameters& params,      \
              const OpeningStates& states, const double* doses, PassPolicy* rules)

VIALPOLICY_RULE_PASS_STEPS(rulePassSteps1);
VIALPOLICY_RULE_PASS_STEPS(rulePassSteps2);
VIALPOLICY_RULE_PASS_STEPS(rulePassSteps4);
VIALPOLICY_RULE_PASS_STEPS(rulePassSteps8);

}  // namespace vialpolicy
