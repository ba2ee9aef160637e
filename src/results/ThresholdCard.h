// The close threshold written out as numbers: the card a clinic pins on the
// wall. One row per session, one column per number of vials in stock when the
// session starts, each cell the last slot at which opening a new vial is at
// least as good as closing, on the heat map's colour. It prints on one A4
// page up to cardSessions sessions and cardVials vial counts. Beyond that it
// groups: longer horizons merge neighbouring sessions whose rows are equal
// (the table's header repeats on every printed page), and larger stocks list
// each row as runs of vial counts with the same slot instead of one column
// per count.
// Every cell, or run, carries the sessions and vial counts it covers and its
// slot in data attributes.
#pragma once

#include <cstdint>
#include <string>

#include "model/ModelParameters.h"
#include "policy/ResultTables.h"
#include "results/ThresholdHeatMap.h"

namespace vialpolicy {

inline constexpr std::int32_t cardSessions = 30;
inline constexpr std::int32_t cardVials = 40;

std::string renderThresholdCard(const ModelParameters& params, const ResultTables& results,
                                const ThresholdScale& scale);

}  // namespace vialpolicy
