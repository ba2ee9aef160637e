// One scenario of a sweep evaluated through the calculator's own set-up and
// single-threaded evaluation, in a ModelEvaluation of its own, so that
// scenarios can run side by side on several threads.
#pragma once

#include <string>

#include "model/ModelParameters.h"
#include "results/StartSummary.h"

namespace vialpolicy {

struct ScenarioOutcome {
    std::string refusal;  // empty when evaluated; else the set-up's reason, in grid terms
    StartSummary summary;
};

ScenarioOutcome evaluateScenario(const ModelParameters& params);

}  // namespace vialpolicy
