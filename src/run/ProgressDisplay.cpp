/*
 * Keeps a percentage up to date in place by stepping back over the old number and printing the new
 * one. The field previousShown links the calls: its digit count sets how far the next write steps
 * back, so it has to match what the console shows.
 */
#include "run/ProgressDisplay.h"

#include <cmath>
#include <string>

namespace vialpolicy {

namespace {

void erasePrevious(ProgressDisplay& progress) {
    // The digits of the shown value and its "%".
    const std::size_t characters = std::to_string(progress.previousShown).size() + 1;
    *progress.out << std::string(characters, '\b');
}

}  // namespace

void startProgress(ProgressDisplay& progress) {
    progress.previousShown = 0;
    if (progress.out != nullptr) {
        *progress.out << "Calculating... 0%" << std::flush;
    }
}

void resetProgress(ProgressDisplay& progress) { progress.previousShown = 0; }

void updateProgress(ProgressDisplay& progress, std::int32_t t, std::int32_t T) {
    const double a = static_cast<double>(t - 1) / static_cast<double>(T);
    const double b = static_cast<double>(t) / static_cast<double>(T);
    const double percentage = ((a + b) / 2.0) * 100.0;
    // With T = 4, session 1 covers 0 to 0.25, so its middle is 12.5% and 13 is shown.
    const auto shown = static_cast<std::int32_t>(std::ceil(percentage));
    if (progress.out != nullptr) {
        erasePrevious(progress);
        *progress.out << shown << '%' << std::flush;
    }
    progress.previousShown = shown;
}

void finishProgress(ProgressDisplay& progress) {
    if (progress.out != nullptr) {
        erasePrevious(progress);
        *progress.out << "100%" << std::flush;
    }
    progress.previousShown = 100;
}

}  // namespace vialpolicy
