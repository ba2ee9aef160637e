#include "run/RunSequence.h"

#include <algorithm>
#include <new>
#include <string>

#include "io/OutputFolder.h"
#include "policy/InductionDriver.h"
#include "policy/ModelEvaluation.h"
#include "policy/VialStock.h"
#include "results/ResultFiles.h"
#include "results/VialsToOrder.h"
#include "run/CommandLine.h"
#include "run/OptionParsing.h"
#include "run/ProgressDisplay.h"
#include "run/RunSteps.h"
#include "system/Workers.h"

namespace vialpolicy {

namespace {

int runCalculatorSteps(int givenCount, const char* const* givenWords, std::ostream& out, std::ostream& errors) {
    const ProgramIdentity calculator{programName, writeUsage};
    // "--" ends the options in the calculator as in the other programs.
    const CalculatorWords separated = separateEndOfOptions(givenCount, givenWords);
    const int argc = static_cast<int>(separated.words.size());
    const char* const* argv = separated.words.data();
    if (const std::optional<int> answered = answerWithoutRun(calculator, argc, argv, out, errors)) {
        return *answered;
    }

    // An option among the seven arguments would be read as one of them
    // (an option's name as SESSIONS, say), running a clinic not asked for.
    if (const std::optional<std::string> misplaced = findMisplacedOption(std::min(argc, separated.endOfOptions), argv)) {
        errors << programName << ": " << *misplaced << '\n';
        writeUsage(errors);
        return statusRefused;
    }
    // Arguments 1 to 6 are copied, then converted in order, into the model's
    // parameters; the options after the seventh set the model's constants.
    // A mistyped option, a run the model cannot evaluate, or one that does
    // not fit in memory, stops before anything is shown or written.
    ModelParameters params = convertArguments(copyArgumentTexts(argv + 1));
    CalculatorOptions options;
    std::string err;
    if (CommandLineFault fault; !readModelOptions(argc - 8, argv + 8, params, &err, &fault,
                                                  separated.endOfOptions <= 7, &options)) {
        errors << programName << ": " << err << '\n';
        if (commandLineFaultWantsUsage(fault)) {
            writeUsage(errors);
        }
        return statusRefused;
    }
    // A folder the files cannot go to is told before anything is computed.
    if (const std::optional<std::string> folder = findOutputFolderFault(argv[7])) {
        errors << programName << ": " << *folder << '\n';
        return statusFailure;
    }
    ModelEvaluation evaluation;
    if (const std::optional<RunStop> stop = prepareModel(params, evaluation, defaultWorkers())) {
        errors << describeRunStop(programName, *stop) << '\n';
        return stop->status;
    }

    // The progress line is the calculator's own, on standard output, unless
    // --quiet asks for none.
    ProgressDisplay progress{options.quiet ? nullptr : &out};
    startProgress(progress);
    runInductionWithProgress(evaluation, params, progress);
    // The prefix is taken only now, when the results are about to be written.
    const std::string dirpath = argv[7];
    std::vector<std::string> faults;
    bool written = false;
    try {
        written = writeResultFiles(dirpath, params.Nses, vialStockOf(params).vialsLast, evaluation.results, &faults,
                                   {}, evaluation.workers);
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
    if (!options.targetShare.empty()) {
        // After the progress line, which has no line end of its own.
        out << (options.quiet ? "" : "\n")
            << describeVialsToOrder(vialsToOrder(evaluation.results, params, options.targetShare),
                                    options.targetShare, params)
            << '\n' << std::flush;
    }
    return written ? statusSuccess : statusFailure;
}

}  // namespace

int runVialPolicy(int argc, const char* const* argv, std::ostream& out, std::ostream& errors) {
    return runWithinMemory(programName, out, errors, [&] { return runCalculatorSteps(argc, argv, out, errors); });
}

}  // namespace vialpolicy
