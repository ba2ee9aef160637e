/*
 * Compiles the session step for two rules; the caller supplies both records.
 */
#include "policy/RulePassStepsOf.h"

namespace vialpolicy {

VIALPOLICY_DEFINE_RULE_PASS_STEPS(rulePassSteps2, 2)

}  // namespace vialpolicy
