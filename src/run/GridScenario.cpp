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

std::string inGridTerms(std::string refusal) {
    const std::string program = std::string(programName) + ": ";
    if (refusal.rfind(program, 0) == 0) {
        refusal.erase(0, program.size());
    }
    while (!refusal.empty() && (refusal.back() == '\n' || refusal.back() == '\r')) {
        refusal.pop_back();
    }
    // "argument K" of the command line is column K of the parameters.
    const std::string argument = "argument ";
    if (refusal.rfind(argument, 0) == 0 && refusal.size() > argument.size()) {
        const char digit = refusal[argument.size()];
        const bool oneDigit = refusal.size() == argument.size() + 1 || refusal[argument.size() + 1] < '0' ||
                              refusal[argument.size() + 1] > '9';
        if (digit >= '1' && digit <= '6' && oneDigit) {
            refusal.replace(0, argument.size() + 1,
                            "column " + std::string(gridParameterNames[static_cast<std::size_t>(digit - '1')]));
        }
    }
    return refusal;
}

}  // namespace vialpolicy
