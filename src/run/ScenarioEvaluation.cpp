#include "run/ScenarioEvaluation.h"

#include <optional>
#include <sstream>

#include "run/CommandLine.h"
#include "run/GridScenario.h"
#include "run/ModelEvaluation.h"
#include "run/ProgressDisplay.h"
#include "run/RunSetup.h"

namespace vialpolicy {

namespace {

// The set-up's one line, told as the calculator tells it, as a fault of the
// grid's row: without the calculator's name and the line end.
std::string asRowFault(std::string line) {
    const std::string program = std::string(programName) + ": ";
    if (line.rfind(program, 0) == 0) {
        line.erase(0, program.size());
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    return line.empty() ? "refused" : line;
}

}  // namespace

ScenarioOutcome evaluateScenario(const ModelParameters& params) {
    ScenarioOutcome outcome;
    if (const std::optional<ArgumentFault> fault = findArgumentFault(params)) {
        outcome.fault = describeInGrid(*fault);
        return outcome;
    }
    ModelEvaluation evaluation;
    std::ostringstream reason;
    if (setUpModel(params, reason, evaluation) != runProceeds) {
        outcome.fault = asRowFault(reason.str());
        return outcome;
    }
    ProgressDisplay silent;
    evaluateModel(evaluation, params, EvaluationMethod::fast, silent);
    outcome.summary = summariseStart(params, evaluation.policy);
    return outcome;
}

}  // namespace vialpolicy
