/*
 * Hands the induction driver a step that settles one pair (t, d), then derives the close threshold
 * from the finished tables. A step reads session t - 1 and smaller d of session t, so the driver
 * must have completed those first; copyResultTables belongs after the sweep.
 */
#include "policy/reference/ReferenceInductionSweep.h"

#include "policy/reference/CloseThreshold.h"
#include "policy/reference/Opening.h"
#include "policy/reference/SlotDecision.h"

namespace vialpolicy {

void runReferenceInductionSweep(const ModelParameters& params, const KernelTables& kernels, PolicyTables& policy,
                                const InductionProgress& progress, const ClinicRule* rule) {
    const InductionSteps steps{[](int, std::int32_t) {},
                               [&](int, std::int32_t t, std::int32_t d) {
                                   const SessionKernels& sessionKernels = kernels.of(t);
                                   // These slots come before the opening because an opening that
                                   // uses no dose keeps all d vials and reads the slot values of
                                   // this same d.
                                   for (std::int32_t n = params.hhat + 1; n <= params.Timeslot; ++n) {
                                       evaluateSlotDecision(t, d, n, params, sessionKernels, policy, rule);
                                   }
                                   // Sessions count down, so t + 1 is the session held just before
                                   // t, and its cutoff bounds the patients carried in.
                                   evaluateOpening(t, d, kernels.openingCarryCutoff[static_cast<std::size_t>(t) + 1],
                                                   params, sessionKernels, policy);
                               }};
    driveInduction(params.Nses, params.IInv, 1, progress, steps);
    extractCloseThreshold(params, policy);
}

void copyResultTables(const PolicyTables& policy, const ModelParameters& params, ResultTables& results) {
    const std::uint64_t sessions = static_cast<std::uint64_t>(params.Nses) + 2;
    const std::uint64_t vials = static_cast<std::uint64_t>(params.IInv) + 1;
    allocateResultTables(results, params);
    for (std::size_t t = 0; t < sessions; ++t) {
        for (std::size_t d = 0; d < vials; ++d) {
            results.optimalClose.at(t, d) = policy.optimalClose.at(t, d);
            results.expectedVaccinations.at(t, d) = policy.expectedVaccinations.at(t, d, 0);
            results.expectedOpen.at(t, d) = policy.expectedOpen.at(t, d, 0);
            results.greedyExpectedVaccinations.at(t, d) = policy.greedyExpectedVaccinations.at(t, d, 0);
            results.greedyExpectedOpen.at(t, d) = policy.greedyExpectedOpen.at(t, d, 0);
        }
    }
}

}  // namespace vialpolicy
