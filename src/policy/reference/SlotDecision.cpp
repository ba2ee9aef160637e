// The slot decision written term by term, one slot at a time: the reference
// form of the stage, against which the program's row-at-a-time form (for the
// optimal and the greedy policy, and for the rules) is checked.
#include "policy/reference/SlotDecision.h"

#include <algorithm>

#include "policy/Expectations.h"
#include "policy/reference/Delivery.h"
#include "policy/reference/KeptVial.h"

namespace vialpolicy {

namespace {

PolicyExpectations optimalSlotAt(const PolicyTables& P, std::int32_t t, std::int32_t d, std::int64_t m) {
    return {P.slotValue.at(t, d, m), P.slotOpened.at(t, d, m)};
}

PolicyExpectations greedySlotAt(const PolicyTables& P, std::int32_t t, std::int32_t d, std::int64_t m) {
    return {P.greedySlotValue.at(t, d, m), P.greedySlotOpened.at(t, d, m)};
}

// The opening of session t with nobody carried over and the given kept vial.
PolicyExpectations optimalOpeningAt(const PolicyTables& P, std::int32_t t, std::int64_t d, const KeptVial& kept) {
    return {P.expectedVaccinations.at(t, d, 0, kept.doses, kept.ends),
            P.expectedOpen.at(t, d, 0, kept.doses, kept.ends)};
}

PolicyExpectations greedyOpeningAt(const PolicyTables& P, std::int32_t t, std::int64_t d, const KeptVial& kept) {
    return {P.greedyExpectedVaccinations.at(t, d, 0, kept.doses, kept.ends),
            P.greedyExpectedOpen.at(t, d, 0, kept.doses, kept.ends)};
}

}  // namespace

void evaluateSlotDecision(std::int32_t t, std::int32_t d, std::int32_t n, const ModelParameters& params,
                          const SessionKernels& kernels, PolicyTables& policy, const ClinicRule* rule) {
    const std::int64_t V = params.VSize;
    const std::int64_t N = params.Timeslot;
    const std::int64_t M = params.hhat;
    PolicyTables& P = policy;

    // No vial left (evaluated where vials are delivered later): opening is
    // impossible, and both policies close, the j patients turned away
    // carried into the next opening, which has the next delivery.
    if (d == 0) {
        const std::int64_t dNext = arrive(params, t - 1, 0);
        double closeValue = 0.0;
        double closeOpened = 0.0;
        double greedyCloseValue = 0.0;
        double greedyCloseOpened = 0.0;
        const std::int64_t jLast = std::min<std::int64_t>(kernels.carryCutoff[n], N - M);
        for (std::int64_t j = 1; j <= jLast; ++j) {
            const double c = kernels.carryPmf.at(n, j);
            closeValue = closeValue + P.expectedVaccinations.at(t - 1, dNext, j) * c;
            closeOpened = closeOpened + P.expectedOpen.at(t - 1, dNext, j) * c;
            greedyCloseValue = greedyCloseValue + P.greedyExpectedVaccinations.at(t - 1, dNext, j) * c;
            greedyCloseOpened = greedyCloseOpened + P.greedyExpectedOpen.at(t - 1, dNext, j) * c;
        }
        P.closeValue.at(t, d, n) = closeValue;
        P.closeOpened.at(t, d, n) = closeOpened;
        P.slotValue.at(t, d, n) = closeValue;
        P.slotOpened.at(t, d, n) = closeOpened;
        P.greedySlotValue.at(t, d, n) = greedyCloseValue;
        P.greedySlotOpened.at(t, d, n) = greedyCloseOpened;
        return;
    }

    // The open option's sums, for each policy, start from the zero of their entries.
    PolicyExpectations open;
    PolicyExpectations greedyOpen;

    // Open, and the vial runs dry at slot m after serving V patients: the
    // patient at m meets the same decision with one vial fewer.
    if (n + V <= N) {
        for (std::int64_t m = n + V; m <= N; ++m) {
            const double w = kernels.vialExhaustProb.at(n, m);
            accumulate(open, adding(static_cast<double>(V), 1.0, optimalSlotAt(P, t, d - 1, m)), w);
            accumulate(greedyOpen, adding(static_cast<double>(V), 1.0, greedySlotAt(P, t, d - 1, m)), w);
        }
    }

    // Open, and only k patients come before the session ends: the session
    // ends with V-k doses in the vial just opened, which the next session
    // keeps or loses, and opens with one vial fewer.
    const std::int64_t kLast = std::min(V, N);
    for (std::int64_t k = 1; k <= kLast; ++k) {
        const double u = kernels.laterArrivalsPmf.at(n, k);
        const KeptVial kept = keep(V - k, 0, params.keepOpen);
        const std::int64_t dNext = arrive(params, t - 1, d - 1);
        accumulate(open, adding(static_cast<double>(k), 1.0, optimalOpeningAt(P, t - 1, dNext, kept)), u);
        accumulate(greedyOpen, adding(static_cast<double>(k), 1.0, greedyOpeningAt(P, t - 1, dNext, kept)), u);
    }

    // Close: the j patients turned away are carried into the next opening;
    // the vial in use is empty, so nothing is kept. The opening tables hold j
    // up to N-M, the most a session can turn away.
    double closeValue = 0.0;
    double closeOpened = 0.0;
    const std::int64_t jLast = std::min<std::int64_t>(kernels.carryCutoff[n], N - M);
    const std::int64_t dClosed = arrive(params, t - 1, d);
    for (std::int64_t j = 1; j <= jLast; ++j) {
        const double c = kernels.carryPmf.at(n, j);
        closeValue = closeValue + P.expectedVaccinations.at(t - 1, dClosed, j) * c;
        closeOpened = closeOpened + P.expectedOpen.at(t - 1, dClosed, j) * c;
    }

    P.openValue.at(t, d, n) = open.value;
    P.greedyOpenValue.at(t, d, n) = greedyOpen.value;
    P.openOpened.at(t, d, n) = open.opened;
    P.greedyOpenOpened.at(t, d, n) = greedyOpen.opened;
    P.closeValue.at(t, d, n) = closeValue;
    P.closeOpened.at(t, d, n) = closeOpened;

    // The optimal policy closes on a tie (and opens if either value is not a
    // number); a rule takes its own choice; the greedy policy always opens.
    const bool opens = rule != nullptr ? ruleOpens(*rule, n, kernels.slotProb, params) : !(closeValue >= open.value);
    if (opens) {
        P.slotValue.at(t, d, n) = open.value;
        P.slotOpened.at(t, d, n) = open.opened;
    } else {
        P.slotValue.at(t, d, n) = closeValue;
        P.slotOpened.at(t, d, n) = closeOpened;
    }
    P.greedySlotValue.at(t, d, n) = greedyOpen.value;
    P.greedySlotOpened.at(t, d, n) = greedyOpen.opened;
}

}  // namespace vialpolicy
