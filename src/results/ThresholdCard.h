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
// A card that would still take more than one printed page (more than
// cardPrintRows rows, or runs of vial counts in place of columns) prints
// condensed instead: a grid of at most cardPrintRows bands of sessions by
// cardPrintColumns bands of vial counts, each cell with the smallest and the
// largest slot inside it. The screen keeps the full card.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/ModelParameters.h"
#include "policy/ResultTables.h"
#include "results/ThresholdHeatMap.h"

namespace vialpolicy {

inline constexpr std::int32_t cardSessions = 30;
inline constexpr std::int32_t cardVials = 40;

inline constexpr std::int32_t cardPrintRows = 36;
inline constexpr std::int32_t cardPrintColumns = 12;

// A cell of the condensed card: sessions sessionFrom..sessionTo in calendar
// order (1 is the horizon's first), vial counts vialsFrom..vialsTo, and the
// smallest and largest close threshold over them.
struct ThresholdBand {
    std::int32_t sessionFrom;
    std::int32_t sessionTo;
    std::int32_t vialsFrom;
    std::int32_t vialsTo;
    std::int32_t slotMin;
    std::int32_t slotMax;
};

// The condensed card of T sessions and D >= 1 vial counts, row by row. The
// sessions are cut into at most `rows` bands where their rows change: the
// runs of sessions with alike rows are taken a few at a time, the same
// number in each band, so that a long stretch with one row is one band and
// the bands are narrow where the row changes often. The vial counts
// likewise into at most `columns` bands, by runs with alike columns.
// Neighbouring rows of bands with equal cells merge into one.
std::vector<std::vector<ThresholdBand>> condensedCard(const ResultTables& results, std::int32_t T, std::int32_t D,
                                                      std::int32_t rows, std::int32_t columns);

std::string renderThresholdCard(const ModelParameters& params, const ResultTables& results,
                                const ThresholdScale& scale);

}  // namespace vialpolicy
