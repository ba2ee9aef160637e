#include "run/ScenarioEvaluation.h"

#include <sstream>

#include "run/GridScenario.h"
#include "run/ModelEvaluation.h"
#include "run/ProgressDisplay.h"
#include "run/RunSetup.h"

namespace vialpolicy {

ScenarioOutcome evaluateScenario(const ModelParameters& params) {
    ScenarioOutcome outcome;
    ModelEvaluation evaluation;
    std::ostringstream reason;
    if (setUpModel(params, reason, evaluation) != runProceeds) {
        outcome.refusal = inGridTerms(reason.str());
        if (outcome.refusal.empty()) {
            outcome.refusal = "refused";
        }
        return outcome;
    }
    ProgressDisplay silent;
    evaluateModel(evaluation, params, EvaluationMethod::fast, silent);
    outcome.summary = summariseStart(params, evaluation.policy);
    return outcome;
}

}  // namespace vialpolicy
