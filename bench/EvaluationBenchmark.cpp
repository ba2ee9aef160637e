// In-process timing of one whole evaluation (profile, kernels, both policies,
// close threshold) by the program's own induction, with one worker and with
// two (the large runs also with 4, 8 and every processor), and by the term-by-term reference where it finishes in reasonable
// time; and the clinic rules of S2 (every last opening slot c = 10..96, 87
// rules) from a finished evaluation, with their vials opened and with the
// vaccinations alone (as the sweep's search for the best slot forms them).
// Process start-up is left out, so the ratios are those of the evaluations
// themselves. The scenarios are those of bench/compare.sh.
#include <benchmark/benchmark.h>

#include <new>
#include <string>
#include <vector>

#include "policy/ClinicRuleLists.h"
#include "policy/DemandRobustness.h"
#include "policy/RuleComparison.h"
#include "policy/ModelEvaluation.h"
#include "policy/RuleEvaluation.h"
#include "policy/reference/ReferenceEvaluation.h"
#include "run/CommandLine.h"
#include "system/Workers.h"

namespace {

using namespace vialpolicy;

struct Scenario {
    const char* name;
    std::vector<std::string> arguments;  // the six model arguments
    bool reference;                      // whether the reference is timed too
};

ModelParameters parametersOf(const std::vector<std::string>& words) {
    return convertArguments(copyArgumentTexts(words.data()));
}

void evaluateFast(benchmark::State& state, const std::vector<std::string>& words, int workers) {
    const ModelParameters params = parametersOf(words);
    for (auto _ : state) {
        ModelEvaluation evaluation;
        if (!evaluatePolicies(evaluation, params, workers)) {
            state.SkipWithError("not enough memory");
            return;
        }
        benchmark::DoNotOptimize(evaluation.results.expectedVaccinations.values.data());
    }
}

void evaluateReferenceOnce(benchmark::State& state, const std::vector<std::string>& words) {
    const ModelParameters params = parametersOf(words);
    for (auto _ : state) {
        try {
            ReferenceEvaluation evaluation;
            evaluateReference(evaluation, params);
            benchmark::DoNotOptimize(evaluation.results.expectedVaccinations.values.data());
        } catch (const std::bad_alloc&) {
            state.SkipWithError("not enough memory");
            return;
        }
    }
}

// Every last opening slot c = M..N of a scenario, side by side in passes.
void evaluateLastSlotRules(benchmark::State& state, const std::vector<std::string>& words, bool withOpened) {
    const ModelParameters params = parametersOf(words);
    ModelEvaluation evaluation;
    if (!evaluatePolicies(evaluation, params, 1)) {
        state.SkipWithError("not enough memory");
        return;
    }
    const std::vector<ClinicRule> rules = lastOpeningSlotRules(params);
    RuleWorkspace workspace;
    allocateRuleWorkspace(workspace, params, static_cast<std::int32_t>(evaluation.kernels.kernelSets.size()));
    for (auto _ : state) {
        const std::vector<RuleExpectations> start = evaluateClinicRules(
            rules, params, evaluation.kernels, evaluation.workspace.rearranged, workspace, withOpened);
        benchmark::DoNotOptimize(start.data());
    }
}

// The advice of S2 at the seven true demands 70%..130% of the estimate and
// the robust rule, from a finished evaluation and its best last opening slot
// (the report's table), with the demands one after the other and side by side.
void evaluateUnderOtherDemands(benchmark::State& state, const std::vector<std::string>& words, int workers) {
    const ModelParameters params = parametersOf(words);
    ModelEvaluation evaluation;
    if (!evaluatePolicies(evaluation, params, 1)) {
        state.SkipWithError("not enough memory");
        return;
    }
    const RuleComparison rules = compareLastSlotRules(params, evaluation);
    const EstimateAdvice advice{&evaluation.results, rules.bestLastSlot, {}};
    DemandRobustness robustness;
    for (auto _ : state) {
        robustness = evaluateUnderDemands(params, defaultDemandShares(), advice, workers);
        benchmark::DoNotOptimize(robustness.demands.data());
    }
    state.counters["passes"] = robustness.passes;
    state.counters["lanes"] = robustness.lanes;
}

}  // namespace

int main(int argc, char** argv) {
    static const std::vector<Scenario> scenarios{
        {"S1", {"20", "400", "60", "10", "40", "4"}, true},
        {"S2", {"52", "2000", "150", "20", "96", "10"}, true},
        {"Y1", {"365", "20000", "3000", "10", "96", "8"}, false},
        {"Y2", {"365", "29200", "4000", "10", "100", "10"}, false},
    };
    for (const Scenario& s : scenarios) {
        const bool large = !s.reference;
        // One worker and two for every run; for the large ones also 4, 8 and
        // every processor this process may use, the figures of how the
        // evaluation scales.
        std::vector<int> counts{1, 2};
        if (large) {
            for (int more : {4, 8, usableProcessors()}) {
                if (more > counts.back()) {
                    counts.push_back(more);
                }
            }
        }
        for (int workers : counts) {
            auto* fast = benchmark::RegisterBenchmark(
                (std::string(s.name) + "/fast/workers:" + std::to_string(workers)).c_str(),
                [&s, workers](benchmark::State& state) { evaluateFast(state, s.arguments, workers); });
            fast->Unit(benchmark::kMillisecond)->UseRealTime();
            if (large) {
                fast->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
            } else {
                fast->MinTime(1.0);
            }
        }
        if (s.reference) {
            benchmark::RegisterBenchmark((std::string(s.name) + "/reference").c_str(),
                                         [&s](benchmark::State& state) { evaluateReferenceOnce(state, s.arguments); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(1);
        }
    }
    for (const bool withOpened : {true, false}) {
        const Scenario& s2 = scenarios[1];
        benchmark::RegisterBenchmark(withOpened ? "S2/rules:87" : "S2/rules:87/vaccinations",
                                     [&s2, withOpened](benchmark::State& state) {
                                         evaluateLastSlotRules(state, s2.arguments, withOpened);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(1.0);
    }
    for (const int workers : {1, 7}) {
        const Scenario& s2 = scenarios[1];
        benchmark::RegisterBenchmark(("S2/demands:7/workers:" + std::to_string(workers)).c_str(),
                                     [&s2, workers](benchmark::State& state) {
                                         evaluateUnderOtherDemands(state, s2.arguments, workers);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(1.0);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
