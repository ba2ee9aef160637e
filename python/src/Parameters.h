// The arguments of the Python functions made into the model's parameters,
// read exactly as the command line reads its arguments and options, and the
// reasons the calculator gives for refusing a run raised as Python
// exceptions.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "model/ModelParameters.h"
#include "run/CommandLine.h"
#include "run/RunSteps.h"

namespace vialpolicy::python {

// The six parameters as texts, in the order of the command line.
using ParameterTexts = ArgumentTexts;

// The model options given, each as its command-line option and the text of
// its value: {"--demand-ratio", "1.02"}. None given is the model the
// command line evaluates without options.
using OptionTexts = std::vector<std::pair<std::string, std::string>>;

// The parameters as the calculator converts them, with the options applied
// as its command line applies them; raises ValueError with the command
// line's refusal of an option (without the program's name).
ModelParameters convertParameters(const ParameterTexts& texts, const OptionTexts& options);

// Raises ValueError, with the calculator's words for the fault (without the
// program's name), when the model cannot evaluate the parameters.
void checkParameters(const ModelParameters& params);

// Raises the stop as Python does such faults: MemoryError for a shortage of
// memory, ValueError for the rest.
[[noreturn]] void raiseRunStop(const RunStop& stop);

}  // namespace vialpolicy::python
