// The console bytes of a run, built from the percentages it shows: the
// opening text, then each shown value erasing the one before it (one
// backspace for each of its digits and one for the "%"), and the final 100%.
#pragma once

#include <string>
#include <vector>

namespace vialpolicy::testing {

// The opening text and the shown values, without the final text.
inline std::string progressBytes(const std::vector<int>& shown) {
    std::string bytes = "Calculating... 0%";
    int previous = 0;
    for (int value : shown) {
        bytes += std::string(std::to_string(previous).size() + 1, '\b') + std::to_string(value) + "%";
        previous = value;
    }
    return bytes;
}

// Everything a completed run shows.
inline std::string finishedProgressBytes(const std::vector<int>& shown) {
    const int last = shown.empty() ? 0 : shown.back();
    return progressBytes(shown) + std::string(std::to_string(last).size() + 1, '\b') + "100%";
}

}  // namespace vialpolicy::testing
