#include "run/ScenarioEvaluation.h"

#include <limits>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "run/CommandLine.h"
#include "run/MemoryBudget.h"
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

std::uint64_t scenarioMemoryBytes(const ModelParameters& params) {
    ModelEvaluation evaluation;
    try {
        return prepareEvaluation(evaluation, params, EvaluationMethod::fast);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return std::numeric_limits<std::uint64_t>::max();
}

std::string scenarioMemoryShortage(std::uint64_t bytes) { return asRowFault(memoryShortage(bytes)); }

ScenarioOutcome evaluateScenario(const ModelParameters& params) {
    ScenarioOutcome outcome;
    // Any allocation of the evaluation can fail, on any thread: that ends
    // this scenario only, and its tables are released as the record goes.
    try {
        ModelEvaluation evaluation;
        std::ostringstream reason;
        if (setUpModel(params, reason, evaluation) != runProceeds) {
            outcome.fault = asRowFault(reason.str());
            return outcome;
        }
        ProgressDisplay silent;
        evaluateModel(evaluation, params, EvaluationMethod::fast, silent);
        outcome.summary = summariseStart(params, evaluation.policy);
    } catch (const std::bad_alloc&) {
        outcome.fault = "not enough memory: an allocation failed while the scenario was evaluated";
    } catch (const std::length_error&) {
        outcome.fault = "not enough memory: a table of the scenario is larger than any allocation can be";
    }
    return outcome;
}

}  // namespace vialpolicy
