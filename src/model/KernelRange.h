// Whether the kernels of a run are still probabilities. Each kernel entry is
// a binomial probability formed as a product of two powers followed by a
// running product of ratios; for long sessions the powers underflow, or the
// running product passes the largest double on its way, and a distribution
// that must hold the whole probability of its outcomes loses it. A run whose
// kernels have lost their mass would give numbers without meaning, so it is
// found here, before the induction, and refused.
#pragma once

#include <string>

#include "model/KernelTables.h"
#include "model/ModelParameters.h"

namespace vialpolicy {

// How far the probabilities of a complete distribution may sum from 1.
inline constexpr double kernelMassTolerance = 1e-9;

// Empty when every distribution the induction assembles from the computed
// kernels sums to 1 within kernelMassTolerance and every entry it reads is
// finite; otherwise one line naming the slot count that double precision
// cannot evaluate. Reads every kernel set once, O(N^2) entries per set.
std::string findKernelRangeFault(const KernelTables& kernels, const ModelParameters& params);

}  // namespace vialpolicy
