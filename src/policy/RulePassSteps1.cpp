/*
 * Compiles the session step for one rule, passed as rules[0].
 */
#include "policy/RulePassStepsOf.h"

namespace vialpolicy {

VIALPOLICY_DEFINE_RULE_PASS_STEPS(rulePassSteps1, 1)

}  // namespace vialpolicy
