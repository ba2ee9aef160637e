#include "run/ReportRun.h"

#include <new>
#include <stdexcept>
#include <string>

#include "io/FileReplacement.h"
#include "io/MessageText.h"
#include "policy/InductionDriver.h"
#include "policy/ModelEvaluation.h"
#include "results/HtmlReport.h"
#include "run/CommandLine.h"
#include "run/ProgressDisplay.h"
#include "run/ReportAnalysis.h"
#include "run/RunSteps.h"
#include "system/Workers.h"

namespace vialpolicy {

void writeReportUsage(std::ostream& out) {
    out << "usage: vialpolicy-report SESSIONS DEMAND VIALS VIAL_SIZE SLOTS OPENING_SLOTS PREFIX\n"
           "\n"
           "Evaluates the model as vialpolicy does, with the same arguments, and writes one\n"
           "HTML page, PREFIX followed by Report.html: the parameters, the optimal and the\n"
           "greedy policy compared for the full stock, the rules a clinic can follow, the\n"
           "spread of outcomes over 2,000 simulated horizons (seed 1), and charts. The\n"
           "page needs nothing but a browser and prints as it shows.\n"
           "\n"
           "Exit status: 0 success, 1 the page could not be written or not enough memory,\n"
           "             2 wrong arguments.\n"
           "\n"
           "example: vialpolicy-report 10 100 20 10 20 2 out/\n";
}

namespace {

int runReportSteps(int argc, const char* const* argv, std::ostream& out, std::ostream& errors) {
    // The calculator's steps, with the report's own name and usage.
    const ProgramIdentity report{reportProgramName, writeReportUsage};
    if (const std::optional<int> answered = answerWithoutRun(report, argc, argv, out, errors)) {
        return *answered;
    }
    const ModelParameters params = convertArguments({argv[1], argv[2], argv[3], argv[4], argv[5], argv[6]});
    ModelEvaluation evaluation;
    if (const std::optional<RunStop> stop =
            prepareModel(params, evaluation, defaultWorkers(), true)) {
        errors << describeRunStop(reportProgramName, *stop) << '\n';
        return stop->status;
    }

    ProgressDisplay progress{&out};
    startProgress(progress);
    runInductionWithProgress(evaluation, params, progress);
    const std::string path = std::string(argv[7]) + reportFileName;
    std::string reason;
    try {
        const ReportAnalysis analysis = analyseForReport(params, evaluation, defaultWorkers());
        reason = replaceFile(path, renderReport(params, evaluation.results, &analysis));
    } catch (const std::bad_alloc&) {
        reason = "not enough memory for the rules and the simulated horizons";
    } catch (const std::length_error&) {
        reason = "not enough memory for the rules and the simulated horizons";
    }
    finishProgress(progress);
    if (!reason.empty()) {
        // The progress line has no line end of its own.
        out << std::flush;
        errors << reportProgramName << ": " << printableText(path) << ": " << reason << '\n' << std::flush;
        return statusFailure;
    }
    return statusSuccess;
}

}  // namespace

int runReport(int argc, const char* const* argv, std::ostream& out, std::ostream& errors) {
    return runWithinMemory(reportProgramName, out, errors, [&] { return runReportSteps(argc, argv, out, errors); });
}

}  // namespace vialpolicy
