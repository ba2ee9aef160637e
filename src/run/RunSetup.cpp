#include "run/RunSetup.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "model/KernelRange.h"
#include "run/CommandLine.h"
#include "run/MemoryBudget.h"

namespace vialpolicy {

int setUpRun(const ProgramIdentity& program, int argc, const char* const* argv, std::ostream& out,
             std::ostream& errors, ModelParameters& params, ModelEvaluation& evaluation) {
    const bool help = argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h");
    const bool version = argc == 2 && std::string_view(argv[1]) == "--version";
    if (help || version) {
        if (help) {
            program.writeUsage(out);
        } else {
            out << program.name << ' ' << programVersion << '\n';
        }
        // Text that could not be written (a full disk, a closed pipe) is a failure.
        errno = 0;
        if (!out.flush()) {
            errors << program.name << ": cannot write to standard output"
                   << (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string()) << '\n';
            return statusFailure;
        }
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
    return setUpModel(params, errors, evaluation, program.name);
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

int setUpModel(const ModelParameters& params, std::ostream& errors, ModelEvaluation& evaluation,
               const char* program) {
    const std::string argumentFault = findArgumentFault(params);
    if (!argumentFault.empty()) {
        errors << argumentFault << '\n';
        return statusRefused;
    }

    // Long sessions can take the kernels beyond what double precision holds;
    // such a run is refused rather than given results without meaning. The
    // early check forms the entries of the first distributions by the same
    // operations, in the same order, as the kernels and the full check below,
    // so a fault it finds is the one the full check would find first, with
    // the same words; a run it cannot decide within its budget is left to the
    // full check. No run changes its verdict, and a run beyond the range is
    // refused before its tables are even created.
    const EarlyRangeVerdict early = findEarlyKernelRangeFault(params);
    if (early.fault) {
        errors << describeKernelRangeFault(*early.fault, program) << '\n';
        return statusRefused;
    }

    // Every table is created before the run starts, and only if it fits.
    const std::uint64_t needed = prepareEvaluation(evaluation, params, EvaluationMethod::fast);
    const MemoryLimit limit = processMemoryLimit();
    std::optional<MemoryShortage> shortage = findMemoryShortage(needed, limit);
    if (!shortage && !allocateEvaluation(evaluation, params, EvaluationMethod::fast)) {
        shortage = MemoryShortage{needed, limit.bytes, limit.kind};
    }
    if (shortage) {
        errors << describeMemoryShortage(*shortage, program) << '\n';
        return statusFailure;
    }

    computeKernels(evaluation, params);
    const std::optional<KernelRangeFault> rangeFault = findKernelRangeFault(evaluation.kernels, params);
    if (rangeFault) {
        errors << describeKernelRangeFault(*rangeFault, program) << '\n';
        return statusRefused;
    }
    return runProceeds;
}

}  // namespace vialpolicy
