#include "run/ScenarioEvaluation.h"


#include "run/GridScenario.h"
#include "run/ModelEvaluation.h"
#include "run/CommandLine.h"
#include "run/RunSteps.h"

namespace vialpolicy {

ScenarioOutcome evaluateScenario(const ModelParameters& params) {
    // Scenarios already run side by side, one per job: each is evaluated on one worker.
    ScenarioOutcome outcome;
    ModelEvaluation evaluation;
    if (const std::optional<RunStop> stop = prepareModel(programName, params, evaluation, 1)) {
        outcome.refusal = inGridTerms(stop->message);
        if (outcome.refusal.empty()) {
            outcome.refusal = "refused";
        }
        return outcome;
    }
    runInduction(evaluation, params, InductionProgress{});
    outcome.summary = summariseStart(params, evaluation.results);
    return outcome;
}

}  // namespace vialpolicy
