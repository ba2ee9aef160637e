#include "Parameters.h"

#include <pybind11/pybind11.h>

#include <cmath>
#include <sstream>

#include "run/CommandLine.h"

namespace py = pybind11;

namespace vialpolicy::python {

namespace {

std::string text(double value) {
    std::ostringstream out;
    out.precision(17);
    out << value;
    return out.str();
}

[[noreturn]] void refuseOption(const char* name, const char* meaning, double value, const char* accepted) {
    throw py::value_error(std::string(name) + " (" + meaning + ") is read as " + text(value) +
                          "; accepted: " + accepted);
}

}  // namespace

ModelParameters convertParameters(const ParameterTexts& texts, const ModelOptions& options) {
    ModelParameters params = convertArguments(ArgumentTexts{texts[0], texts[1], texts[2], texts[3], texts[4], texts[5]});
    params.returnProbability = options.returnProbability;
    params.rateRatio = options.demandRatio;
    params.openingSlotWeight = options.openingWeight;
    return params;
}

void checkParameters(const ModelParameters& params) {
    // The options are checked before the six numbers: the demand's check
    // already reads the ratio and the weight.
    if (!(params.returnProbability >= 0.0 && params.returnProbability <= 1.0)) {
        refuseOption("return_probability", "probability that a patient turned away comes back",
                     params.returnProbability, "0 to 1");
    }
    if (!std::isfinite(params.rateRatio) || !(params.rateRatio > 0.0)) {
        refuseOption("demand_ratio", "expected arrivals of a session over those of the session before",
                     params.rateRatio, "a finite number above 0");
    }
    if (!std::isfinite(params.openingSlotWeight) || !(params.openingSlotWeight >= 0.0)) {
        refuseOption("opening_weight", "an opening slot's chance of a patient over a later slot's",
                     params.openingSlotWeight, "a finite number, 0 or more");
    }
    if (std::optional<ArgumentFault> fault = findArgumentFault(params)) {
        throw py::value_error(withoutProgramName(describeArgumentFault(programName, *fault)));
    }
}

std::string withoutProgramName(const std::string& line) {
    const std::string program = std::string(programName) + ": ";
    return line.rfind(program, 0) == 0 ? line.substr(program.size()) : line;
}

void raiseRunStop(const RunStop& stop) {
    const std::string line = withoutProgramName(describeRunStop(programName, stop));
    if (std::holds_alternative<MemoryShortage>(stop.fault)) {
        PyErr_SetString(PyExc_MemoryError, line.c_str());
        throw py::error_already_set();
    }
    throw py::value_error(line);
}

}  // namespace vialpolicy::python
