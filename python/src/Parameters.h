// The arguments of the Python functions made into the model's parameters,
// read exactly as the command line reads its arguments, and the reasons the
// calculator gives for refusing a run raised as Python exceptions.
#pragma once

#include <array>
#include <string>

#include "model/ModelParameters.h"
#include "run/RunSteps.h"

namespace vialpolicy::python {

// The six parameters as texts (sessions, demand, vials, vial_size, slots,
// opening_slots), in the order of the command line.
using ParameterTexts = std::array<std::string, 6>;

// The options beyond the six parameters, at their defaults the model the
// command line evaluates.
struct ModelOptions {
    double returnProbability = 0.0;  // a patient turned away comes back at the next opening
    double demandRatio = 1.0;        // expected arrivals of a session over the session before
    double openingWeight = 1.0;      // an opening slot's chance of a patient over a later slot's
};

// The parameters as the calculator converts them, with the options set.
ModelParameters convertParameters(const ParameterTexts& texts, const ModelOptions& options);

// Raises ValueError, with the calculator's words for the fault (without the
// program's name), when the model cannot evaluate the parameters.
void checkParameters(const ModelParameters& params);

// A line of the calculator without "vialpolicy: " in front.
std::string withoutProgramName(const std::string& line);

// Raises the stop as Python does such faults: MemoryError for a shortage of
// memory, ValueError for the rest.
[[noreturn]] void raiseRunStop(const RunStop& stop);

}  // namespace vialpolicy::python
