/*
 * Bundles the estimate's results and the rules its analysis chose into one advice and has
 * evaluateUnderDemands play it at the given shares. The advice only points at evaluation.results,
 * so the evaluation must stay alive and unchanged during the call.
 */
#include "run/DemandAnalysis.h"

#include <optional>

#include "results/ThresholdCard.h"

namespace vialpolicy {

DemandRobustness analyseUnderDemands(const ModelParameters& params, const ModelEvaluation& evaluation,
                                     const ReportAnalysis& analysis, const std::vector<double>& shares, int threads,
                                     const std::function<bool()>& stopRequested) {
    EstimateAdvice advice;
    advice.results = &evaluation.results;
    advice.bestLastSlot = analysis.rules.bestLastSlot;
    // Without a printed card, advice.card keeps its default.
    if (analysis.printedCard) {
        advice.card = cardRule(analysis.printedCard->rows);
    }
    return evaluateUnderDemands(params, shares, advice, threads, stopRequested);
}

}  // namespace vialpolicy
