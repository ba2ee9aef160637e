// The grid of a parameter sweep: a comma-separated table (io/CsvText.h)
// with a header row naming its columns, one scenario per row. Some columns
// carry the model's parameters, in any order, some of them required, some
// optional; other columns (a clinic's name, say) are carried through to the
// sweep's output. Which names are parameters is the caller's to say.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vialpolicy {

// The names of the parameters' columns: the first `required` must be in
// the header, the others may be.
struct GridParameterColumns {
    std::vector<std::string_view> names;
    std::size_t required = 0;
};

// The place of an optional column that the header does not name.
inline constexpr std::size_t noGridColumn = static_cast<std::size_t>(-1);

struct GridRow {
    std::int64_t index = 0;           // 0 for the first scenario, counting every non-blank row
    std::int64_t line = 0;            // line of the file where the row begins, the header being line 1
    std::vector<std::string> fields;  // as written, with the quoting taken off
};

struct Grid {
    std::vector<std::string> columns;             // the header's names, in the file's order
    std::vector<std::size_t> parameterColumn;  // where each parameter's column is, or noGridColumn
    std::vector<GridRow> rows;
};

// The text without the blanks (spaces and tabs) around it.
std::string_view withoutBlanks(std::string_view text);

// Reads the text of a grid file. True when it is usable; otherwise false,
// with *err what makes the whole grid unusable ("line 1: ..." for the header, or the line of a quote
// that is never closed); column names in it are shown with printable().
// Rows are not checked here. Lines that hold nothing but blanks are
// skipped; line ends may be "\n", "\r\n" or "\r". The header's names are
// taken without the blanks around them.
bool parseGrid(std::string_view text, const GridParameterColumns& parameters, Grid& grid, std::string* err);

}  // namespace vialpolicy
