// The body of each pass size's steps (RulePassSteps.h), included by the
// translation unit that compiles that size alone.
#pragma once

#include "policy/PolicyPass.h"
#include "policy/RulePassSteps.h"
#include "policy/SessionSteps.h"
#include "policy/VectorClones.h"

// Defines the steps of a pass of `size` rules under the name given.
#define VIALPOLICY_DEFINE_RULE_PASS_STEPS(name, size)                                          \
    VIALPOLICY_VECTOR_CLONES                                                                   \
    VIALPOLICY_RULE_PASS_STEPS(name) {                                                         \
        if (withOpened) {                                                                      \
            evaluateSessionStep<RulePass<size, true>>(d, place, params, states, doses, rules);  \
        } else {                                                                               \
            evaluateSessionStep<RulePass<size, false>>(d, place, params, states, doses, rules); \
        }                                                                                      \
    }
