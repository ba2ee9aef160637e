#include "run/PhaseProgress.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vialpolicy {

namespace {

void show(PhaseProgress& progress, std::int32_t percent) {
    progress.percent = percent;
    if (progress.out == nullptr) {
        return;
    }
    const std::string line = "Step " + std::to_string(progress.step) + " of " + std::to_string(progress.steps) +
                             ", " + progress.name + ": " + std::to_string(percent) + "%";
    // A carriage return takes the cursor to the line's start; a shorter line
    // is padded so that nothing of the longer one stays behind it.
    std::string text = "\r" + line;
    if (line.size() < progress.shownLength) {
        text += std::string(progress.shownLength - line.size(), ' ');
    }
    progress.shownLength = std::max(progress.shownLength, line.size());
    *progress.out << text << std::flush;
}

}  // namespace

void startPhase(PhaseProgress& progress, std::int32_t step, std::string name) {
    progress.step = step;
    progress.name = std::move(name);
    show(progress, 0);
}

void showPhase(PhaseProgress& progress, double fraction) {
    const double clamped = std::clamp(fraction, 0.0, 1.0);
    const auto percent = static_cast<std::int32_t>(std::floor(clamped * 100.0));
    if (percent != progress.percent) {
        show(progress, percent);
    }
}

}  // namespace vialpolicy
