// The close threshold as a heat map: one row per session in calendar order
// (the first session of the horizon at the top), one column per number of
// vials left, the colour the last slot at which opening a vial is at least as
// good as closing.
// A legend maps colours to slots and marks the opening slots. Neighbouring
// cells of a row with the same value are drawn as one rectangle, which
// carries the range of vial counts it covers.
#pragma once

#include <cstdint>
#include <string>

#include "model/ModelParameters.h"
#include "results/ResultTables.h"

namespace vialpolicy {

std::string renderThresholdHeatMap(const ModelParameters& params, const ResultTables& results);

// The colour of slot value k on a scale from 0 to N, as "#rrggbb": dark
// violet for closing early through teal to yellow for opening to the end.
std::string thresholdColour(std::int32_t k, std::int32_t N);

}  // namespace vialpolicy
