// One row of a sweep's grid made into the model's parameters, with the
// calculator's own conversions, and its faults told in the grid's terms.
#pragma once

#include <string>

#include "model/ModelParameters.h"
#include "run/GridFile.h"

namespace vialpolicy {

// Empty when the row has a field for every column and a value in each
// parameter column; then params holds the converted values, exactly as the
// calculator would read them as arguments 1 to 6. Otherwise the fault.
std::string convertGridRow(const Grid& grid, const GridRow& row, ModelParameters& params);

// A refusal of the calculator's set-up ("vialpolicy: argument 4 (doses per
// vial) is read as 0; ...") with the argument named by its grid column.
std::string inGridTerms(std::string refusal);

}  // namespace vialpolicy
