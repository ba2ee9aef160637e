// In-process timing of one whole evaluation (kernels, both policies, close
// threshold), by the program's own sweep and by the term-by-term reference,
// on the scenarios of bench/compare.sh. Process start-up is left out, so the
// ratio is that of the evaluations themselves.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "run/CommandLine.h"
#include "run/ModelEvaluation.h"

namespace {

using namespace vialpolicy;

struct Scenario {
    const char* name;
    std::vector<std::string> fast;       // the six model arguments
    std::vector<std::string> reference;  // the reference's, on a shorter horizon where it is too slow
    int referenceIterations;
};

ModelParameters parametersOf(const std::vector<std::string>& words) {
    return convertArguments({words[0], words[1], words[2], words[3], words[4], words[5]});
}

void evaluate(benchmark::State& state, const std::vector<std::string>& words, EvaluationMethod method) {
    const ModelParameters params = parametersOf(words);
    for (auto _ : state) {
        ModelEvaluation evaluation;
        if (!evaluatePolicies(evaluation, params, method)) {
            state.SkipWithError("not enough memory");
            return;
        }
        benchmark::DoNotOptimize(evaluation.policy.expectedVaccinations.values.data());
    }
    state.counters["sessions"] = params.Nses;
}

}  // namespace

int main(int argc, char** argv) {
    static const std::vector<Scenario> scenarios{
        {"S1", {"20", "400", "60", "10", "40", "4"}, {"20", "400", "60", "10", "40", "4"}, 5},
        {"S2", {"52", "2000", "150", "20", "96", "10"}, {"52", "2000", "150", "20", "96", "10"}, 2},
        {"S3", {"20", "3000", "200", "10", "200", "20"}, {"2", "300", "200", "10", "200", "20"}, 1},
    };
    for (const Scenario& s : scenarios) {
        benchmark::RegisterBenchmark((std::string(s.name) + "/fast").c_str(),
                                     [&s](benchmark::State& state) { evaluate(state, s.fast, EvaluationMethod::fast); })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0);
        benchmark::RegisterBenchmark((std::string(s.name) + "/reference").c_str(),
                                     [&s](benchmark::State& state) {
                                         evaluate(state, s.reference, EvaluationMethod::reference);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(s.referenceIterations);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
