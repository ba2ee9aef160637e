#include "run/GridScenario.h"

#include "run/CommandLine.h"

namespace vialpolicy {

std::string convertGridRow(const Grid& grid, const GridRow& row, ModelParameters& params) {
    if (row.fields.size() != grid.columns.size()) {
        const std::string fields = std::to_string(row.fields.size()) + (row.fields.size() == 1 ? " field" : " fields");
        return "has " + fields + " where the header names " + std::to_string(grid.columns.size()) + " columns";
    }
    std::array<std::string, 6> texts;
    for (std::size_t p = 0; p < gridParameterNames.size(); ++p) {
        texts[p] = row.fields[grid.parameterColumn[p]];
        if (texts[p].find_first_not_of(" \t") == std::string::npos) {
            return "no value in column " + std::string(gridParameterNames[p]);
        }
    }
    params = convertArguments(ArgumentTexts{texts[0], texts[1], texts[2], texts[3], texts[4], texts[5]});
    return {};
}

std::string describeInGrid(const ArgumentFault& fault) {
    // Argument K of the command line is the grid's column of parameter K.
    const auto column = static_cast<std::size_t>(fault.position - 1);
    const std::string name = column < gridParameterNames.size() ? std::string(gridParameterNames[column])
                                                                : "of argument " + std::to_string(fault.position);
    return "column " + name + " (" + fault.meaning + ") is read as " + fault.value + "; accepted: " + fault.accepted;
}

}  // namespace vialpolicy
