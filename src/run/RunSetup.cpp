#include "run/RunSetup.h"

#include <optional>
#include <string>
#include <string_view>

#include "model/KernelRange.h"
#include "run/CommandLine.h"
#include "run/MemoryBudget.h"

namespace vialpolicy {

int setUpRun(const ProgramIdentity& program, int argc, const char* const* argv, std::ostream& out,
             std::ostream& errors, ModelParameters& params, ModelEvaluation& evaluation) {
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        program.writeUsage(out);
        return statusSuccess;
    }
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        out << program.name << ' ' << programVersion << '\n';
        return statusSuccess;
    }
    if (argc < 8) {
        program.writeUsage(errors);
        return statusRefused;
    }

    // The six model arguments, copied and then converted in order. A run the
    // model cannot evaluate is refused before anything is shown or written.
    const ArgumentTexts texts{argv[1], argv[2], argv[3], argv[4], argv[5], argv[6]};
    params = convertArguments(texts);
    if (const std::optional<ArgumentFault> fault = findArgumentFault(params)) {
        errors << describeArgumentFault(program.name, *fault) << '\n';
        return statusRefused;
    }
    return setUpModel(params, errors, evaluation);
}

int evaluateRun(const ProgramIdentity& program, int argc, const char* const* argv, std::ostream& out,
                std::ostream& errors, ModelParameters& params, ModelEvaluation& evaluation,
                ProgressDisplay& progress) {
    const int setUp = setUpRun(program, argc, argv, out, errors, params, evaluation);
    if (setUp != runProceeds) {
        return setUp;
    }
    progress.out = &out;
    startProgress(progress);
    evaluateModel(evaluation, params, EvaluationMethod::fast, progress);
    // The prefix is taken only now, when the results are about to be written.
    params.dirpath = argv[7];
    return runProceeds;
}

int setUpModel(const ModelParameters& params, std::ostream& errors, ModelEvaluation& evaluation) {
    // Every table is created before the run starts, and only if it fits.
    const std::uint64_t needed = prepareEvaluation(evaluation, params, EvaluationMethod::fast);
    if (!fitsInMemory(needed) || !allocateEvaluation(evaluation, params, EvaluationMethod::fast)) {
        errors << memoryShortage(needed) << '\n';
        return statusFailure;
    }

    computeKernels(evaluation, params);
    // Long sessions can take the kernels beyond what double precision holds;
    // such a run is refused rather than given results without meaning.
    const std::string rangeFault = findKernelRangeFault(evaluation.kernels, params);
    if (!rangeFault.empty()) {
        errors << rangeFault << '\n';
        return statusRefused;
    }
    return runProceeds;
}

}  // namespace vialpolicy
