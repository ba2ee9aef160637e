// The seven positional arguments: their conversion into the model's
// parameters, and the checks that refuse a run the model cannot evaluate.
#pragma once

#include <ostream>
#include <string>

#include "Version.h"
#include "model/ModelParameters.h"

namespace vialpolicy {

inline constexpr const char* programName = "vialpolicy";

// Arguments 1 to 6 are copied into these texts first, then converted in order.
struct ArgumentTexts {
    std::string strNses;
    std::string strTDem;
    std::string strIInv;
    std::string strVSize;
    std::string strTimeslot;
    std::string strhhat;
};

void writeUsage(std::ostream& out);

// Converts the six model arguments and sets the fixed constants; the prefix
// is left empty (it is taken only when the result files are written).
ModelParameters convertArguments(const ArgumentTexts& texts);

// Empty when the run is within the model's requirements; otherwise one line
// naming the argument, the value it was read as and what is accepted.
std::string findArgumentFault(const ModelParameters& params);

}  // namespace vialpolicy
