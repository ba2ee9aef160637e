#include "run/RunSteps.h"

#include <string_view>
#include <utility>

#include "model/KernelRange.h"
#include "run/CommandLine.h"
#include "run/MemoryBudget.h"

namespace vialpolicy {

namespace {

// The shared checks still tell their reason as the calculator does; a stop
// carries it without the calculator's name.
std::string withoutProgramName(std::string line) {
    const std::string prefix = std::string(programName) + ": ";
    if (line.rfind(prefix, 0) == 0) {
        line.erase(0, prefix.size());
    }
    return line;
}

}  // namespace

std::string describeRunStop(std::string_view program, const RunStop& stop) {
    if (stop.argument) {
        return describeArgumentFault(program, *stop.argument);
    }
    return std::string(program) + ": " + stop.reason;
}

std::optional<int> answerWithoutRun(const ProgramIdentity& program, int argc, const char* const* argv,
                                    std::ostream& out, std::ostream& errors) {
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
    return std::nullopt;
}

std::optional<RunStop> prepareModel(const ModelParameters& params, ModelEvaluation& evaluation, int workers) {
    if (std::optional<ArgumentFault> fault = findArgumentFault(params)) {
        return RunStop{statusRefused, std::move(fault), {}};
    }

    // Every table is created before the run starts, and only if it fits.
    const std::uint64_t needed = prepareEvaluation(evaluation, params, workers);
    if (!fitsInMemory(needed) || !allocateEvaluation(evaluation, params)) {
        return RunStop{statusFailure, std::nullopt, withoutProgramName(memoryShortage(needed))};
    }

    computeKernels(evaluation, params);
    // Long sessions can take the kernels beyond what double precision holds;
    // such a run is refused rather than given results without meaning.
    const std::string rangeFault = findKernelRangeFault(evaluation.kernels, params);
    if (!rangeFault.empty()) {
        return RunStop{statusRefused, std::nullopt, withoutProgramName(rangeFault)};
    }
    return std::nullopt;
}

void runInductionWithProgress(ModelEvaluation& evaluation, const ModelParameters& params,
                              ProgressDisplay& progress) {
    const InductionProgress shown{[&progress] { resetProgress(progress); },
                                  [&progress](std::int32_t t, std::int32_t T) { updateProgress(progress, t, T); }};
    runInduction(evaluation, params, shown);
}

}  // namespace vialpolicy
