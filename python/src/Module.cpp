// The compiled part of the Python module vialpolicy (imported as
// vialpolicy._core): the calculator's own steps, called with the parameters
// as texts that the command line would read, and the results handed over as
// numpy arrays and plain records. The Python part (vialpolicy/__init__.py)
// turns Python values into those texts and the records into DataFrames.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "Interruptible.h"
#include "Parameters.h"
#include "Version.h"
#include "io/MessageText.h"
#include "policy/ClinicSimulation.h"
#include "policy/DemandRobustness.h"
#include "policy/InductionDriver.h"
#include "policy/ModelEvaluation.h"
#include "policy/RuleComparison.h"
#include "policy/StartSummary.h"
#include "policy/VialStock.h"
#include "results/PlannerFigures.h"
#include "results/ResultFiles.h"
#include "results/SweepTable.h"
#include "results/SimulationSummary.h"
#include "results/VialsToOrder.h"
#include "run/DemandRange.h"
#include "run/GridScenario.h"
#include "run/ParameterDescription.h"
#include "run/RunSteps.h"
#include "run/SimulateRun.h"
#include "run/SweepRun.h"
#include "system/MemoryBudget.h"
#include "system/Workers.h"

namespace py = pybind11;

namespace vialpolicy::python {

namespace {

// The watch's request to stop, which the induction, the rules and the
// simulated horizons ask as they go.
std::function<bool()> stopOf(WatchedRun& run) {
    return [&run] { return run.stop.load(std::memory_order_relaxed); };
}

// The induction's progress as the fraction of sessions begun, times share
// when the induction is only that part of the run, and the watch's request
// to stop asked before every session.
InductionProgress watchedProgress(WatchedRun& run, double share = 1.0) {
    return InductionProgress{
        {},
        [&run, share](std::int32_t t, std::int32_t T) {
            run.fraction.store(share * (static_cast<double>(t - 1) / static_cast<double>(T)),
                               std::memory_order_relaxed);
        },
        stopOf(run)};
}

// Zero or a negative count asks for the default number of workers.
int workersOf(int threads) { return threads > 0 ? threads : defaultWorkers(); }

// An evaluated run: its parameters and the tables every output reads.
struct Evaluation {
    // Kept beside the tables because the views need Nses and the summaries need the demand and the
    // price long after the evaluation has returned.
    ModelParameters params;
    // The numpy views point straight into these tables, so they must not be resized, moved from or
    // reassigned once the object has been handed to Python.
    ResultTables results;
    StartSummary start;
};

// A read-only view of one table in the arrays' layout: row 0 the first
// session of the horizon (sessions to go t = T), down to the last (t = 1),
// column d the vials in stock. The tables hold t = 0..T+1 with the last
// index along memory, so the view starts at row T and steps backwards.
template <typename Element>
py::array sessionView(const Table2<Element>& table, std::int32_t T, const py::object& owner) {
    // The count has to be signed before it is negated for the row stride below.
    const auto columns = static_cast<py::ssize_t>(table.columns);
    // With T = 52 and 151 columns the view starts 52 * 151 = 7852 elements in, at the row with 52
    // sessions to go. With T = 0 the pointer is still within the table and the view has no rows.
    const Element* first = table.values.data() + static_cast<std::size_t>(T) * table.columns;
    // A row step is minus one table row in bytes: 151 columns of 8-byte numbers give -1208. After
    // T - 1 such steps the view is at row t = 1, so the table's rows 0 and T+1 are never exposed.
    // Passing the owner as base makes pybind11 refer to this memory instead of copying it, and
    // keeps the owner alive as long as the array.
    py::array_t<Element> view({static_cast<py::ssize_t>(T), columns},
                              {-columns * static_cast<py::ssize_t>(sizeof(Element)),
                               static_cast<py::ssize_t>(sizeof(Element))},
                              first, owner);
    // An array built on a base that is not itself an array starts out writeable. Clearing the flag
    // keeps Python code from changing tables that write_files and other views also read.
    py::detail::array_proxy(view.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
    return view;
}

// A policy's figures over the whole horizon from the full stock, with the
// planners' figures the sweep writes beside them (the costs None without a
// price per dose).
py::dict summaryRecord(const PolicySummary& summary, const ModelParameters& params) {
    const PlannerFigures figures = plannerFigures(summary, params.TDem, params.pricePerDose);
    py::dict record;
    record["vaccinations"] = summary.vaccinations;
    record["vials_opened"] = summary.vialsOpened;
    record["doses_opened"] = summary.dosesOpened;
    record["doses_wasted"] = summary.dosesWasted;
    record["wastage_rate"] = summary.wastageRate;
    record["vaccinations_per_vial"] = summary.vaccinationsPerVial;
    record["wastage_factor"] = figures.wastageFactor;
    record["unvaccinated"] = figures.unvaccinated;
    record["cost_per_vaccination"] = figures.costPerVaccination;
    record["cost_of_doses_wasted"] = figures.costOfDosesWasted;
    return record;
}

// Prepares the model and runs the induction, watched; raises the stop of a
// run the calculator would refuse.
std::shared_ptr<ModelEvaluation> evaluateWatched(const ModelParameters& params, int threads, bool keepDecisions,
                                                 const py::object& progress) {
    auto evaluation = std::make_shared<ModelEvaluation>();
    // Filled on the computing thread and read after runWatched has joined it. The stop is carried
    // out as a value because raising it as a Python exception needs the interpreter's lock, which
    // the work runs without.
    std::optional<RunStop> stop;
    runWatched(
        [&](WatchedRun& run) {
            // The preparation comes first since it may refuse the run, and then no session is
            // computed. It is not given the watch, so a Ctrl-C during it takes effect when the
            // induction first asks whether to stop.
            stop = prepareModel(params, *evaluation, workersOf(threads), keepDecisions);
            if (!stop) {
                runInduction(*evaluation, params, watchedProgress(run));
            }
        },
        progress);
    // An interruption has already been thrown by runWatched at this point and so takes precedence
    // over a refusal.
    if (stop) {
        raiseRunStop(*stop);
    }
    return evaluation;
}

std::shared_ptr<Evaluation> evaluate(const ParameterTexts& texts, const OptionTexts& options, int threads,
                                     const py::object& progress) {
    const ModelParameters params = convertParameters(texts, options);
    checkParameters(params);
    // The decisions are not asked for, since the outputs of this object come from the result
    // tables alone.
    std::shared_ptr<ModelEvaluation> evaluation = evaluateWatched(params, threads, false, progress);
    auto result = std::make_shared<Evaluation>();
    result->params = params;
    // The tables are moved out, not copied. The rest of the model evaluation, such as its kernels
    // and workspace, is freed when this function returns, so a long-lived Python object holds just
    // what its properties read.
    result->results = std::move(evaluation->results);
    // This must read the tables at their new place, as those in the model evaluation have been
    // moved from.
    result->start = summariseStart(params, result->results);
    return result;
}

// The five files, watched: Ctrl-C stops the writing within a second and
// leaves the files that were there (runWatched then raises it).
void writeFiles(const Evaluation& evaluation, const std::string& prefix) {
    std::vector<std::string> faults;
    bool written = false;
    const std::int32_t columns = vialStockOf(evaluation.params).vialsLast;  // d = C down to 1
    runWatched(
        [&](WatchedRun& run) {
            written = writeResultFiles(prefix, evaluation.params.Nses, columns, evaluation.results, &faults,
                                       stopOf(run));
        },
        py::none());
    if (!written) {
        std::string lines;
        for (const std::string& fault : faults) {
            lines += (lines.empty() ? "" : "; ") + fault;
        }
        PyErr_SetString(PyExc_OSError, lines.c_str());
        throw py::error_already_set();
    }
}

[[noreturn]] void raiseRowFaults(const std::vector<std::string>& faults, bool memory) {
    // At least one fault is required, as the first is taken without a check; both callers test for
    // an empty list beforehand.
    std::string message = faults.front();
    if (faults.size() > 1) {
        // The first row is already named, so the count is one less and the plural starts at three
        // faults: two give "(and 1 more row refused)", three give "(and 2 more rows refused)".
        message += " (and " + std::to_string(faults.size() - 1) + " more row" + (faults.size() > 2 ? "s" : "") +
                   " refused)";
    }
    if (memory) {
        PyErr_SetString(PyExc_MemoryError, message.c_str());
        throw py::error_already_set();
    }
    throw py::value_error(message);
}

std::string rowName(std::int64_t index) { return "row " + std::to_string(index) + ": "; }

// The grid's text through the sweep program's own steps, `jobs` scenarios
// at a time, into the text of its table and the refused rows (index and
// reason), as the program writes the one and tells the others. With
// raiseErrors every row is converted and checked before any is evaluated
// (a refused row raises and nothing runs), and a row refused while the
// sweep ran raises once it has ended.
py::tuple sweep(const std::string& gridText, int jobs, bool rules, const std::optional<std::string>& price,
                bool raiseErrors, const py::object& progress, const std::optional<std::string>& demandRange) {
    SweepOptions options;
    options.jobs = jobs;
    options.rules = rules;
    if (demandRange) {
        std::vector<double> shares;
        if (std::string err; !parseDemandRange(*demandRange, shares, &err)) {
            throw py::value_error(err);
        }
        options.demandShares = shares;
    }
    if (price) {
        // Read as the sweep's --price-per-dose is.
        ModelParameters priced;
        if (std::string err; !applyModelOption("--price-per-dose", *price, priced, nullptr, &err)) {
            throw py::value_error(err);
        }
        options.pricePerDose = priced.pricePerDose;
    }
    Grid grid;
    if (std::string reason; !readSweepGrid(gridText, grid, &reason)) {
        throw py::value_error("the grid's " + reason);
    }
    std::vector<std::string> faults;
    for (std::size_t i = 0; raiseErrors && i < grid.rows.size(); ++i) {
        ModelParameters params;
        if (std::string fault; !convertSweepRow(grid, grid.rows[i], options.pricePerDose, params, &fault)) {
            faults.push_back(rowName(grid.rows[i].index) + fault);
        }
    }
    if (!faults.empty()) {
        raiseRowFaults(faults, false);
    }

    SweepTableRun table;
    runWatched(
        [&](WatchedRun& run) {
            std::atomic<std::size_t> done{0};
            SweepWatch watch;
            watch.scenarioDone = [&](std::int64_t, const std::string&) {
                const std::size_t finished = done.fetch_add(1) + 1;
                run.fraction.store(static_cast<double>(finished) / static_cast<double>(grid.rows.size()),
                                   std::memory_order_relaxed);
            };
            watch.stopRequested = [&run] { return run.stop.load(std::memory_order_relaxed); };
            table = sweepGrid(grid, options, {}, watch);
        },
        progress);
    bool memory = false;
    py::list refused;
    for (const SweepRowFault& fault : table.faults) {
        faults.push_back(rowName(fault.index) + fault.reason);
        memory = memory || fault.memory;
        refused.append(py::make_tuple(fault.index, fault.reason));
    }
    if (raiseErrors && !faults.empty()) {
        raiseRowFaults(faults, memory);
    }
    return py::make_tuple(table.table, refused);
}

// The horizons of the simulator under one policy: a column per quantity,
// in horizon order, and the summary the simulator prints.
py::dict simulate(const ParameterTexts& texts, const OptionTexts& options, std::int64_t horizons,
                  std::uint64_t seed, const std::string& policyText, int threads, const py::object& progress) {
    const ModelParameters params = convertParameters(texts, options);
    checkParameters(params);
    PolicyChoice choice;
    if (!parsePolicy(policyText, choice)) {
        throw py::value_error(
            "policy takes optimal, greedy, last-slot=C (a whole slot number) or min-use=F (a number from 0 to 1)");
    }
    if (horizons < 1 || horizons > mostHorizons) {
        throw py::value_error("horizons takes a whole number of horizons, 1 to " + std::to_string(mostHorizons));
    }
    SimulatedPolicy policy;
    if (const std::optional<PolicySlotFault> slotFault = choosePolicy(choice, params, policy)) {
        throw py::value_error(describePolicySlotFault("policy", *slotFault));
    }
    // The simulator's own check and words, without the program's name.
    if (const std::optional<MemoryShortage> shortage = findHorizonsShortage(horizons)) {
        PyErr_SetString(PyExc_MemoryError, describeHorizonsShortage(*shortage, horizons, "").c_str());
        throw py::error_already_set();
    }
    const bool optimal = policy.kind == SimulatedPolicy::Kind::optimal;
    std::shared_ptr<ModelEvaluation> evaluation = evaluateWatched(params, threads, optimal, py::none());
    std::vector<HorizonOutcome> outcomes;
    std::string summary;
    // With deliveries the summary ends with each session's stock-outs, as the simulator's does.
    std::vector<std::uint64_t> stockOuts;
    const bool delivered = !params.deliveries.empty();
    runWatched(
        [&](WatchedRun& run) {
            outcomes.resize(static_cast<std::size_t>(horizons));
            playHorizons(
                params, evaluation->profile, optimal ? &evaluation->workspace.decisions : nullptr, policy, seed,
                outcomes, workersOf(threads),
                [&run, horizons](std::size_t played) {
                    run.fraction.store(static_cast<double>(played) / static_cast<double>(horizons),
                                       std::memory_order_relaxed);
                },
                stopOf(run), delivered ? &stockOuts : nullptr);
            if (!run.stop.load(std::memory_order_relaxed)) {
                summary = simulationSummary(outcomes, params.VSize, choice.name, seed, params.TDem);
                if (delivered) {
                    summary += stockOutShares(stockOuts, outcomes.size());
                }
            }
        },
        progress);
    const auto count = static_cast<py::ssize_t>(outcomes.size());
    py::array_t<std::int64_t> vaccinations(count);
    py::array_t<std::int64_t> vialsOpened(count);
    py::array_t<std::int64_t> dosesWasted(count);
    py::array_t<std::int64_t> turnedAway(count);
    py::array_t<std::int32_t> stockOut(count);
    for (py::ssize_t i = 0; i < count; ++i) {
        const HorizonOutcome& outcome = outcomes[static_cast<std::size_t>(i)];
        vaccinations.mutable_at(i) = outcome.vaccinations;
        vialsOpened.mutable_at(i) = outcome.vialsOpened;
        dosesWasted.mutable_at(i) = outcome.dosesWasted(params.VSize);
        turnedAway.mutable_at(i) = outcome.turnedAway;
        stockOut.mutable_at(i) = outcome.stockOutSession;
    }
    py::dict columns;
    columns["vaccinations"] = vaccinations;
    columns["vials_opened"] = vialsOpened;
    columns["doses_wasted"] = dosesWasted;
    columns["turned_away"] = turnedAway;
    columns["stock_out_session"] = stockOut;
    columns["summary"] = summary;
    return columns;
}

// The figures of the simulator's summary from the horizons' columns (a
// stock-out session of 0 for a horizon whose stock lasted): for each
// quantity its count, mean, standard error and nearest-rank percentiles,
// and the planners' two figures (None where the summary has none).
py::dict simulationFiguresOf(const std::vector<std::int64_t>& vaccinations, const std::vector<std::int64_t>& vialsOpened,
                             const std::vector<std::int64_t>& dosesWasted, const std::vector<std::int64_t>& turnedAway,
                             const std::vector<std::int64_t>& stockOutSession, std::int32_t vialSize,
                             std::optional<double> demand) {
    const std::size_t count = vaccinations.size();
    for (const std::vector<std::int64_t>* column : {&vialsOpened, &dosesWasted, &turnedAway, &stockOutSession}) {
        if (column->size() != count) {
            throw py::value_error("the horizons' columns differ in length");
        }
    }
    const SimulationFigures figures = simulationFigures(
        HorizonColumns{vaccinations, vialsOpened, dosesWasted, turnedAway, stockOutSession}, vialSize, demand);
    py::dict spreads;
    const auto spread = [](const QuantitySpread& q) {
        return py::make_tuple(q.count, q.mean, q.standardError, q.percentile5, q.percentile50, q.percentile95);
    };
    spreads["vaccinations"] = spread(figures.vaccinations);
    spreads["vials_opened"] = spread(figures.vialsOpened);
    spreads["doses_wasted"] = spread(figures.dosesWasted);
    spreads["turned_away"] = spread(figures.turnedAway);
    spreads["stock_out_session"] = spread(figures.stockOutSession);
    py::dict record;
    record["spreads"] = spreads;
    record["wastage_factor"] = figures.wastageFactor;
    record["unvaccinated"] = figures.unvaccinated;
    return record;
}

// Every last opening slot c = M..N and minimum-use fraction, with the
// optimal and greedy policies, for the full stock at the first session.
py::dict rules(const ParameterTexts& texts, const OptionTexts& options, int threads, const py::object& progress) {
    const ModelParameters params = convertParameters(texts, options);
    checkParameters(params);
    // One watched run: the induction, then the rules in passes of
    // rulesInFlight, each pass about the work of the induction.
    auto evaluation = std::make_shared<ModelEvaluation>();
    std::optional<RunStop> stop;
    RuleComparison comparison;
    runWatched(
        [&](WatchedRun& run) {
            stop = prepareModel(params, *evaluation, workersOf(threads), false);
            if (stop) {
                return;
            }
            const double passes = std::ceil((static_cast<double>(params.Timeslot - params.hhat) + 1.0 +
                                             static_cast<double>(minimumUseFractions.size())) /
                                            static_cast<double>(rulesInFlight));
            const double induction = 1.0 / (1.0 + passes);
            runInduction(*evaluation, params, watchedProgress(run, induction));
            comparison = compareClinicRules(
                params, *evaluation,
                [&run, induction](double done) {
                    run.fraction.store(induction + (1.0 - induction) * done, std::memory_order_relaxed);
                },
                stopOf(run));
        },
        progress);
    if (stop) {
        raiseRunStop(*stop);
    }
    const StartSummary start = summariseStart(params, evaluation->results);
    py::list lastSlot;
    for (const RuleOutcome& outcome : comparison.lastSlot) {
        py::dict record = summaryRecord(outcome.summary, params);
        record["last_slot"] = outcome.rule.lastSlot;
        lastSlot.append(record);
    }
    py::list minimumUse;
    for (const RuleOutcome& outcome : comparison.minimumUse) {
        py::dict record = summaryRecord(outcome.summary, params);
        record["fraction"] = outcome.rule.fraction;
        minimumUse.append(record);
    }
    py::dict table;
    table["optimal"] = summaryRecord(start.optimal, params);
    table["greedy"] = summaryRecord(start.greedy, params);
    table["last_slot"] = lastSlot;
    table["minimum_use"] = minimumUse;
    table["best_last_slot"] = comparison.bestLastSlot;
    table["gap_to_optimal"] = comparison.gapToOptimal;
    return table;
}

// The advice made for the clinic at other true demands: the optimal policy
// (its close thresholds as a rule), the best last opening slot and always
// opening, beside the optimal policy of each demand, and the robust rule.
py::dict demands(const ParameterTexts& texts, const OptionTexts& options, const std::optional<std::string>& range,
                 int threads, const py::object& progress) {
    const ModelParameters params = convertParameters(texts, options);
    checkParameters(params);
    std::vector<double> shares;
    if (range) {
        if (std::string err; !parseDemandRange(*range, shares, &err)) {
            throw py::value_error(err);
        }
        if (const std::optional<std::string> outside = findDemandRangeFault(params, shares)) {
            throw py::value_error(*outside);
        }
    } else {
        for (const double share : defaultDemandShares()) {
            if (!findDemandRangeFault(params, {share})) {
                shares.push_back(share);
            }
        }
    }
    auto evaluation = std::make_shared<ModelEvaluation>();
    std::optional<RunStop> stop;
    DemandRobustness robustness;
    std::int32_t bestLastSlot = 0;
    runWatched(
        [&](WatchedRun& run) {
            const int workers = workersOf(threads);
            stop = prepareModel(params, *evaluation, workers, false, demandRobustnessBytes(params, shares, workers));
            if (stop) {
                return;
            }
            // The induction, the best c's search and the demands' rounds,
            // each about a tenth, a tenth and the rest of the work.
            runInduction(*evaluation, params, watchedProgress(run, 0.1));
            const RuleComparison rules = compareLastSlotRules(params, *evaluation, stopOf(run));
            run.fraction.store(0.2, std::memory_order_relaxed);
            bestLastSlot = rules.bestLastSlot;
            EstimateAdvice advice;
            advice.results = &evaluation->results;
            advice.bestLastSlot = rules.bestLastSlot;
            robustness = evaluateUnderDemands(params, shares, advice, workers, stopOf(run));
        },
        progress);
    if (stop) {
        raiseRunStop(*stop);
    }
    py::list rows;
    for (const AdviceAtDemand& at : robustness.demands) {
        py::dict row;
        row["share"] = at.share;
        row["demand"] = at.demand;
        row["optimal"] = at.optimal;
        row["planned_optimal"] = at.estimateOptimal;
        row["best_last_slot"] = at.bestLastSlot.value_or(0.0);
        row["always_open"] = at.alwaysOpen;
        row["robust"] = at.robust;
        rows.append(row);
    }
    py::dict worst;
    worst["planned_optimal"] = robustness.worstShares.estimateOptimal;
    worst["best_last_slot"] = robustness.worstShares.bestLastSlot.value_or(1.0);
    worst["always_open"] = robustness.worstShares.alwaysOpen;
    worst["robust"] = robustness.worstShares.robust;
    py::dict table;
    table["rows"] = rows;
    table["worst_shares"] = worst;
    table["robust_last_slot"] = robustness.robustLastSlot;
    table["best_last_slot"] = bestLastSlot;
    return table;
}

}  // namespace

}  // namespace vialpolicy::python

PYBIND11_MODULE(_core, module) {
    using namespace vialpolicy;
    using namespace vialpolicy::python;
    module.doc() = "The compiled calculator behind the vialpolicy module; use the functions of vialpolicy.";
    module.attr("__version__") = programVersion;

    py::class_<Evaluation, std::shared_ptr<Evaluation>>(module, "Evaluation")
        .def_property_readonly("close_threshold",
                               [](py::object self) {
                                   const auto& e = self.cast<const Evaluation&>();
                                   return sessionView(e.results.optimalClose, e.params.Nses, self);
                               })
        .def_property_readonly("expected_vaccinations",
                               [](py::object self) {
                                   const auto& e = self.cast<const Evaluation&>();
                                   return sessionView(e.results.expectedVaccinations, e.params.Nses, self);
                               })
        .def_property_readonly("expected_vials_opened",
                               [](py::object self) {
                                   const auto& e = self.cast<const Evaluation&>();
                                   return sessionView(e.results.expectedOpen, e.params.Nses, self);
                               })
        .def_property_readonly("greedy_expected_vaccinations",
                               [](py::object self) {
                                   const auto& e = self.cast<const Evaluation&>();
                                   return sessionView(e.results.greedyExpectedVaccinations, e.params.Nses, self);
                               })
        .def_property_readonly("greedy_expected_vials_opened",
                               [](py::object self) {
                                   const auto& e = self.cast<const Evaluation&>();
                                   return sessionView(e.results.greedyExpectedOpen, e.params.Nses, self);
                               })
        .def_property_readonly("optimal", [](const Evaluation& e) { return summaryRecord(e.start.optimal, e.params); })
        .def_property_readonly("greedy", [](const Evaluation& e) { return summaryRecord(e.start.greedy, e.params); })
        .def("write_files", &writeFiles, py::arg("prefix"))
        // The page's and the programs' vials to order (results/VialsToOrder.h).
        .def("vials_to_order",
             [](const Evaluation& e, const std::string& share) {
                 if (std::string accepted; !readTargetShare(share, &accepted)) {
                     throw py::value_error("target_share takes " + accepted + "; read: " + echoedValue(share));
                 }
                 const VialsToOrder vials = vialsToOrder(e.results, e.params, share);
                 return std::pair{vials.optimal, vials.greedy};
             },
             py::arg("share"));

    // The parameters as the programs describe them (run/ParameterDescription.h),
    // from which the Python side takes its names, keywords, defaults and
    // the whole numbers it holds to 32 bits.
    module.def("parameter_descriptions", [] {
        py::list described;
        for (const ParameterDescription& entry : parameterDescriptions) {
            py::dict record;
            record["name"] = std::string(entry.name);
            record["position"] = entry.position;
            record["option"] = std::string(entry.option);
            record["kind"] = entry.kind == ParameterKind::integer     ? "integer"
                             : entry.kind == ParameterKind::real      ? "real"
                             : entry.kind == ParameterKind::wholeList ? "wholeList"
                                                                      : "list";
            record["default"] = std::string(entry.defaultText);
            described.append(record);
        }
        return described;
    });
    module.attr("most_horizons") = mostHorizons;
    // The five files write_files writes, in their order (results/ResultFiles.h).
    py::list fileNames;
    for (const std::string_view name : resultFileNames) {
        fileNames.append(std::string(name));
    }
    module.attr("result_file_names") = py::tuple(fileNames);
    module.def(
        "sweep_result_names",
        [](bool rules, bool costs, bool demands) {
            std::vector<std::string> names;
            for (const std::string_view name : sweepResultNames(SweepColumns{rules, costs, demands})) {
                names.emplace_back(name);
            }
            return names;
        },
        py::arg("rules"), py::arg("costs"), py::arg("demands") = false);
    module.def("evaluate", &evaluate, py::arg("texts"), py::arg("options"), py::arg("threads"), py::arg("progress"));
    module.def("sweep", &sweep, py::arg("grid"), py::arg("jobs"), py::arg("rules"), py::arg("price_per_dose"),
               py::arg("raise_errors"), py::arg("progress"), py::arg("demand_range") = std::nullopt);
    module.def("demands", &demands, py::arg("texts"), py::arg("options"), py::arg("demand_range"),
               py::arg("threads"), py::arg("progress"));
    module.def("simulate", &simulate, py::arg("texts"), py::arg("options"), py::arg("horizons"), py::arg("seed"),
               py::arg("policy"), py::arg("threads"), py::arg("progress"));
    module.def("simulation_figures", &simulationFiguresOf, py::arg("vaccinations"), py::arg("vials_opened"),
               py::arg("doses_wasted"), py::arg("turned_away"), py::arg("stock_out_session"), py::arg("vial_size"),
               py::arg("demand"));
    module.def("rules", &rules, py::arg("texts"), py::arg("options"), py::arg("threads"), py::arg("progress"));
}
