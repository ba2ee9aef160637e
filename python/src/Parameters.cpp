/*
 * Stands between the Python functions and the calculator's own conversion and checks. A caller
 * converts its texts first, then checks the result, because the conversion refuses only what an
 * option's reader refuses. A refusal passes through one rewording step before it becomes a Python
 * exception, so its options appear as keyword arguments.
 */
#include "Parameters.h"

#include <pybind11/pybind11.h>

#include "run/ArgumentAcceptance.h"
#include "run/CommandLine.h"

namespace py = pybind11;

namespace vialpolicy::python {

namespace {

// A message of the command line told in Python's words: each option
// ("--session-demand") by its keyword argument ("session_demand").
std::string inKeywords(std::string line) {
    for (const ParameterDescription& entry : parameterDescriptions) {
        if (entry.option.empty()) {
            continue;
        }
        const std::string option(entry.option);
        // An option may occur several times, so the search resumes behind each hit until none is
        // left.
        for (std::size_t at = line.find(option); at != std::string::npos; at = line.find(option, at)) {
            const std::size_t end = at + option.size();
            // The whole option, not the front of a longer word.
            if (end < line.size() && (line[end] == '-' || (line[end] >= 'a' && line[end] <= 'z'))) {
                // With the option "--session-demand", the text "--session-demand-x" is stepped
                // over, since a hyphen or small letter follows the match.
                at = end;
                continue;
            }
            line.replace(at, option.size(), entry.name);
            at += entry.name.size();
        }
    }
    return line;
}

}  // namespace

ModelParameters convertParameters(const ParameterTexts& texts, const OptionTexts& options) {
    ModelParameters params = convertArguments(texts);
    std::vector<std::string> given;
    for (const auto& [option, value] : options) {
        if (std::string err; !applyModelOption(option, value, params, &given, &err)) {
            throw py::value_error(inKeywords(err));
        }
    }
    return params;
}

void checkParameters(const ModelParameters& params) {
    if (std::optional<ArgumentFault> fault = findArgumentFault(params)) {
        throw py::value_error(inKeywords(describeArgumentFault("", *fault)));
    }
}

// The Python error has to be set before error_already_set is thrown, as that exception takes over
// the pending error.
void raiseRunStop(const RunStop& stop) {
    const std::string line = inKeywords(describeRunStop("", stop));
    if (std::holds_alternative<MemoryShortage>(stop.fault)) {
        PyErr_SetString(PyExc_MemoryError, line.c_str());
        throw py::error_already_set();
    }
    throw py::value_error(line);
}

}  // namespace vialpolicy::python
