// Whether the kernels of a run are still probabilities. Each kernel entry is
// a binomial probability formed as a product of two powers followed by a
// running product of ratios; for long sessions the powers underflow, or the
// running product passes the largest double on its way, and a distribution
// that must hold the whole probability of its outcomes loses it. A run whose
// kernels have lost their mass would give numbers without meaning, so it is
// found here, before the induction, and refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/KernelTables.h"
#include "model/ModelParameters.h"

namespace vialpolicy {

// How far the probabilities of a complete distribution may sum from 1.
inline constexpr double kernelMassTolerance = 1e-9;

// The first distribution of the kernels that is not complete: which slot
// count double precision cannot evaluate, at which probability, and what the
// outcomes of that distribution sum to.
struct KernelRangeFault {
    std::int64_t slots = 0;
    const char* slotKind = "";          // "opening slots", or "later slots (slots minus opening slots)"
    const char* probabilityKind = "";   // "an opening slot probability", or "a slot probability"
    double probability = 0.0;
    std::string outcomes;               // "the outcomes of opening a vial at slot 12", ...
    double massSum = 0.0;
    bool massFinite = true;             // false: some outcome's chance is not a finite number
};

// One line, beginning with the program's name ("PROGRAM: "), or without it
// for an empty program.
std::string describeKernelRangeFault(const KernelRangeFault& fault, const char* program);

// Looks through every distribution the induction assembles from the computed
// kernels, in a fixed order: the opening; for each later slot the outcomes
// of opening a vial and of closing; the doses left after the opening; the
// returns of turned-away patients. The first that does not sum to 1 within
// kernelMassTolerance, or holds an entry that is not finite, is the fault.
// Reads every kernel set once, O(N^2) entries per set.
std::optional<KernelRangeFault> findKernelRangeFault(const KernelTables& kernels, const ModelParameters& params);

// The same verdict before any kernel table exists: the same kernel sets (one
// per distinct pair of slot probabilities, in the order the tables hold
// them), the same distributions in the same order, each entry formed by the
// same operations as the kernels, but only as far as stepBudget
// running-product steps reach. Runs that go beyond double precision show it
// in the first distributions (the longest running products belong to the
// first later slot), so such a run is refused in a fraction of a second
// instead of after every kernel is computed. decided is false when the
// budget ran out, or when the sessions are too many to look at one by one
// (more than a million with demand that differs between them); the full
// check then decides.
struct EarlyRangeVerdict {
    bool decided = false;
    std::optional<KernelRangeFault> fault;
};
inline constexpr std::uint64_t earlyRangeStepBudget = 30'000'000;
EarlyRangeVerdict findEarlyKernelRangeFault(const ModelParameters& params,
                                            std::uint64_t stepBudget = earlyRangeStepBudget);

}  // namespace vialpolicy
