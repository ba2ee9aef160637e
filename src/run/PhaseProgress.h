// The report's progress on the console: one line, rewritten in place,
// naming the step the run is in, out of how many, and how far that step has
// come. The report does more than the calculator after the induction (every
// clinic rule is evaluated and thousands of horizons are played), so a single
// percentage of the sessions would stand at 100% long before the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

namespace vialpolicy {

struct PhaseProgress {
    std::ostream* out = nullptr;  // nullptr: show nothing
    std::int32_t steps = 1;
    std::int32_t step = 0;
    std::string name;            // of the current step
    std::int32_t percent = -1;   // shown for the current step; -1 before the first
    std::size_t shownLength = 0; // characters of the line now on the console
};

// Begins step `step` of progress.steps at 0%, for example
// "Step 2 of 3, comparing the clinic rules: 0%".
void startPhase(PhaseProgress& progress, std::int32_t step, std::string name);
// Shows how far the current step has come (0 to 1, rounded down to a whole
// percentage); writes only when the shown number changes.
void showPhase(PhaseProgress& progress, double fraction);

}  // namespace vialpolicy
