#include "run/RunSequence.h"

#include "results/ResultFiles.h"
#include "run/ModelEvaluation.h"
#include "run/ProgressDisplay.h"
#include "run/RunSetup.h"

namespace vialpolicy {

int runVialPolicy(int argc, const char* const* argv, std::ostream& out, std::ostream& errors) {
    ModelParameters params;
    ModelEvaluation evaluation;
    const int setUp = setUpRun(argc, argv, out, errors, params, evaluation);
    if (setUp != runProceeds) {
        return setUp;
    }

    ProgressDisplay progress{&out, 0};
    startProgress(progress);
    evaluateModel(evaluation, params, EvaluationMethod::fast, progress);

    // The prefix is taken only now, when the files are written.
    params.dirpath = argv[7];
    const int failedFiles = writeResultFiles(params.dirpath, params.Nses, params.IInv, evaluation.policy, errors);
    finishProgress(progress);
    return failedFiles == 0 ? statusSuccess : statusFailure;
}

}  // namespace vialpolicy
