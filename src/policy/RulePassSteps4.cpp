/*
 * Compiles the four-rule session step, once with vials opened, once without.
 */
#include "policy/RulePassStepsOf.h"

namespace vialpolicy {

VIALPOLICY_DEFINE_RULE_PASS_STEPS(rulePassSteps4, 4)

}  // namespace vialpolicy
