/*
 * Compiles the eight-rule session step; rules must point to eight records.
 */
#include "policy/RulePassStepsOf.h"

namespace vialpolicy {

VIALPOLICY_DEFINE_RULE_PASS_STEPS(rulePassSteps8, 8)

}  // namespace vialpolicy
