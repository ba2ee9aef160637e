// One scenario of a sweep evaluated through the calculator's own set-up and
// single-threaded evaluation, in a ModelEvaluation of its own, so that
// scenarios can run side by side on several threads.
#pragma once

#include <string>

#include "model/ModelParameters.h"
#include "results/StartSummary.h"

namespace vialpolicy {

// What became of one scenario: its summary, or why it has none.
struct ScenarioOutcome {
    std::string fault;  // empty when evaluated; else the reason, in the grid's terms, in one line
    StartSummary summary;
};

ScenarioOutcome evaluateScenario(const ModelParameters& params);

}  // namespace vialpolicy
