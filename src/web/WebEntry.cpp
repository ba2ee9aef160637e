// The calculator as the web page calls it, from its worker: the same steps
// as the command-line program (RunSequence.cpp) and the report
// (ReportRun.cpp), the same checks and refusal texts, the five result files
// written by the program's own writer (into the module's in-memory file
// system, then read back), the report page, and the vial-size sweep's table
// as vialpolicy-sweep writes it.
//
// A call leaves its outputs as named parts (a name and its bytes) for the
// page's script to copy out; the next call replaces them.
#include <emscripten/emscripten.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <new>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "io/GridFile.h"
#include "io/MessageText.h"
#include "io/NumberText.h"
#include "policy/ClinicSimulation.h"
#include "policy/InductionDriver.h"
#include "policy/ModelEvaluation.h"
#include "policy/RuleComparison.h"
#include "policy/VialStock.h"
#include "results/HtmlReport.h"
#include "results/ResultFiles.h"
#include "results/VialsToOrder.h"
#include "results/SimulationSummary.h"
#include "results/DeliverySection.h"
#include "results/DemandSection.h"
#include "results/SweepTable.h"
#include "results/ThresholdCard.h"
#include "run/ArgumentAcceptance.h"
#include "run/CommandLine.h"
#include "run/DeliveryQuestions.h"
#include "run/DemandAnalysis.h"
#include "run/DemandRange.h"
#include "run/GridScenario.h"
#include "run/ParameterDescription.h"
#include "run/ProgressDisplay.h"
#include "run/ReportAnalysis.h"
#include "run/ReportRun.h"
#include "run/RunSteps.h"
#include "run/ScenarioEvaluation.h"
#include "run/SweepRun.h"
#include "system/MemoryBudget.h"

// The page's script receives each state of the console's progress line
// (backspaces applied) as it is flushed, and the sweep's progress: the
// scenarios done of the total, and of the one under way its part (0 the
// policies, 1 the rules) and that part's percent done.
EM_JS(void, tellProgressLine, (const char* line), {
    if (Module.onProgressLine) Module.onProgressLine(UTF8ToString(line));
});
EM_JS(void, tellSweepStep, (int done, int total, int part, int percent), {
    if (Module.onSweepStep) Module.onSweepStep(done, total, part, percent);
});
// The report's steps after the five files, each with its share done (0 to
// 100) and the number of steps: the best last opening slot for the answer,
// every rule compared, the horizons played and the page drawn; with opened
// vials kept, also the same clinic's policies and best rule with opened
// vials not kept (runClinic counts them).
EM_JS(void, tellPhase, (int step, int steps, int percent), {
    if (Module.onPhase) Module.onPhase(step, steps, percent);
});
// The parts made so far can be shown while the rest is being made: the
// page's script copies them out at once, first the five files, then (with
// opened vials kept) the same clinic's line with opened vials not kept,
// then the clinic's summary.
EM_JS(void, tellPartsReady, (const char* stage), {
    if (Module.onPartsReady) Module.onPartsReady(Module, UTF8ToString(stage));
});

namespace vialpolicy {
namespace {

std::vector<std::pair<std::string, std::string>> parts;

// A part of a name already given replaces it.
void addPart(std::string name, std::string bytes) {
    for (auto& [given, old] : parts) {
        if (given == name) {
            old = std::move(bytes);
            return;
        }
    }
    parts.emplace_back(std::move(name), std::move(bytes));
}

// Takes what the console would receive and, at a flush, shows the page the
// line as a terminal would (a backspace takes back one character).
class ConsoleLine : public std::streambuf {
protected:
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) {
            if (c == '\b') {
                if (!line_.empty()) {
                    line_.pop_back();
                }
            } else {
                line_.push_back(static_cast<char>(c));
            }
        }
        return c;
    }
    // Told only when it changed: the line is flushed after every session,
    // and a long horizon would send the page a message for each.
    int sync() override {
        if (line_ != told_) {
            told_ = line_;
            tellProgressLine(line_.c_str());
        }
        return 0;
    }

private:
    std::string line_;
    std::string told_;
};

// Where the result files are written, in the module's own memory.
const char* const resultFolder = "/tmp/";

std::string readBack(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return bytes;
}


// A refusal: its line as the calculator writes it, and the argument (1 to 6)
// it concerns, 0 for none.
// A text as a JSON string.
std::string jsonString(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            constexpr char hex[] = "0123456789abcdef";
            quoted += "\\u00";
            quoted += hex[(c >> 4) & 0xf];
            quoted += hex[c & 0xf];
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

// The fault's fields, for the page to word it and to find the fields it
// concerns without reading the message: {"kind": "argument", "options",
// "memory" or "numerical range", "position", "options": [...], "session",
// "openingSlot", "value", "accepted"}.
std::string faultFields(const RunStop& stop) {
    if (std::holds_alternative<MemoryShortage>(stop.fault)) {
        return "{\"kind\":\"memory\"}";
    }
    const auto* argument = std::get_if<ArgumentFault>(&stop.fault);
    if (argument == nullptr) {
        return "{\"kind\":\"numerical range\"}";
    }
    std::string options;
    for (const std::string_view option : argument->options) {
        options += (options.empty() ? "" : ",") + jsonString(option);
    }
    return "{\"kind\":" + jsonString(argument->position != 0 ? "argument" : "options") +
           ",\"position\":" + std::to_string(argument->position) + ",\"options\":[" + options +
           "],\"session\":" + std::to_string(argument->session) +
           ",\"openingSlot\":" + (argument->openingSlot ? "true" : "false") + ",\"value\":" +
           jsonString(argument->value) + ",\"accepted\":" + jsonString(argument->accepted) + "}";
}

int refuse(const RunStop& stop) {
    addPart("message", describeRunStop(programName, stop));
    addPart("fault", faultFields(stop));
    const auto* argument = std::get_if<ArgumentFault>(&stop.fault);
    addPart("argument", std::to_string(argument != nullptr ? argument->position : 0));
    // A run too large for the browser's memory: the page tells it in its own
    // words, beside the fields that make the tables large.
    if (const auto* shortage = std::get_if<MemoryShortage>(&stop.fault)) {
        addPart("memory_needed", shortage->neededBytes == noMemoryLimit ? std::string("more than 2^64")
                                                                       : std::to_string(shortage->neededBytes));
        addPart("memory_available", std::to_string(shortage->availableBytes));
    }
    return stop.status;
}

// The page's model options, "name=value&name=value" with the names of the
// parameter description ("return_probability=0.4&session_demand=3,1,1,1"),
// read as the command line reads its options; false with *err when a name
// is not an option's or a value is not accepted.
bool readPageOptions(std::string_view options, ModelParameters& params, std::string* err) {
    std::vector<std::string> given;
    while (!options.empty()) {
        const std::size_t amp = options.find('&');
        const std::string_view pair = options.substr(0, amp);
        options = amp == std::string_view::npos ? std::string_view() : options.substr(amp + 1);
        if (pair.empty()) {
            continue;
        }
        const std::size_t equals = pair.find('=');
        const ParameterDescription* entry = findParameterByName(pair.substr(0, equals));
        if (entry == nullptr || entry->position != 0 || equals == std::string_view::npos) {
            *err = std::string(programName) + ": unknown option " + printableText(pair.substr(0, equals));
            return false;
        }
        if (!applyModelOption(entry->option, pair.substr(equals + 1), params, &given, err)) {
            *err = std::string(programName) + ": " + *err;
            return false;
        }
    }
    return true;
}

int runClinic(const ArgumentTexts& texts, std::string_view options = {}) {
    ModelParameters params = convertArguments(texts);
    if (std::string err; !readPageOptions(options, params, &err)) {
        addPart("message", err);
        addPart("fault", "{\"kind\":\"option\"}");
        addPart("argument", "0");
        return statusRefused;
    }
    // The report program's evaluations (the five files are the same bytes
    // as the calculator's), with the report's wall card pass counted.
    ReportEvaluations report;
    if (const std::optional<RunStop> stop = prepareReportEvaluations(params, 1, reportAnalysisBytes(params), report)) {
        return refuse(*stop);
    }
    ModelEvaluation& evaluation = report.evaluation;
    const bool keeping = report.keeping;
    const ModelParameters& notKept = report.notKept;
    ModelEvaluation& without = report.without;
    ConsoleLine console;
    std::ostream out(&console);
    ProgressDisplay progress{&out};
    startProgress(progress);
    runInductionWithProgress(evaluation, params, progress);
    // The module starts with every permission masked, which would leave the
    // files unreadable in its file system: the usual mask of a login shell.
    umask(022);
    std::vector<std::string> faults;
    const bool written =
        writeResultFiles(resultFolder, params.Nses, vialStockOf(params).vialsLast, evaluation.results, &faults);
    finishProgress(progress);
    for (const std::string_view name : resultFileNames) {
        addPart(std::string(name), readBack(resultFolder + std::string(name)));
    }
    if (!written) {
        std::string message;
        for (const std::string& fault : faults) {
            message += std::string(programName) + ": " + fault + '\n';
        }
        addPart("message", message);
        return statusFailure;
    }
    // The clinic's line of a sweep (its table's header and one row): the
    // planner's figures, with the sweep's digits, and with a price per dose
    // the costs too, as a priced sweep's. It comes with the five files, and
    // again with the best last opening slot once the rules are compared.
    std::vector<std::string> columns;
    for (std::size_t p = 0; p < positionalParameterCount; ++p) {
        columns.emplace_back(parameterDescriptions[p].name);
    }
    const std::vector<std::string> fields(texts.begin(), texts.end());
    const StartSummary start = summariseStart(params, evaluation.results);
    const auto summaryLine = [&](const ModelParameters& clinic, const StartSummary& summary, bool withRule,
                                 const LastSlotSummary& rule) {
        const SweepColumns figures{withRule, clinic.pricePerDose.has_value()};
        return sweepHeaderLine(columns, figures) +
               sweepRowLine(1, fields, figures, [&] {
                   SweepRowResults results;
                   results.demand = clinic.TDem;
                   results.summary = summary;
                   results.bestLastSlot = rule;
                   results.pricePerDose = clinic.pricePerDose;
                   return results;
               }());
    };
    addPart("summary.csv", summaryLine(params, start, false, {}));
    // What the wall card's headline says, for the answer to say it in the
    // same words: the most vials left at which some session closes early,
    // the card's largest stock, and the one slot of every cell, if any.
    const std::int32_t cardStock = cardLargestStock(params);
    addPart("card_open_above",
            std::to_string(cardOpenAbove(evaluation.results, params.Nses, cardStock, params.Timeslot)));
    addPart("card_largest_stock", std::to_string(cardStock));
    if (const std::optional<std::int32_t> single = cardSingleSlot(evaluation.results, params.Nses, cardStock)) {
        addPart("card_single_slot", std::to_string(*single));
    }
    tellPartsReady("files");
    // The steps after the five files, each told in whole percents, once
    // each, so that the page is sent a hundred messages a step at most: the
    // best last opening slot for the answer, found by its search; every
    // rule compared, for the report's charts and table; the horizons; the
    // drawing. With opened vials kept: first the same clinic with them not
    // kept (its policies), and after the run's own best rule its best rule.
    const int steps = keeping ? 6 : 4;
    const int rulesStep = keeping ? 2 : 1;
    const int everyRuleStep = steps - 2;
    const int horizonsStep = steps - 1;
    int toldStep = 0;
    int toldPercent = -1;
    const auto tellStep = [&toldStep, &toldPercent, steps](int step, double fraction) {
        const int percent = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100.0);
        if (step != toldStep || percent != toldPercent) {
            toldStep = step;
            toldPercent = percent;
            tellPhase(step, steps, percent);
        }
    };
    if (keeping) {
        tellStep(1, 0.0);
        InductionProgress sessions;
        sessions.sessionStarted = [&tellStep](std::int32_t t, std::int32_t T) {
            // The middle of session t's share, as the calculator shows it.
            const double a = static_cast<double>(t - 1) / static_cast<double>(T);
            const double b = static_cast<double>(t) / static_cast<double>(T);
            tellStep(1, (a + b) / 2.0);
        };
        runInduction(without, notKept, sessions);
        tellStep(1, 1.0);
        // The clinic's line of a sweep with opened vials not kept, for the
        // answer's comparison.
        addPart("summary_not_kept.csv", summaryLine(notKept, summariseStart(notKept, without.results), false, {}));
        tellPartsReady("keeping");
    }
    tellStep(rulesStep, 0.0);
    const RuleComparison best =
        compareLastSlotRules(params, evaluation, {}, [&tellStep, rulesStep](double fraction) { tellStep(rulesStep, fraction); });
    addPart("summary.csv", summaryLine(params, start, true, LastSlotSummary{best.bestLastSlot, best.best}));
    // The sweep has no column for the rule's wastage rate; the page's
    // Summary.csv has, with the same digits as the policies' rates.
    addPart("best_last_slot_wastage_rate", roundTripText(best.best.wastageRate));
    tellPartsReady("summary");

    std::optional<WithoutKeeping> withoutKeeping;
    if (keeping) {
        tellStep(3, 0.0);
        withoutKeeping = analyseWithoutKeeping(notKept, without, [&tellStep](double fraction) { tellStep(3, fraction); });
        without = ModelEvaluation{};  // given back before the horizons
    }
    tellStep(everyRuleStep, 0.0);
    RuleComparison rules = compareClinicRules(
        params, evaluation, [&tellStep, everyRuleStep](double fraction) { tellStep(everyRuleStep, fraction); });
    tellStep(horizonsStep, 0.0);
    ReportAnalysis analysis =
        analyseWithRules(params, evaluation, std::move(rules), 1,
                         [&tellStep, horizonsStep](AnalysisPart, double fraction) { tellStep(horizonsStep, fraction); });
    analysis.withoutKeeping = std::move(withoutKeeping);
    analysis.targetShare = defaultTargetShare;  // as vialpolicy-report says them
    // The advice at true demands of 70% to 130% of the one entered, for the
    // report's table and the answer's sentence.
    std::vector<double> shares;
    for (const double share : defaultDemandShares()) {
        if (!findDemandRangeFault(params, {share})) {
            shares.push_back(share);
        }
    }
    analysis.demands = analyseUnderDemands(params, evaluation, analysis, shares, 1);
    if (const std::optional<std::string> sentence = demandSentence(*analysis.demands)) {
        addPart("demand_sentence", *sentence);
    }
    // With deliveries the report's section "Deliveries", as vialpolicy-report
    // has it, so that the page's report is the same bytes.
    if (!params.deliveries.empty()) {
        analysis.deliveries = answerSupplyQuestions(params, 1);
        if (const std::optional<std::string> sentence = deliverySentence(*analysis.deliveries)) {
            addPart("delivery_sentence", *sentence);
        }
    }
    tellStep(steps, 0.0);
    addPart(reportFileName, renderReport(params, modelOptionsSet(params), evaluation.results, &analysis));
    tellStep(steps, 1.0);
    return statusSuccess;
}

// The sweep's table for a grid given as text, one scenario after the other,
// by vialpolicy-sweep's own reading and sweep of a grid (withRules: as its
// --rules, the best last opening slot of each, a few evaluations' work
// more). Refused rows are left out of the table as there, with their
// line on the "message" part.
int runGrid(const std::string& gridText, bool withRules) {
    Grid grid;
    if (std::string reason; !readSweepGrid(gridText, grid, &reason)) {
        addPart("message", reason);
        return statusRefused;
    }
    SweepOptions options;
    options.jobs = 1;
    options.rules = withRules;
    const int total = static_cast<int>(grid.rows.size());
    int done = 0;
    // Told as each row starts, then at each whole percent of a part, and as
    // each row ends.
    std::size_t toldRow = static_cast<std::size_t>(-1);
    int toldPart = -1;
    int toldPercent = -1;
    SweepWatch watch;
    watch.scenarioProgress = [&](std::size_t row, ScenarioPart part, double share) {
        const int index = part == ScenarioPart::rules ? 1 : 0;
        const int percent = static_cast<int>(std::clamp(share, 0.0, 1.0) * 100.0);
        if (row != toldRow) {
            toldRow = row;
            toldPart = -1;
        }
        if (index != toldPart || percent != toldPercent) {
            toldPart = index;
            toldPercent = percent;
            tellSweepStep(done, total, index, percent);
        }
    };
    watch.scenarioDone = [&](std::int64_t, const std::string&) { tellSweepStep(++done, total, 0, 0); };
    const SweepTableRun swept = sweepGrid(grid, options, {}, watch);
    std::string faults;
    for (const SweepRowFault& fault : swept.faults) {
        faults += "line " + std::to_string(fault.line) + ": " + fault.reason + "\n";
    }
    addPart("grid.csv", gridText);
    addPart("table.csv", swept.table);
    if (!faults.empty()) {
        addPart("message", faults);
        return statusFailure;
    }
    return statusSuccess;
}

// Catches what only a shortage of memory can throw, as the programs do.
template <typename Run>
int guarded(Run run) {
    parts.clear();
    try {
        return run();
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    parts.clear();
    addPart("message", std::string(programName) + ": not enough memory for this run in the browser");
    addPart("fault", "{\"kind\":\"memory\"}");
    addPart("argument", "0");
    return statusFailure;
}

}  // namespace
}  // namespace vialpolicy

extern "C" {

// Runs the clinic of the calculator's arguments 1 to 6, as texts, with the
// model's options, "name=value&..." as the page's address holds them (names
// as in the parameter description). Returns the calculator's exit status: 0
// done, 1 a failure, 2 refused (nothing computed).
EMSCRIPTEN_KEEPALIVE int vialpolicyRunWithOptions(const char* sessions, const char* demand, const char* vials,
                                                  const char* vialSize, const char* slots, const char* openingSlots,
                                                  const char* options) {
    using namespace vialpolicy;
    return guarded([&] {
        return runClinic(copyArgumentTexts(
                             std::array<const char*, positionalParameterCount>{sessions, demand, vials, vialSize,
                                                                                slots, openingSlots}
                                 .data()),
                         options);
    });
}

// Evaluates every scenario of a grid (the text of a sweep's grid file);
// withRules non-zero: with the best last opening slot of each, as
// vialpolicy-sweep --rules.
EMSCRIPTEN_KEEPALIVE int vialpolicySweep(const char* gridText, int withRules) {
    using namespace vialpolicy;
    return guarded([&] { return runGrid(gridText, withRules != 0); });
}

EMSCRIPTEN_KEEPALIVE int vialpolicyPartCount() { return static_cast<int>(vialpolicy::parts.size()); }
EMSCRIPTEN_KEEPALIVE const char* vialpolicyPartName(int i) { return vialpolicy::parts.at(i).first.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* vialpolicyPartBytes(int i) { return vialpolicy::parts.at(i).second.data(); }
EMSCRIPTEN_KEEPALIVE int vialpolicyPartSize(int i) { return static_cast<int>(vialpolicy::parts.at(i).second.size()); }

}  // extern "C"
