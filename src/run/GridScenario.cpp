#include "run/GridScenario.h"

#include <optional>
#include <utility>

#include "io/CsvText.h"
#include "io/MessageText.h"
#include "run/ArgumentAcceptance.h"
#include "run/CommandLine.h"
#include "run/ParameterDescription.h"

namespace vialpolicy {

const GridParameterColumns& scenarioGridColumns() {
    // Built once, on the first call. The names keep the order of parameterDescriptions because
    // rowFault uses one index p for both the descriptions and grid.parameterColumn.
    static const GridParameterColumns columns = [] {
        GridParameterColumns made;
        for (const ParameterDescription& entry : parameterDescriptions) {
            made.names.push_back(entry.name);
        }
        made.required = positionalParameterCount;
        return made;
    }();
    return columns;
}

bool parseScenarioGrid(std::string_view text, Grid& grid, std::string* err) {
    return parseGrid(text, scenarioGridColumns(), grid, err);
}

namespace {

// A parameter's cell as it is read: without the apostrophe a sweep's
// table puts in front of a text a spreadsheet would take for a formula
// (so that a table's cells read back as the grid's), and without the
// blanks around it, in every parameter column alike.
std::string_view cellValue(std::string_view field) { return withoutBlanks(withoutSpreadsheetGuard(field)); }

// What is wrong with the row, if anything, as the row's fault says it.
std::optional<std::string> rowFault(const Grid& grid, const GridRow& row, ModelParameters& params) {
    if (row.fields.size() != grid.columns.size()) {
        const std::string fields = std::to_string(row.fields.size()) + (row.fields.size() == 1 ? " field" : " fields");
        return "has " + fields + " where the header names " + std::to_string(grid.columns.size()) + " columns";
    }
    ArgumentTexts texts;
    for (std::size_t p = 0; p < positionalParameterCount; ++p) {
        const std::string_view value = cellValue(row.fields[grid.parameterColumn[p]]);
        if (value.empty()) {
            return "no value in column " + std::string(parameterDescriptions[p].name);
        }
        texts[p] = value;
    }
    params = convertArguments(texts);
    // The optional columns, read as their options are; a blank field leaves
    // the default.
    for (std::size_t p = positionalParameterCount; p < parameterDescriptions.size(); ++p) {
        const std::size_t column = grid.parameterColumn[p];
        const std::string_view value = column == noGridColumn ? std::string_view() : cellValue(row.fields[column]);
        if (value.empty()) {
            continue;
        }
        const ParameterDescription& entry = parameterDescriptions[p];
        std::string accepted;
        if (!entry.read(value, params, &accepted)) {
            return "column " + std::string(entry.name) + " (" + std::string(entry.meaning) + ") is read as " +
                   echoedValue(value) + "; accepted: " + accepted;
        }
    }
    return std::nullopt;
}

}  // namespace

bool convertGridRow(const Grid& grid, const GridRow& row, ModelParameters& params, std::string* err) {
    if (std::optional<std::string> fault = rowFault(grid, row, params)) {
        *err = std::move(*fault);
        return false;
    }
    return true;
}

std::string describeInGrid(const ArgumentFault& fault) {
    if (fault.position == 0) {
        // An option's fault, with each option named by its column.
        std::string columns;
        for (const std::string_view option : fault.options) {
            const ParameterDescription* entry = findParameterByOption(option);
            columns += (columns.empty() ? "column " : " and column ") +
                       std::string(entry != nullptr ? entry->name : option);
        }
        if (fault.session != 0) {
            return columns + (fault.options.size() == 1 ? " takes the " : " take the ") + fault.meaning + " of session " + std::to_string(fault.session) +
                   " to " + fault.value + "; accepted: " + fault.accepted;
        }
        return columns + " (" + fault.meaning + ") " + fault.value + "; accepted: " + fault.accepted;
    }
    // Argument K of the command line is the grid's column of parameter K.
    return "column " + std::string(positionalParameter(fault.position).name) + " (" + fault.meaning +
           ") is read as " + fault.value + "; accepted: " + fault.accepted;
}

}  // namespace vialpolicy
