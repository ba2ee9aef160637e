#include "run/ReportRun.h"

#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "io/FileReplacement.h"
#include "io/MessageText.h"
#include "io/OutputFolder.h"
#include "policy/InductionDriver.h"
#include "policy/ModelEvaluation.h"
#include "results/HtmlReport.h"
#include "results/VialsToOrder.h"
#include "run/ArgumentAcceptance.h"
#include "run/CommandLine.h"
#include "run/DeliveryQuestions.h"
#include "run/DemandAnalysis.h"
#include "run/DemandRange.h"
#include "run/PhaseProgress.h"
#include "run/ReportAnalysis.h"
#include "run/OptionParsing.h"
#include "run/ParameterDescription.h"
#include "run/RunSteps.h"
#include "system/Workers.h"

namespace vialpolicy {

void writeReportUsage(std::ostream& out) {
    out << "usage: vialpolicy-report " << argumentSynopsis() << " PREFIX [OPTION]...\n"
           "\n"
           "Evaluates the model as vialpolicy does, with the same arguments, and writes one\n"
           "HTML page, PREFIX followed by Report.html: the parameters, the optimal and the\n"
           "greedy policy compared for the full stock, the rules a clinic can follow, the\n"
           "spread of outcomes over 2,000 simulated horizons (seed 1), and charts. The\n"
           "page needs nothing but a browser and prints as it shows.\n"
           "\n"
           "Options, in any place, as --name VALUE or --name=VALUE, each once:\n";
    writeModelOptionHelp(out);
    out << "  --demand-range LOW,HIGH\n"
           "        evaluate the advice at true demands of LOW, LOW + 0.1, ... up to HIGH\n"
           "        (and 1) times the expected patients (default 0.7,1.3)\n"
           "  --target-share=S\n"
           "      the vials to order are for this share of DEMAND (above 0, at most 1;\n"
           "      default 0.95)\n"
           "  --quiet\n"
           "      show no progress\n"
           "\n"
           "The steps are shown on standard output when it is a terminal, otherwise on\n"
           "standard error.\n"
           "\n"
           "Exit status: 0 success, 1 the page could not be written or not enough memory,\n"
           "             2 wrong arguments.\n"
           "\n"
           "example: vialpolicy-report 10 100 20 10 20 2 out/\n";
}

namespace {

// Ends the progress line where it was shown on standard error, so that what
// follows starts a line of its own.
void endProgressLine(PhaseProgress& progress, std::ostream& errors) {
    if (progress.out == &errors && progress.shownLength != 0) {
        errors << '\n';
        progress.shownLength = 0;
        markProgressLineOnErrors(false);
    }
}

int runReportSteps(int argc, const char* const* argv, std::ostream& out, std::ostream& errors, bool outIsTerminal,
                   PhaseProgress& progress) {
    // The calculator's steps, with the report's own name and usage.
    const ProgramIdentity report{reportProgramName, writeReportUsage};
    if (argc == 2) {
        if (const std::optional<int> answered = answerWithoutRun(report, argc, argv, out, errors)) {
            return *answered;
        }
    }
    ParsedCommandLine parsed;
    std::string fault;
    // The report's own option beside the model's: the true demands its
    // advice is evaluated at.
    constexpr int demandRangeCode = 900;
    std::vector<OptionSpec> specs = modelOptionSpecs();
    specs.push_back({"demand-range", 0, true, demandRangeCode});
    specs.push_back(quietOptionSpec());
    specs.push_back(targetShareOptionSpec());
    if (!parseCommandLine(argc, argv, specs, parsed, &fault)) {
        errors << reportProgramName << ": " << fault << '\n';
        if (!namesTheOptionMeant(parsed.fault)) {
            writeReportUsage(errors);
        }
        return statusRefused;
    }
    if (parsed.arguments.size() < 7) {
        writeReportUsage(errors);
        return statusRefused;
    }
    if (const std::optional<std::string> ignored = findIgnoredOption(parsed, 7)) {
        errors << reportProgramName << ": " << *ignored << '\n';
        return statusRefused;
    }
    // The vials to order are for the page's share unless another is given.
    std::string targetShare = defaultTargetShare;
    for (const GivenOption& option : parsed.options) {
        if (option.code == targetShareOptionCode) {
            if (std::string accepted; !readTargetShare(option.value, &accepted)) {
                errors << reportProgramName << ": --target-share takes " << accepted
                       << "; read: " << echoedValue(option.value) << '\n';
                return statusRefused;
            }
            targetShare = option.value;
        }
    }
    // Arguments after the seventh are ignored, as the calculator ignores them.
    ModelParameters params = convertArguments(copyArgumentTexts(parsed.arguments.data()));
    if (!applyModelOptions(parsed, params, &fault)) {
        errors << reportProgramName << ": " << fault << '\n';
        return statusRefused;
    }
    // A folder the page cannot go to is told before anything is computed.
    if (const std::optional<std::string> folder = findOutputFolderFault(parsed.arguments[6])) {
        errors << reportProgramName << ": " << *folder << '\n';
        return statusFailure;
    }
    // Without a range asked for, the shares the model cannot evaluate (a
    // demand above one patient a slot) are left out; a range asked for must
    // hold.
    std::vector<double> shares;
    bool rangeGiven = false;
    for (const GivenOption& option : parsed.options) {
        if (option.code != demandRangeCode) {
            continue;
        }
        if (rangeGiven) {
            errors << reportProgramName << ": " << demandRangeOption << " is given more than once\n";
            return statusRefused;
        }
        rangeGiven = true;
        if (!parseDemandRange(option.value, shares, &fault)) {
            errors << reportProgramName << ": " << fault << '\n';
            return statusRefused;
        }
    }
    if (!rangeGiven) {
        for (const double share : defaultDemandShares()) {
            if (!findDemandRangeFault(params, {share})) {
                shares.push_back(share);
            }
        }
    } else if (!findArgumentFault(params)) {
        if (const std::optional<std::string> outside = findDemandRangeFault(params, shares)) {
            errors << reportProgramName << ": " << *outside << '\n';
            return statusRefused;
        }
    }
    // The condensed wall card's pass and the passes under other demands are
    // counted with the tables they are evaluated beside.
    ReportEvaluations evaluations;
    if (const std::optional<RunStop> stop = prepareReportEvaluations(
            params, defaultWorkers(),
            saturatingAdd(reportAnalysisBytes(params), demandRobustnessBytes(params, shares, defaultWorkers())),
            evaluations)) {
        errors << describeRunStop(reportProgramName, *stop) << '\n';
        return stop->status;
    }
    ModelEvaluation& evaluation = evaluations.evaluation;
    const bool keeping = evaluations.keeping;
    const ModelParameters& notKept = evaluations.notKept;
    ModelEvaluation& without = evaluations.without;

    // Three steps, each named with its own percentage: the induction takes
    // the smallest share of a report's time, the rules and the horizons the
    // rest. With opened vials kept, the clinic without them adds its
    // induction and its rules as two steps of their own.
    // The steps are shown to a person watching: on standard output when it is
    // a terminal, otherwise on standard error, so that a page's run in a
    // pipe or a script leaves standard output empty; with --quiet nowhere.
    progress.out = quietGiven(parsed) ? nullptr : outIsTerminal ? &out : &errors;
    progress.steps = keeping ? 5 : 3;
    const auto sessionsShown = [&progress](std::int32_t t, std::int32_t T) {
        // The middle of session t's share, as the calculator shows it.
        const double a = static_cast<double>(t - 1) / static_cast<double>(T);
        const double b = static_cast<double>(t) / static_cast<double>(T);
        showPhase(progress, (a + b) / 2.0);
    };
    startPhase(progress, 1, "calculating the policies");
    markProgressLineOnErrors(progress.out == &errors);
    InductionProgress sessions;
    sessions.sessionStarted = sessionsShown;
    runInduction(evaluation, params, sessions);
    showPhase(progress, 1.0);
    const std::int32_t rulesStep = keeping ? 4 : 2;
    const AnalysisProgress analysed = [&progress, rulesStep](AnalysisPart part, double fraction) {
        const std::int32_t step = part == AnalysisPart::rules ? rulesStep : rulesStep + 1;
        if (progress.step != step) {
            startPhase(progress, step,
                       part == AnalysisPart::rules
                           ? std::string("comparing the clinic rules")
                           : "simulating " + std::to_string(reportHorizons) + " horizons of each policy");
        }
        showPhase(progress, fraction);
    };
    const std::string path = parsed.arguments[6] + reportFileName;
    std::string reason;
    try {
        std::optional<WithoutKeeping> withoutKeeping;
        if (keeping) {
            startPhase(progress, 2, "calculating the policies with opened vials not kept");
            runInduction(without, notKept, sessions);
            showPhase(progress, 1.0);
            startPhase(progress, 3, "finding the best last opening slot with opened vials not kept");
            withoutKeeping = analyseWithoutKeeping(notKept, without, [&progress](double fraction) {
                showPhase(progress, fraction);
            });
            without = ModelEvaluation{};  // given back before the run's own rules and horizons
        }
        ReportAnalysis analysis = analyseForReport(params, evaluation, defaultWorkers(), analysed);
        analysis.demands = analyseUnderDemands(params, evaluation, analysis, shares, defaultWorkers());
        if (!params.deliveries.empty()) {
            analysis.deliveries = answerSupplyQuestions(params, defaultWorkers());
        }
        analysis.withoutKeeping = std::move(withoutKeeping);
        analysis.targetShare = targetShare;
        replaceFile(path, renderReport(params, modelOptionsSet(params), evaluation.results, &analysis), &reason);
    } catch (const std::bad_alloc&) {
        reason = "not enough memory for the rules and the simulated horizons";
    } catch (const std::length_error&) {
        reason = "not enough memory for the rules and the simulated horizons";
    }
    // The progress line has no line end of its own: on standard error it is
    // ended, so that a message or the shell's prompt starts a line of its own.
    out << std::flush;
    endProgressLine(progress, errors);
    if (!reason.empty()) {
        errors << reportProgramName << ": " << printableText(path) << ": " << reason << '\n' << std::flush;
        return statusFailure;
    }
    return statusSuccess;
}

}  // namespace

std::optional<RunStop> prepareReportEvaluations(const ModelParameters& params, int workers,
                                                std::uint64_t analysisBytes, ReportEvaluations& report) {
    if (std::optional<RunStop> stop = prepareModel(params, report.evaluation, workers, true, analysisBytes)) {
        return stop;
    }
    // The clinic without kept vials is held beside the run's own until its
    // figures are read.
    report.keeping = params.keepOpen >= 1;
    report.notKept = params;
    report.notKept.keepOpen = 0;
    if (report.keeping) {
        const std::uint64_t held = evaluationBytes(params, report.evaluation.workers, true);
        return prepareModel(report.notKept, report.without, workers, false, held);
    }
    return std::nullopt;
}

int runReport(int argc, const char* const* argv, std::ostream& out, std::ostream& errors, bool outIsTerminal) {
    PhaseProgress progress;
    return runWithinMemory(reportProgramName, out, errors, [&] {
        try {
            return runReportSteps(argc, argv, out, errors, outIsTerminal, progress);
        } catch (...) {
            endProgressLine(progress, errors);
            throw;
        }
    });
}

}  // namespace vialpolicy
