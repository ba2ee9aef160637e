// The steps of a run that the calculator, the report and the sweep share,
// each one call, so that every program reads as the list of its steps.
#pragma once

#include <new>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "model/KernelRange.h"
#include "model/ModelParameters.h"
#include "policy/InductionDriver.h"
#include "policy/ModelEvaluation.h"
#include "run/ArgumentAcceptance.h"
#include "run/CommandLine.h"
#include "run/ProgressDisplay.h"
#include "run/RuntimeFailure.h"
#include "system/MemoryBudget.h"

namespace vialpolicy {

inline constexpr int statusSuccess = 0;
inline constexpr int statusFailure = 1;  // a file not written, or memory short
inline constexpr int statusRefused = 2;  // arguments the model cannot evaluate

// A program that takes the calculator's seven arguments: its name, shown by
// --version and in front of its messages, and its usage text.
struct ProgramIdentity {
    const char* name;
    void (*writeUsage)(std::ostream& out);
};

// Runs a program's steps so that an allocation failing anywhere in them ends
// the run in order: one line, status 1, no result file (a file is replaced
// only once whole). The tables are checked against the memory limits and
// created before the run starts, but a machine can still refuse any later
// allocation: a text, a buffer, a thread's record.
template <typename Steps>
int runWithinMemory(const char* program, std::ostream& out, std::ostream& errors, Steps&& steps) {
    endShortagesInOrder(program);
    try {
        return steps();
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    // The progress line, if one was shown, has no line end of its own.
    out << std::flush;
    errors << program << ": not enough memory: an allocation failed" << std::endl;
    return statusFailure;
}

// The help and version requests and a missing argument: the exit status,
// after writing what was asked for (or the usage on errors), when the command
// line asks for no run; nothing when it names a run. Help or a version that
// cannot be written (a full disk, a closed pipe) is a failure.
std::optional<int> answerWithoutRun(const ProgramIdentity& program, int argc, const char* const* argv,
                                    std::ostream& out, std::ostream& errors);

// Why a run stops before its induction: an argument the model cannot
// evaluate, tables that do not fit the memory the process may use, or
// kernels beyond what double precision holds.
struct RunStop {
    int status = statusRefused;
    std::variant<ArgumentFault, MemoryShortage, KernelRangeFault> fault;
};

// The stop in one line, without a line end, as the given program tells it;
// for an empty program (""), the line without "PROGRAM: ".
std::string describeRunStop(const char* program, const RunStop& stop);

// The model's part of a run, one call a step: the check of the converted
// arguments, the sizing and creation of every table (only if they fit), the
// probability kernels, and the check that double precision can hold them.
// Nothing is shown or written; the evaluation is ready for its induction
// unless a stop is returned. With keepDecisions the induction will also keep
// the optimal choice at every step, counted in the memory check. heldBeside:
// the bytes of what the run holds at the same time, counted with this
// evaluation's (the report's second evaluation of the same clinic, or the
// workspace of its wall card's pass).
std::optional<RunStop> prepareModel(const ModelParameters& params, ModelEvaluation& evaluation, int workers,
                                    bool keepDecisions = false, std::uint64_t heldBeside = 0);

// The induction for both policies, its progress on the given display.
void runInductionWithProgress(ModelEvaluation& evaluation, const ModelParameters& params,
                              ProgressDisplay& progress);

}  // namespace vialpolicy
