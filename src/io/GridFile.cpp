#include "io/GridFile.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <vector>

#include "io/CsvText.h"
#include "io/MessageText.h"
#include "io/NameLikeness.h"

namespace vialpolicy {

std::string_view withoutBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

namespace {

bool isBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// A line that holds nothing but blanks: one unquoted field of blanks.
bool isBlankLine(std::string_view text, const CsvRecord& record) {
    return record.fields.size() == 1 && isBlank(record.fields[0]) &&
           (record.end == record.begin || text[record.begin] != '"');
}

// A column named like a parameter's but for case or punctuation is that
// parameter's column misspelt: carried as a label, it would leave every
// row at the parameter's default without a word.
std::string findLookAlike(const GridParameterColumns& parameters, const std::vector<std::string>& columns) {
    std::vector<std::string> keys;
    for (const std::string_view name : parameters.names) {
        keys.push_back(letterKey(name));
    }
    for (const std::string& column : columns) {
        if (std::find(parameters.names.begin(), parameters.names.end(), column) != parameters.names.end()) {
            continue;
        }
        const auto found = std::find(keys.begin(), keys.end(), letterKey(column));
        if (found != keys.end()) {
            const std::string_view name = parameters.names[static_cast<std::size_t>(found - keys.begin())];
            return "line 1: the column " + printableText(column) + " looks like " + std::string(name) +
                   ", which is read only under that exact name: rename it " + std::string(name) +
                   ", or to something else to carry it as a label";
        }
    }
    return {};
}

std::string checkHeader(const GridParameterColumns& parameters, Grid& grid) {
    const std::vector<std::string>& columns = grid.columns;
    // One pass through a hash table of the names seen (open addressing, at
    // most half full), so that a header of a million names is checked about
    // as fast as it is read.
    std::size_t slots = 16;
    while (slots < 2 * columns.size()) {
        slots *= 2;
    }
    constexpr std::uint32_t empty = 0xffffffffu;  // no grid has that many columns
    std::vector<std::uint32_t> seen(slots, empty);
    const std::hash<std::string_view> hash;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].empty()) {
            return "line 1: column " + std::to_string(i + 1) + " has no name";
        }
        std::size_t slot = hash(columns[i]) & (slots - 1);
        while (seen[slot] != empty) {
            if (columns[seen[slot]] == columns[i]) {
                return "line 1: the column " + printableText(columns[i]) + " is named twice";
            }
            slot = (slot + 1) & (slots - 1);
        }
        seen[slot] = static_cast<std::uint32_t>(i);
    }
    if (std::string lookAlike = findLookAlike(parameters, columns); !lookAlike.empty()) {
        return lookAlike;
    }
    std::string missing;
    std::string required;
    grid.parameterColumn.assign(parameters.names.size(), noGridColumn);
    for (std::size_t p = 0; p < parameters.names.size(); ++p) {
        const auto found = std::find(columns.begin(), columns.end(), parameters.names[p]);
        if (found != columns.end()) {
            grid.parameterColumn[p] = static_cast<std::size_t>(found - columns.begin());
        } else if (p < parameters.required) {
            missing += (missing.empty() ? "" : ", ") + std::string(parameters.names[p]);
        }
        if (p < parameters.required) {
            required += (required.empty() ? "" : ", ") + std::string(parameters.names[p]);
        }
    }
    if (!missing.empty()) {
        return "line 1: no column named " + missing + " (the header names the columns " + required +
               " in any order)";
    }
    return {};
}

}  // namespace

namespace {

std::string gridFault(std::string_view text, const GridParameterColumns& parameters, Grid& grid) {
    grid = Grid{};
    // A byte order mark, as spreadsheet programs write, is not part of the first name.
    if (text.substr(0, 3) == "\xef\xbb\xbf") {
        text.remove_prefix(3);
    }
    std::vector<CsvRecord> records;
    if (CsvFault fault; !readCsv(text, records, &fault)) {
        return "line " + std::to_string(fault.line) + ": " + fault.what;
    }
    if (records.empty()) {
        return "line 1: no header row (the file is empty)";
    }
    grid.columns = std::move(records[0].fields);
    for (std::string& name : grid.columns) {
        name = std::string(withoutBlanks(name));
    }
    for (std::size_t r = 1; r < records.size(); ++r) {
        if (isBlankLine(text, records[r])) {
            continue;
        }
        grid.rows.push_back(
            GridRow{static_cast<std::int64_t>(grid.rows.size()), records[r].line, std::move(records[r].fields)});
    }
    return checkHeader(parameters, grid);
}

}  // namespace

bool parseGrid(std::string_view text, const GridParameterColumns& parameters, Grid& grid, std::string* err) {
    *err = gridFault(text, parameters, grid);
    return err->empty();
}

}  // namespace vialpolicy
