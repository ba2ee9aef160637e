// The grid of a parameter sweep: a comma-separated table (io/CsvText.h)
// with a header row naming its columns, one scenario per row. Six columns
// carry the model's parameters, in any order; other columns (a clinic's
// name, say) are carried through to the sweep's output.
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
    std::int64_t line = 0;            // line of the file where the row begins, the header being line 1
    std::vector<std::string> fields;  // as written, with the quoting taken off
};

struct Grid {
    std::vector<std::string> columns;             // the header's names, in the file's order
    std::array<std::size_t, 6> parameterColumn{};  // where each of gridParameterNames is
    std::vector<GridRow> rows;
};

// Reads the text of a grid file. Returns the empty text, or what makes the
// whole grid unusable ("line 1: ..." for the header, or the line of a quote
// that is never closed); column names in it are shown with printable().
// Rows are not checked here. Lines that hold nothing but blanks are
// skipped; line ends may be "\n", "\r\n" or "\r". The header's names are
// taken without the blanks around them.
std::string parseGrid(std::string_view text, Grid& grid);

}  // namespace vialpolicy
