#include "run/RunSequence.h"

#include <new>

#include "results/ResultFiles.h"
#include "results/ResultTablesOfPolicy.h"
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
    int failedFiles = 0;
    try {
        failedFiles = writeResultFiles(params.dirpath, params.Nses, params.IInv,
                                       resultTablesOf(evaluation.policy, params), errors);
    } catch (const std::bad_alloc&) {
        finishProgress(progress);
        out << std::flush;
        errors << "vialpolicy: not enough memory to gather the results\n";
        return statusFailure;
    }
    finishProgress(progress);
    return failedFiles == 0 ? statusSuccess : statusFailure;
}

}  // namespace vialpolicy
