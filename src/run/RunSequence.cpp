#include "run/RunSequence.h"

#include <string>
#include <string_view>
#include <unistd.h>

#include "results/ResultFiles.h"
#include "run/CommandLine.h"
#include "run/MemoryBudget.h"
#include "run/ModelEvaluation.h"
#include "run/ProgressDisplay.h"

namespace vialpolicy {

namespace {

constexpr int statusSuccess = 0;
constexpr int statusFailure = 1;
constexpr int statusRefused = 2;

}  // namespace

int runVialPolicy(int argc, const char* const* argv, std::ostream& out, std::ostream& errors) {
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        writeUsage(out);
        return statusSuccess;
    }
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        out << programName << ' ' << programVersion << '\n';
        return statusSuccess;
    }
    if (argc < 8) {
        writeUsage(errors);
        return statusRefused;
    }

    // The six model arguments, copied and then converted in order. A run the
    // model cannot evaluate is refused before anything is shown or written.
    const ArgumentTexts texts{argv[1], argv[2], argv[3], argv[4], argv[5], argv[6]};
    ModelParameters params = convertArguments(texts);
    const std::string argumentFault = findArgumentFault(params);
    if (!argumentFault.empty()) {
        errors << argumentFault << '\n';
        return statusRefused;
    }

    // Every table is created before the run starts, and only if it fits.
    ModelEvaluation evaluation;
    const std::uint64_t needed = prepareEvaluation(evaluation, params, EvaluationMethod::fast);
    if (!fitsInMemory(needed) || !allocateEvaluation(evaluation, params, EvaluationMethod::fast)) {
        errors << memoryShortage(needed) << '\n';
        return statusFailure;
    }

    ProgressDisplay progress{&out, 0};
    startProgress(progress);
    evaluateModel(evaluation, params, EvaluationMethod::fast, progress);

    params.dirpath = argv[7];
    const int failedFiles =
        writeResultFiles(params.dirpath, params.Nses, params.IInv, evaluation.policy, errors);
    finishProgress(progress);
    return failedFiles == 0 ? statusSuccess : statusFailure;
}

}  // namespace vialpolicy
