#include "run/RunSteps.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "model/KernelRange.h"
#include "model/SaturatingSize.h"
#include "run/ArgumentAcceptance.h"
#include "run/CommandLine.h"
#include "system/MemoryBudget.h"

namespace vialpolicy {

std::string describeRunStop(const char* program, const RunStop& stop) {
    if (const auto* argument = std::get_if<ArgumentFault>(&stop.fault)) {
        return describeArgumentFault(program, *argument);
    }
    if (const auto* shortage = std::get_if<MemoryShortage>(&stop.fault)) {
        return describeMemoryShortage(*shortage, program);
    }
    return describeKernelRangeFault(std::get<KernelRangeFault>(stop.fault), program);
}

std::optional<int> answerWithoutRun(const ProgramIdentity& program, int argc, const char* const* argv,
                                    std::ostream& out, std::ostream& errors) {
    const bool help = argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h");
    const bool version = argc == 2 && std::string_view(argv[1]) == "--version";
    if (help || version) {
        if (help) {
            program.writeUsage(out);
        } else {
            out << program.name << ' ' << programVersion << '\n';
        }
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
    return std::nullopt;
}

namespace {

// Sessions of at most this many slots skip the early range check.
constexpr std::int32_t shortSessionSlots = 256;

template <typename Fault>
std::optional<RunStop> stopWith(int status, Fault fault) {
    std::optional<RunStop> stop(std::in_place);
    stop->status = status;
    stop->fault.emplace<Fault>(std::move(fault));
    return stop;
}

}  // namespace

std::optional<RunStop> prepareModel(const ModelParameters& params, ModelEvaluation& evaluation, int workers,
                                    bool keepDecisions, std::uint64_t heldBeside) {
    if (std::optional<ArgumentFault> fault = findArgumentFault(params)) {
        return stopWith(statusRefused, std::move(*fault));
    }

    // Long sessions can take the kernels beyond what double precision holds;
    // such a run is refused rather than given results without meaning. The
    // early check forms the entries of the first distributions by the same
    // operations, in the same order, as the kernels and the full check below,
    // so a fault it finds is the one the full check would find first, with
    // the same words; a run it cannot decide within its budget is left to the
    // full check. A run beyond the range is refused before its tables exist.
    // Short sessions stay in range (the running products reach the limits
    // of double precision only beyond a thousand slots), and their kernels
    // are computed and checked in full in about the time the early check
    // would take to form the same entries again: they are checked once.
    if (params.Timeslot > shortSessionSlots) {
        if (EarlyRangeVerdict early = findEarlyKernelRangeFault(params); early.fault) {
            return stopWith(statusRefused, std::move(*early.fault));
        }
    }

    // Every table is created before the run starts, and only if it fits the
    // memory the process may use.
    // What does not depend on the kernel sets comes first: when it alone does
    // not fit, the sessions are not even visited to count the sets.
    // A run takes the workers its work gains from; where their tables do not
    // fit beside the rest, fewer, down to one: a run that fits on one worker
    // never fails for memory because it was given more, and a shortage told
    // is the need of one worker.
    const MemoryLimit limit = processMemoryLimit();
    workers = inductionWorkersFor(params, workers);
    const auto beforeKernelsWith = [&](int w) {
        return saturatingAdd(bytesBeforeKernels(params, w, keepDecisions), heldBeside);
    };
    while (workers > 1 && findMemoryShortage(beforeKernelsWith(workers), limit)) {
        workers /= 2;
    }
    if (std::optional<MemoryShortage> shortage = findMemoryShortage(beforeKernelsWith(workers), limit)) {
        return stopWith(statusFailure, *shortage);
    }
    const auto neededWith = [&](int w) {
        return saturatingAdd(evaluationBytes(params, w, keepDecisions), heldBeside);
    };
    while (workers > 1 && findMemoryShortage(neededWith(workers), limit)) {
        workers /= 2;
    }
    std::uint64_t needed = neededWith(workers);
    std::optional<MemoryShortage> shortage = findMemoryShortage(needed, limit);
    bool allocated = !shortage && allocateEvaluation(evaluation, params, workers, keepDecisions);
    if (!shortage && !allocated && workers > 1) {
        // The tables of several workers could not be had at once: one worker's may.
        evaluation = ModelEvaluation{};
        needed = neededWith(1);
        allocated = allocateEvaluation(evaluation, params, 1, keepDecisions);
    }
    if (!shortage && !allocated) {
        shortage = MemoryShortage{needed, limit.bytes, limit.kind};
    }
    if (shortage) {
        return stopWith(statusFailure, *shortage);
    }

    computeKernels(evaluation, params);
    if (std::optional<KernelRangeFault> fault = findKernelRangeFault(evaluation.kernels, params)) {
        return stopWith(statusRefused, std::move(*fault));
    }
    return std::nullopt;
}

void runInductionWithProgress(ModelEvaluation& evaluation, const ModelParameters& params,
                              ProgressDisplay& progress) {
    const InductionProgress shown{[&progress] { resetProgress(progress); },
                                  [&progress](std::int32_t t, std::int32_t T) { updateProgress(progress, t, T); },
                                  {}};
    runInduction(evaluation, params, shown);
}

}  // namespace vialpolicy
