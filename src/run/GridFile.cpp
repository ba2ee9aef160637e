/*
 * Cuts the text of a comma-separated table into a header and rows, and finds the column of each
 * parameter. parseGrid collects all the lines first and checks the header afterwards, so grid is
 * already filled when a header fault is returned and must not be used then. Header names are
 * trimmed, while row fields keep their spaces for whoever converts them.
 */
#include "run/GridFile.h"

#include <algorithm>

namespace vialpolicy {

namespace {

bool isBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace

std::vector<std::string> splitFields(std::string_view line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        // There is one field more than there are commas: "a,,b," gives "a", "", "b" and "", and an
        // empty line gives one empty field.
        if (comma == std::string_view::npos) {
            fields.emplace_back(line.substr(start));
            return fields;
        }
        fields.emplace_back(line.substr(start, comma - start));
        start = comma + 1;
    }
}

std::string parseGrid(std::string_view text, Grid& grid) {
    grid = Grid{};
    // A byte order mark, as spreadsheet programs write, is not part of the first name.
    if (text.substr(0, 3) == "\xef\xbb\xbf") {
        text.remove_prefix(3);
    }
    std::int64_t line = 0;
    bool header = true;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view content = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++line;
        if (!content.empty() && content.back() == '\r') {
            content.remove_suffix(1);
        }
        if (header) {
            // The first line is the header even when it is blank; it then has one empty name,
            // which is refused below.
            header = false;
            for (const std::string& name : splitFields(content)) {
                grid.columns.push_back(trimmed(name));
            }
            continue;
        }
        if (isBlank(content)) {
            continue;
        }
        grid.rows.push_back(GridRow{static_cast<std::int64_t>(grid.rows.size()), line, splitFields(content)});
    }
    if (header) {
        return "line 1: no header row (the file is empty)";
    }

    const std::vector<std::string>& columns = grid.columns;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].empty()) {
            return "line 1: column " + std::to_string(i + 1) + " has no name";
        }
        // Searches only the names before i, so that a name does not match itself.
        if (std::find(columns.begin(), columns.begin() + static_cast<std::ptrdiff_t>(i), columns[i]) !=
            columns.begin() + static_cast<std::ptrdiff_t>(i)) {
            return "line 1: the column " + columns[i] + " is named twice";
        }
    }
    // Missing names are gathered so that one message tells them all. Their parameterColumn stays
    // 0, a real column, so the grid has to be refused.
    std::string missing;
    for (std::size_t p = 0; p < gridParameterNames.size(); ++p) {
        const auto found = std::find(columns.begin(), columns.end(), gridParameterNames[p]);
        if (found == columns.end()) {
            missing += (missing.empty() ? "" : ", ") + std::string(gridParameterNames[p]);
        } else {
            grid.parameterColumn[p] = static_cast<std::size_t>(found - columns.begin());
        }
    }
    if (!missing.empty()) {
        return "line 1: no column named " + missing +
               " (the header names the columns sessions, demand, vials, vial_size, slots, opening_slots in any "
               "order)";
    }
    return {};
}

}  // namespace vialpolicy
