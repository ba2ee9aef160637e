// The opening stage written as the model states it, term by term for every
// (j, a, b): the reference form, against which the fast form is checked.
#include "policy/reference/Opening.h"

#include <algorithm>
#include <cmath>

#include "policy/Expectations.h"
#include "policy/OpeningServed.h"

namespace vialpolicy {

void evaluateOpening(std::int32_t t, std::int32_t d, std::int32_t carriedBound, const ModelParameters& params,
                     const SessionKernels& kernels, PolicyTables& policy) {
    const std::int64_t V = params.VSize;
    const std::int64_t N = params.Timeslot;
    const std::int64_t M = params.hhat;
    PolicyTables& P = policy;

    // Doses in the d unopened vials, as a 64-bit product: large vials times
    // many vials would overflow 32 bits.
    const std::int64_t dosesInStock = V * d;
    const std::int64_t J = std::min<std::int64_t>(carriedBound, N - M);
    const std::int64_t A = std::min(M, dosesInStock);

    for (std::int64_t j = 0; j <= J; ++j) {
        for (std::int64_t a = 0; a <= A; ++a) {
            for (std::int64_t b = 0; b <= j; ++b) {
                // a opening arrivals and b returning patients are served together,
                // as far as the doses reach: x doses from o vials, r left in the last.
                const std::int64_t x = std::min(a + b, dosesInStock);
                const std::int64_t o =
                    static_cast<std::int64_t>(std::ceil(static_cast<double>(x) / static_cast<double>(V)));
                const std::int64_t dLeft = d - o;
                const std::int64_t r = o * V - x;

                // The r leftover doses serve the later arrivals: either k <= r of
                // them come and the next session opens, or the (r+1)-th comes at
                // slot m and meets the slot decision with dLeft vials.
                PolicyExpectations sum;
                PolicyExpectations greedySum;
                for (std::int64_t k = 0; k <= r; ++k) {
                    const PolicyExpectations next{P.expectedVaccinations.at(t - 1, dLeft, 0),
                                                  P.expectedOpen.at(t - 1, dLeft, 0)};
                    const PolicyExpectations greedyNext{P.greedyExpectedVaccinations.at(t - 1, dLeft, 0),
                                                        P.greedyExpectedOpen.at(t - 1, dLeft, 0)};
                    accumulate(sum, addingDoses(static_cast<double>(k), next), kernels.leftoverArrivals(k));
                    accumulate(greedySum, addingDoses(static_cast<double>(k), greedyNext), kernels.leftoverArrivals(k));
                }
                for (std::int64_t m = M + r + 1; m <= N; ++m) {
                    const PolicyExpectations slot{P.slotValue.at(t, dLeft, m), P.slotOpened.at(t, dLeft, m)};
                    const PolicyExpectations greedySlot{P.greedySlotValue.at(t, dLeft, m),
                                                        P.greedySlotOpened.at(t, dLeft, m)};
                    const double u = kernels.leftoverExhaustProb.at(r + 1, m);
                    accumulate(sum, addingDoses(static_cast<double>(r), slot), u);
                    accumulate(greedySum, addingDoses(static_cast<double>(r), greedySlot), u);
                }

                const double w = openingWeight(kernels, a, dosesInStock, M);
                const double back = kernels.returnPmf.at(j, b);
                const PolicyExpectations term = adding(static_cast<double>(x), static_cast<double>(o), sum);
                const PolicyExpectations greedyTerm =
                    adding(static_cast<double>(x), static_cast<double>(o), greedySum);

                double& ev = P.expectedVaccinations.at(t, d, j);
                double& gev = P.greedyExpectedVaccinations.at(t, d, j);
                double& eo = P.expectedOpen.at(t, d, j);
                double& geo = P.greedyExpectedOpen.at(t, d, j);
                ev = (term.value * w) * back + ev;
                gev = (greedyTerm.value * w) * back + gev;
                eo = (term.opened * w) * back + eo;
                geo = (greedyTerm.opened * w) * back + geo;
            }
        }
    }
}

}  // namespace vialpolicy
