// The running percentage on the console: one line, rewritten in place with
// backspaces, never a line break, each write flushed at once.
#pragma once

#include <cstdint>
#include <ostream>

namespace vialpolicy {

struct ProgressDisplay {
    std::ostream* out = nullptr;     // nullptr: show nothing
    std::int32_t previousShown = 0;  // the number now in front of the "%"
};

void startProgress(ProgressDisplay& progress);
void resetProgress(ProgressDisplay& progress);
// Shows the middle of session t's share of the horizon, rounded up.
void updateProgress(ProgressDisplay& progress, std::int32_t t, std::int32_t T);
void finishProgress(ProgressDisplay& progress);

}  // namespace vialpolicy
