// Whether every slot of every session holds a patient with a probability:
// at most one patient per slot, so the expected patients of a session spread
// over its slots must give each slot a chance from 0 to 1. Only the slots a
// run has are looked at: with no opening slot the opening slot probability
// is never read, and with every slot an opening slot the later one is not.
// A probability that double precision cannot form (an opening weight so
// large or so small that the spread's own rounding passes the largest
// double) is refused in the same words, saying which value to change.
#pragma once

#include <optional>

#include "model/ModelParameters.h"
#include "run/ArgumentAcceptance.h"

namespace vialpolicy {

// Nothing when every slot probability the run reads lies in [0, 1];
// otherwise the first session (calendar order) at fault, as the fault of
// the demand itself when even the demand spread evenly over every slot is
// more than the slots hold, else as the fault of the options that spread
// it. Expects the arguments themselves to be in range (T >= 1 and N >= 1
// when there is a session, 0 <= M <= N, the demand finite).
// With every slot an opening slot, an opening weight whose rounding moves
// the slot probability more than a few ulps from the weight 1's (which it
// cannot change in exact arithmetic) is refused as one that changes nothing;
// and once every probability is in range, the spread itself is held to the
// demand (findSpreadBeyondDemand).
std::optional<ArgumentFault> findSlotProbabilityFault(const ModelParameters& params);

// Expected vaccinations never exceed the patients who can come: the sessions'
// expected patients under the options that spread the demand (a demand ratio,
// an opening weight, a session demand), summed, must not exceed the demand
// by more than the rounding of the spread. Nothing when they do not, or no
// such option is set; otherwise the fault of those options, "(expected
// patients over the horizon) comes to X in double precision; accepted: at
// most the demand, L (...)". A demand ratio very near 1 over many sessions
// is such a spread: 1 - R^T loses most of its digits.
std::optional<ArgumentFault> findSpreadBeyondDemand(const ModelParameters& params);

}  // namespace vialpolicy
