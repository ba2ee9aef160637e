// The output table of a parameter sweep: one line per scenario with its row
// index in the grid, the grid's own columns, and what the full stock comes
// to under each policy, every number in its shortest exact (round-trip)
// form. The row index lets the tables of separate shards be merged back
// into grid order exactly.
//
// The grid's names and cells are written as comma-separated text
// (results/CsvText.h): quoted where they hold a comma, a quote or a line end,
// and with an apostrophe in front where a spreadsheet program would run them
// as a formula.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "results/StartSummary.h"

namespace vialpolicy {

inline constexpr std::string_view sweepRowColumn = "row";
inline constexpr std::array<std::string_view, 8> sweepResultNames{
    "optimal_vaccinations", "greedy_vaccinations",  "optimal_vials_opened", "greedy_vials_opened",
    "optimal_doses_wasted", "greedy_doses_wasted", "optimal_wastage_rate", "greedy_wastage_rate"};

// The header line, ending in "\n".
std::string sweepHeaderLine(const std::vector<std::string>& gridColumns);

// One scenario's line, ending in "\n". The wastage rates are 0 where no vial is opened.
std::string sweepRowLine(std::int64_t index, const std::vector<std::string>& fields, const StartSummary& summary);

// A grid column whose name the sweep writes itself, or the empty text.
std::string findReservedColumn(const std::vector<std::string>& gridColumns);

}  // namespace vialpolicy
