#include "run/RunSequence.h"

#include <new>
#include <string>

#include "policy/InductionDriver.h"
#include "policy/ModelEvaluation.h"
#include "policy/VialStock.h"
#include "results/ResultFiles.h"
#include "run/CommandLine.h"
#include "run/ProgressDisplay.h"
#include "run/RunSteps.h"
#include "system/Workers.h"

namespace vialpolicy {

namespace {

int runCalculatorSteps(int argc, const char* const* argv, std::ostream& out, std::ostream& errors) {
    const ProgramIdentity calculator{programName, writeUsage};
    if (const std::optional<int> answered = answerWithoutRun(calculator, argc, argv, out, errors)) {
        return *answered;
    }

    // An option among the seven arguments would be read as one of them
    // (an option's name as SESSIONS, say), running a clinic not asked for.
    if (const std::optional<std::string> misplaced = findMisplacedOption(argc, argv)) {
        errors << programName << ": " << *misplaced << '\n';
        writeUsage(errors);
        return statusRefused;
    }
    // Arguments 1 to 6 are copied, then converted in order, into the model's
    // parameters; the options after the seventh set the model's constants.
    // A mistyped option, a run the model cannot evaluate, or one that does
    // not fit in memory, stops before anything is shown or written.
    ModelParameters params = convertArguments(copyArgumentTexts(argv + 1));
    std::string err;
    if (CommandLineFault fault; !readModelOptions(argc - 8, argv + 8, params, &err, &fault)) {
        errors << programName << ": " << err << '\n';
        if (fault == CommandLineFault::unknownOption || fault == CommandLineFault::ambiguousOption) {
            writeUsage(errors);
        }
        return statusRefused;
    }
    ModelEvaluation evaluation;
    if (const std::optional<RunStop> stop = prepareModel(params, evaluation, defaultWorkers())) {
        errors << describeRunStop(programName, *stop) << '\n';
        return stop->status;
    }

    ProgressDisplay progress{&out};
    startProgress(progress);
    runInductionWithProgress(evaluation, params, progress);
    // The prefix is taken only now, when the results are about to be written.
    const std::string dirpath = argv[7];
    std::vector<std::string> faults;
    bool written = false;
    try {
        written = writeResultFiles(dirpath, params.Nses, vialStockOf(params).vialsLast, evaluation.results, &faults);
        for (const std::string& fault : faults) {
            errors << programName << ": " << fault << '\n' << std::flush;
        }
    } catch (const std::bad_alloc&) {
        // The files' write buffer could not be had: no file was replaced.
        finishProgress(progress);
        out << std::flush;
        errors << programName << ": not enough memory to write the results\n";
        return statusFailure;
    }
    finishProgress(progress);
    return written ? statusSuccess : statusFailure;
}

}  // namespace

int runVialPolicy(int argc, const char* const* argv, std::ostream& out, std::ostream& errors) {
    return runWithinMemory(programName, out, errors, [&] { return runCalculatorSteps(argc, argv, out, errors); });
}

}  // namespace vialpolicy
