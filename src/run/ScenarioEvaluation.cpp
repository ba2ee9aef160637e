#include "run/ScenarioEvaluation.h"

#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <variant>

#include "model/SaturatingSize.h"
#include "policy/ModelEvaluation.h"
#include "policy/RuleComparison.h"
#include "run/ArgumentAcceptance.h"
#include "run/CommandLine.h"
#include "run/GridScenario.h"
#include "run/RunSteps.h"
#include "system/MemoryBudget.h"

namespace vialpolicy {

namespace {

// A scenario's fault is a line of its own: an argument named by its grid
// column, and the calculator's other reasons without its name.
std::string asRowFault(const RunStop& stop) {
    if (const auto* argument = std::get_if<ArgumentFault>(&stop.fault)) {
        return describeInGrid(*argument);
    }
    return describeRunStop("", stop);
}

}  // namespace

std::uint64_t scenarioMemoryBytes(const ModelParameters& params, bool withRules,
                                  const std::vector<double>* shares) {
    return scenarioMemoryBytes(params, withRules, shares, processMemoryLimit().bytes);
}

std::uint64_t scenarioMemoryBytes(const ModelParameters& params, bool withRules, const std::vector<double>* shares,
                                  std::uint64_t room) {
    try {
        if (shares != nullptr) {
            return saturatingAdd(scenarioMemoryBytes(params, withRules, nullptr, room),
                                 demandRobustnessBytes(params, *shares, 1));
        }
        // The last opening slots are evaluated after the induction, beside its
        // tables, with a choice for each kernel set (at most one per session).
        // A scenario whose tables before the kernels do not fit is told so
        // without its sessions being visited to count the sets: every kernel
        // set counted for the rules.
        const std::uint64_t beforeKernels = bytesBeforeKernels(params, 1);
        if (beforeKernels > room) {
            return withRules ? saturatingAdd(beforeKernels, ruleWorkspaceBytes(params, params.Nses)) : beforeKernels;
        }
        const std::uint64_t bytes = evaluationBytes(params, 1);
        if (!withRules) {
            return bytes;
        }
        const std::int32_t sets = countKernelSets(params, KernelSharing::byProbabilities);
        return saturatingAdd(bytes, ruleWorkspaceBytes(params, sets));
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return std::numeric_limits<std::uint64_t>::max();
}

std::string scenarioMemoryShortage(std::uint64_t bytes) { return scenarioMemoryShortage(bytes, processMemoryLimit()); }

std::string scenarioMemoryShortage(std::uint64_t bytes, const MemoryLimit& limit) {
    return asRowFault(RunStop{statusFailure, MemoryShortage{bytes, limit.bytes, limit.kind}});
}

ScenarioOutcome evaluateScenario(const ModelParameters& params, bool withRules,
                                 const std::function<bool()>& stopRequested,
                                 const std::function<void(ScenarioPart, double)>& progress,
                                 const std::vector<double>* shares,
                                 std::string_view targetShare) {
    ScenarioOutcome outcome;
    outcome.demand = params.TDem;
    // Any allocation of the evaluation can fail, on any thread: that ends
    // this scenario only, and its tables are released as the record goes.
    // Scenarios already run side by side, one per job, so each is evaluated
    // on one worker.
    try {
        ModelEvaluation evaluation;
        if (const std::optional<RunStop> stop = prepareModel(params, evaluation, 1)) {
            outcome.fault = asRowFault(*stop);
            outcome.memoryShortage = std::holds_alternative<MemoryShortage>(stop->fault);
            return outcome;
        }
        InductionProgress sessions{{}, {}, stopRequested};
        if (progress) {
            sessions.sessionStarted = [&progress](std::int32_t t, std::int32_t T) {
                progress(ScenarioPart::policies, static_cast<double>(t - 1) / static_cast<double>(T));
            };
        }
        runInduction(evaluation, params, sessions);
        if (stopRequested && stopRequested()) {
            outcome.fault = scenarioStopped;
            return outcome;
        }
        outcome.summary = summariseStart(params, evaluation.results);
        if (!targetShare.empty()) {
            outcome.vialsToOrder = vialsToOrder(evaluation.results, params, targetShare);
        }
        if (withRules) {
            const RuleComparison rules = compareLastSlotRules(
                params, evaluation, stopRequested,
                progress ? std::function<void(double)>([&progress](double share) { progress(ScenarioPart::rules, share); })
                         : std::function<void(double)>());
            if (stopRequested && stopRequested()) {
                outcome.fault = scenarioStopped;
                return outcome;
            }
            outcome.bestLastSlot = LastSlotSummary{rules.bestLastSlot, rules.best};
        }
        if (shares != nullptr) {
            EstimateAdvice advice;
            advice.results = &evaluation.results;
            if (withRules) {
                advice.bestLastSlot = outcome.bestLastSlot.lastSlot;
            }
            outcome.demands = evaluateUnderDemands(params, *shares, advice, 1, stopRequested);
            if (stopRequested && stopRequested()) {
                outcome.fault = scenarioStopped;
                return outcome;
            }
        }
    } catch (const std::bad_alloc&) {
        outcome.fault = "not enough memory: an allocation failed while the scenario was evaluated";
        outcome.memoryShortage = true;
    } catch (const std::length_error&) {
        outcome.fault = "not enough memory: a table of the scenario is larger than any allocation can be";
        outcome.memoryShortage = true;
    }
    return outcome;
}

}  // namespace vialpolicy
