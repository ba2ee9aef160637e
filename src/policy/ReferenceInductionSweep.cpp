#include "policy/ReferenceInductionSweep.h"

#include "policy/Opening.h"
#include "policy/SlotDecision.h"

namespace vialpolicy {

void runReferenceInductionSweep(const ModelParameters& params, KernelTables& kernels, PolicyTables& policy,
                                ProgressDisplay& progress) {
    const std::int32_t T = params.Nses;
    resetProgress(progress);
    // Nobody is carried into the first session of the horizon.
    kernels.openingCarryCutoff[static_cast<std::size_t>(T) + 1] = 0;

    // Sessions to go ascend, so session t-1 is final before t reads it; vials
    // ascend, so d-1 of the same session is final before d reads it.
    for (std::int32_t t = 1; t <= T; ++t) {
        updateProgress(progress, t, T);
        const SessionKernels& sessionKernels = kernels.of(t);
        const std::int32_t carriedBound = kernels.openingCarryCutoff[static_cast<std::size_t>(t) + 1];
        for (std::int32_t d = 1; d <= params.IInv; ++d) {
            for (std::int32_t n = params.hhat + 1; n <= params.Timeslot; ++n) {
                evaluateSlotDecision(t, d, n, params, sessionKernels, policy);
            }
            evaluateOpening(t, d, carriedBound, params, sessionKernels, policy);
        }
    }
}

}  // namespace vialpolicy
