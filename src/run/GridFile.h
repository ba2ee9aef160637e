// The grid of a parameter sweep: a comma-separated table with a header row
// naming its columns, one scenario per row. Six columns carry the model's
// parameters, in any order; other columns (a clinic's name, say) are carried
// through to the sweep's output unchanged.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vialpolicy {

// The parameters' column names, in the order of the calculator's arguments 1 to 6.
inline constexpr std::array<std::string_view, 6> gridParameterNames{"sessions",   "demand", "vials",
                                                                    "vial_size", "slots",  "opening_slots"};

struct GridRow {
    std::int64_t index = 0;           // 0 for the first scenario, counting every non-blank row
    std::int64_t line = 0;            // line number in the file, the header being line 1
    std::vector<std::string> fields;  // as written, split at the commas
};

struct Grid {
    std::vector<std::string> columns;             // the header's names, in the file's order
    std::array<std::size_t, 6> parameterColumn{};  // where each of gridParameterNames is
    std::vector<GridRow> rows;
};

// Reads the text of a grid file. Returns the empty text, or what is wrong
// with the header, which makes the whole grid unusable. Rows are not
// checked here. Blank lines are skipped; line ends may be "\n" or "\r\n".
std::string parseGrid(std::string_view text, Grid& grid);

// Splits one line at its commas; there is no quoting.
std::vector<std::string> splitFields(std::string_view line);

}  // namespace vialpolicy
