// The close threshold as a heat map: one row per session in calendar order
// (the first session of the horizon at the top), one column per number of
// vials left in stock when a late patient finds no opened dose (the vials
// not yet opened at that moment), the colour the last slot at which
// opening a vial is at least as good as closing (a tie counts there, although
// the optimal policy itself closes on a tie).
// The colours are fitted to the slot values that occur: each of them gets its
// own step of a colour-blind safe scale, and the legend shows exactly those
// values, with the opening slots and the last slot marked. Neighbouring cells
// of a row with the same value are drawn as one rectangle, and neighbouring
// sessions whose rows are alike as one band: each rectangle carries the
// ranges of sessions and vial counts it covers. Far from the end of a long
// horizon the rows no longer change, so a horizon of many sessions takes few
// rectangles.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/ModelParameters.h"
#include "policy/ResultTables.h"

namespace vialpolicy {

// The colours of the slot values that occur in the close threshold tables.
struct ThresholdScale {
    std::vector<std::int32_t> values;  // the slot values that occur, ascending, each once

    // The colour of slot value k, as "#rrggbb", by its rank among the values
    // that occur: dark violet for the earliest through teal to yellow for the
    // latest. A value that does not occur gets the colour of the next one up.
    std::string colour(std::int32_t k) const;

    // Whether text written on the colour of k stands out more in white than
    // in black (by the contrast ratio of the two).
    bool darkColour(std::int32_t k) const;

private:
    double position(std::int32_t k) const;
    std::array<int, 3> channels(std::int32_t k) const;  // red, green, blue, 0..255
};

// Neighbouring vial counts from..to (1 <= from <= to <= D) of one session
// that share the close threshold slot.
struct ThresholdRun {
    std::int32_t from;
    std::int32_t to;
    std::int32_t slot;
};

// The runs of optimalClose at t sessions to go over the vial counts 1..D, in order.
std::vector<ThresholdRun> thresholdRuns(const ResultTables& results, std::int32_t t, std::int32_t D);

// Sessions first..last in calendar order (1 is the horizon's first) that
// share a row.
struct SessionGroup {
    std::int32_t first;
    std::int32_t last;
};

// Sessions 1..T grouped in calendar order, neighbouring sessions whose rows
// of optimalClose over the vial counts 1..D are alike in one group.
std::vector<SessionGroup> alikeSessions(const ResultTables& results, std::int32_t T, std::int32_t D);

// Collects the values of optimalClose over every session and vial count
// 1..D; none when the horizon or the stock is empty.
ThresholdScale thresholdScale(const ModelParameters& params, const ResultTables& results);

std::string renderThresholdHeatMap(const ModelParameters& params, const ResultTables& results,
                                   const ThresholdScale& scale);

}  // namespace vialpolicy
