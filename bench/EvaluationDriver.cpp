// Runs one evaluation of the model, by the program's own induction or by the
// term-by-term reference, so that the two can be timed and their peak memory
// measured side by side by outside tools.
//
//   vialpolicy-evaluate fast|rules|demands|reference SESSIONS DEMAND VIALS VIAL_SIZE SLOTS OPENING_SLOTS
//
// The program's own evaluation uses the workers VIALPOLICY_THREADS asks for
// (by default the processors this process may run on), as the calculator does.
// rules adds the search for the best last opening slot; demands adds to it the
// advice at the seven true demands 70%..130% of the estimate and the robust
// rule, the demands side by side on as many workers, as the report has them.
#include <cstdio>
#include <iostream>
#include <new>
#include <string_view>

#include "policy/DemandRobustness.h"
#include "policy/InductionDriver.h"
#include "policy/ModelEvaluation.h"
#include "policy/RuleComparison.h"
#include "policy/reference/ReferenceEvaluation.h"
#include "run/ArgumentAcceptance.h"
#include "run/CommandLine.h"
#include "system/Workers.h"

int main(int argc, char** argv) {
    using namespace vialpolicy;
    const std::string_view method = argc == 8 ? argv[1] : "";
    if (method != "fast" && method != "rules" && method != "demands" && method != "reference") {
        std::cerr << "usage: vialpolicy-evaluate fast|rules|demands|reference SESSIONS DEMAND VIALS VIAL_SIZE SLOTS "
                     "OPENING_SLOTS\n";
        return 2;
    }
    const ModelParameters params = convertArguments(copyArgumentTexts(argv + 2));
    if (const auto fault = findArgumentFault(params)) {
        std::cerr << describeArgumentFault(programName, *fault) << '\n';
        return 2;
    }
    // The expected vaccinations with the full stock, so the work cannot be skipped.
    double first = 0.0;
    if (method != "reference") {
        ModelEvaluation evaluation;
        if (!evaluatePolicies(evaluation, params, defaultWorkers())) {
            std::cerr << "vialpolicy-evaluate: not enough memory\n";
            return 1;
        }
        first = evaluation.results.expectedVaccinations.at(params.Nses, params.IInv);
        if (method != "fast") {
            try {
                const RuleComparison rules = compareLastSlotRules(params, evaluation);
                first += rules.best.vaccinations;
                if (method == "demands") {
                    const DemandRobustness robustness = evaluateUnderDemands(
                        params, defaultDemandShares(), {&evaluation.results, rules.bestLastSlot, {}},
                        defaultWorkers());
                    first += robustness.worstShares.robust;
                }
            } catch (const std::bad_alloc&) {
                std::cerr << "vialpolicy-evaluate: not enough memory\n";
                return 1;
            }
        }
    } else {
        try {
            ReferenceEvaluation evaluation;
            evaluateReference(evaluation, params);
            first = evaluation.results.expectedVaccinations.at(params.Nses, params.IInv);
        } catch (const std::bad_alloc&) {
            std::cerr << "vialpolicy-evaluate: not enough memory\n";
            return 1;
        }
    }
    std::printf("%.17g\n", first);
    return 0;
}
