#include "run/RunSequence.h"

#include "results/ResultFiles.h"
#include "run/CommandLine.h"
#include "run/ModelEvaluation.h"
#include "run/ProgressDisplay.h"
#include "run/RunSetup.h"

namespace vialpolicy {

int runVialPolicy(int argc, const char* const* argv, std::ostream& out, std::ostream& errors) {
    ModelParameters params;
    ModelEvaluation evaluation;
    ProgressDisplay progress;
    const int evaluated =
        evaluateRun({programName, writeUsage}, argc, argv, out, errors, params, evaluation, progress);
    if (evaluated != runProceeds) {
        return evaluated;
    }
    const int failedFiles = writeResultFiles(params.dirpath, params.Nses, params.IInv, evaluation.policy, errors);
    finishProgress(progress);
    return failedFiles == 0 ? statusSuccess : statusFailure;
}

}  // namespace vialpolicy
