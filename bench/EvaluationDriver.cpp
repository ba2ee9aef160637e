// Runs one evaluation of the model, by the program's own sweep or by the
// term-by-term reference, so that the two can be timed and their peak memory
// measured side by side by outside tools.
//
//   vialpolicy-evaluate fast|reference SESSIONS DEMAND VIALS VIAL_SIZE SLOTS OPENING_SLOTS
#include <cstdio>
#include <iostream>
#include <string_view>

#include "run/CommandLine.h"
#include "run/ModelEvaluation.h"

int main(int argc, char** argv) {
    using namespace vialpolicy;
    if (argc != 8 || (std::string_view(argv[1]) != "fast" && std::string_view(argv[1]) != "reference")) {
        std::cerr << "usage: vialpolicy-evaluate fast|reference SESSIONS DEMAND VIALS VIAL_SIZE SLOTS OPENING_SLOTS\n";
        return 2;
    }
    const EvaluationMethod method =
        std::string_view(argv[1]) == "fast" ? EvaluationMethod::fast : EvaluationMethod::reference;
    const ModelParameters params = convertArguments({argv[2], argv[3], argv[4], argv[5], argv[6], argv[7]});
    if (const auto fault = findArgumentFault(params)) {
        std::cerr << describeArgumentFault(programName, *fault) << '\n';
        return 2;
    }
    ModelEvaluation evaluation;
    if (!evaluatePolicies(evaluation, params, method)) {
        std::cerr << "vialpolicy-evaluate: not enough memory\n";
        return 1;
    }
    // The expected vaccinations with the full stock, so the work cannot be skipped.
    std::printf("%.17g\n", params.IInv > 0 ? evaluation.policy.expectedVaccinations.at(params.Nses, params.IInv, 0) : 0.0);
    return 0;
}
