#include "Parameters.h"

#include <pybind11/pybind11.h>

#include "run/ArgumentAcceptance.h"
#include "run/CommandLine.h"

namespace py = pybind11;

namespace vialpolicy::python {

ModelParameters convertParameters(const ParameterTexts& texts, const OptionTexts& options) {
    ModelParameters params = convertArguments(texts);
    std::vector<std::string> given;
    for (const auto& [option, value] : options) {
        if (std::string err; !applyModelOption(option, value, params, &given, &err)) {
            throw py::value_error(err);
        }
    }
    return params;
}

void checkParameters(const ModelParameters& params) {
    if (std::optional<ArgumentFault> fault = findArgumentFault(params)) {
        throw py::value_error(describeArgumentFault("", *fault));
    }
}

void raiseRunStop(const RunStop& stop) {
    const std::string line = describeRunStop("", stop);
    if (std::holds_alternative<MemoryShortage>(stop.fault)) {
        PyErr_SetString(PyExc_MemoryError, line.c_str());
        throw py::error_already_set();
    }
    throw py::value_error(line);
}

}  // namespace vialpolicy::python
