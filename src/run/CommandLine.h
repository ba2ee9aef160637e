// The seven positional arguments: their conversion into the model's
// parameters, and the checks that refuse a run the model cannot evaluate.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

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

// A converted argument that the model cannot evaluate.
struct ArgumentFault {
    int position = 0;      // which argument, 1 to 6
    std::string meaning;   // what it means in the clinic: "doses per vial"
    std::string value;     // the value it was read as, as text
    std::string accepted;  // what would be accepted: "1 or more"
};

// Nothing when the run is within the model's requirements; otherwise the
// first argument at fault.
std::optional<ArgumentFault> findArgumentFault(const ModelParameters& params);

// The fault as a program that takes the seven arguments tells it, in one
// line without a line end: "PROGRAM: argument K (MEANING) is read as VALUE;
// accepted: ACCEPTED".
std::string describeArgumentFault(std::string_view program, const ArgumentFault& fault);

}  // namespace vialpolicy
