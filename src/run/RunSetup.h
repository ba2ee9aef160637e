#pragma once

#include <ostream>

#include "model/ModelParameters.h"
#include "run/CommandLine.h"
#include "run/ModelEvaluation.h"
#include "run/ProgressDisplay.h"

namespace vialpolicy {

inline constexpr int statusSuccess = 0;
inline constexpr int statusFailure = 1;  // a file not written, or memory short
inline constexpr int statusRefused = 2;  // arguments the model cannot evaluate
inline constexpr int runProceeds = -1;

// A program that takes the calculator's seven arguments: its name, shown by
// --version, and its usage text.
struct ProgramIdentity {
    const char* name;
    void (*writeUsage)(std::ostream& out);
};

// Everything a run does before it shows anything: the help and version
// requests, the conversion and checks of the seven arguments, the tables and
// the probability kernels. Returns runProceeds when the run can go on, or
// the exit status to end with, after writing its one message. Nothing is
// written to out unless help or the version is asked for.
int setUpRun(const ProgramIdentity& program, int argc, const char* const* argv, std::ostream& out,
             std::ostream& errors, ModelParameters& params, ModelEvaluation& evaluation);

// setUpRun, then the opening text of the progress display on out and the
// evaluation of both policies: a run up to the writing of its results, after
// which the caller shows finishProgress. Returns as setUpRun does; the prefix
// is taken into params.dirpath only when the run proceeds.
int evaluateRun(const ProgramIdentity& program, int argc, const char* const* argv, std::ostream& out,
                std::ostream& errors, ModelParameters& params, ModelEvaluation& evaluation,
                ProgressDisplay& progress);

// The part of setUpRun that follows the conversion: checks converted
// parameters, creates the tables and computes the kernels. Returns
// runProceeds, or the exit status after writing one line on errors, which
// begins with the program's name.
int setUpModel(const ModelParameters& params, std::ostream& errors, ModelEvaluation& evaluation,
               const char* program = programName);

}  // namespace vialpolicy
