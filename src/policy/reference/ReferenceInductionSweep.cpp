#include "policy/reference/ReferenceInductionSweep.h"

#include <algorithm>

#include "policy/reference/CloseThreshold.h"
#include "policy/reference/Delivery.h"
#include "policy/reference/Opening.h"
#include "policy/reference/SlotDecision.h"

namespace vialpolicy {

namespace {

// The openings of session t with d vials unopened and a kept vial, nobody
// carried: e = 1..V-1 doses that have passed g = 1..G session ends, where G
// is at most the sessions already passed (T-t): the horizon starts with no
// kept vial, and a vial passes one session end per session.
void evaluateKeptOpenings(std::int32_t t, std::int32_t d, const ModelParameters& params,
                          const SessionKernels& kernels, PolicyTables& policy) {
    const std::int64_t G = std::min<std::int64_t>(params.keepOpen, params.Nses - t);
    if (G < 1) {
        return;  // nothing kept, or the first session of the horizon
    }
    for (std::int64_t e = 1; e <= static_cast<std::int64_t>(params.VSize) - 1; ++e) {
        for (std::int64_t g = 1; g <= G; ++g) {
            evaluateOpening(t, d, 0, e, g, params, kernels, policy);
        }
    }
}

// Step (t, d): the decision at every later slot, then the openings with j
// patients carried in (none into the first session of the horizon; the
// tables hold j up to N-M, the most a session can turn away), then those
// with a kept vial.
void evaluateStep(std::int32_t t, std::int32_t d, const ModelParameters& params, const KernelTables& kernels,
                  PolicyTables& policy, const ClinicRule* rule) {
    const SessionKernels& sessionKernels = kernels.of(t);
    for (std::int32_t n = params.hhat + 1; n <= params.Timeslot; ++n) {
        evaluateSlotDecision(t, d, n, params, sessionKernels, policy, rule);
    }
    const std::int64_t J = std::min<std::int64_t>(kernels.openingCarryCutoff[static_cast<std::size_t>(t) + 1],
                                                  params.Timeslot - params.hhat);
    for (std::int64_t j = 0; j <= J; ++j) {
        evaluateOpening(t, d, j, 0, 0, params, sessionKernels, policy);
    }
    evaluateKeptOpenings(t, d, params, sessionKernels, policy);
}

}  // namespace

void runReferenceInductionSweep(const ModelParameters& params, const KernelTables& kernels, PolicyTables& policy,
                                const InductionProgress& progress, const ClinicRule* rule) {
    // With a kept vial a session can open with no vial left unopened: those
    // openings (d = 0) are evaluated at the head of the session, before the
    // vial counts d = 1..D that read them through their later slots.
    // Where vials are delivered, a session without a vial left leads to a
    // later delivery: its later slots close and its openings are evaluated
    // at the head too.
    const InductionSteps steps{
        [&](int, std::int32_t t) {
            if (params.deliveries.empty()) {
                evaluateKeptOpenings(t, 0, params, kernels.of(t), policy);
            } else {
                evaluateStep(t, 0, params, kernels, policy, rule);
            }
        },
        [&](int, std::int32_t t, std::int32_t d) { evaluateStep(t, d, params, kernels, policy, rule); },
        // Step (t, d) reads session t-1 with at most arrive(t-1, d) vials.
        [&](std::int32_t t, std::int32_t d) { return static_cast<std::int32_t>(arrive(params, t - 1, d)); }};
    const std::int64_t C = std::max<std::int64_t>(storageLimit(params), params.IInv);
    driveInduction(params.Nses, static_cast<std::int32_t>(C), inductionSchedule(params.Nses, static_cast<std::int32_t>(C), 1),
                   progress, steps);
    extractCloseThreshold(params, policy);
}

void copyResultTables(const PolicyTables& policy, const ModelParameters& params, ResultTables& results) {
    const std::uint64_t sessions = static_cast<std::uint64_t>(params.Nses) + 2;
    const std::uint64_t vials = static_cast<std::uint64_t>(std::max<std::int64_t>(storageLimit(params), params.IInv)) + 1;
    allocateResultTables(results, params);
    for (std::size_t t = 0; t < sessions; ++t) {
        for (std::size_t d = 0; d < vials; ++d) {
            results.optimalClose.at(t, d) = policy.optimalClose.at(t, d);
            results.expectedVaccinations.at(t, d) = policy.expectedVaccinations.at(t, d, 0, 0, 0);
            results.expectedOpen.at(t, d) = policy.expectedOpen.at(t, d, 0, 0, 0);
            results.greedyExpectedVaccinations.at(t, d) = policy.greedyExpectedVaccinations.at(t, d, 0, 0, 0);
            results.greedyExpectedOpen.at(t, d) = policy.greedyExpectedOpen.at(t, d, 0, 0, 0);
        }
    }
}

}  // namespace vialpolicy
