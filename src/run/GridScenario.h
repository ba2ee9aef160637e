// One row of a sweep's grid made into the model's parameters, with the
// calculator's own conversions, and its faults told in the grid's terms.
#pragma once

#include <string>
#include <string_view>

#include "io/GridFile.h"
#include "model/ModelParameters.h"
#include "run/ArgumentAcceptance.h"
#include "run/CommandLine.h"

namespace vialpolicy {

// The grid's parameter columns: every name of the parameter description,
// the six arguments' required, the options' optional.
const GridParameterColumns& scenarioGridColumns();

// parseGrid with the parameter description's columns.
bool parseScenarioGrid(std::string_view text, Grid& grid, std::string* err);

// True when the row has a field for every column and a value in each
// required parameter column; then params holds the converted values, exactly as the
// calculator would read them as arguments 1 to 6, and the optional
// columns' values as their options would be read (a blank field leaves the
// option's default). Otherwise false, with *err the fault.
bool convertGridRow(const Grid& grid, const GridRow& row, ModelParameters& params, std::string* err);

// An argument fault with the argument named by its grid column, without the
// program's name: "column vial_size (doses per vial) is read as 0; accepted:
// 1 or more".
std::string describeInGrid(const ArgumentFault& fault);

}  // namespace vialpolicy
