// The opening stage written as the model states it, term by term for every
// (a, b) of one opening state: the reference form, against which the fast
// form is checked.
#include "policy/reference/Opening.h"

#include <algorithm>
#include <cmath>

#include "policy/Expectations.h"
#include "policy/reference/Delivery.h"
#include "policy/reference/KeptVial.h"

namespace vialpolicy {

void evaluateOpening(std::int32_t t, std::int32_t d, std::int64_t j, std::int64_t e, std::int64_t g,
                     const ModelParameters& params, const SessionKernels& kernels, PolicyTables& policy) {
    const std::int64_t V = params.VSize;
    const std::int64_t N = params.Timeslot;
    const std::int64_t M = params.hhat;
    const std::int64_t K = params.keepOpen;
    PolicyTables& P = policy;

    // Doses at hand: the kept vial's and those of the d unopened vials, as a
    // 64-bit product (large vials times many vials would overflow 32 bits).
    const std::int64_t H = e + V * d;
    const std::int64_t A = std::min(M, H);

    double& ev = P.expectedVaccinations.at(t, d, j, e, g);
    double& gev = P.greedyExpectedVaccinations.at(t, d, j, e, g);
    double& eo = P.expectedOpen.at(t, d, j, e, g);
    double& geo = P.greedyExpectedOpen.at(t, d, j, e, g);

    for (std::int64_t a = 0; a <= A; ++a) {
        for (std::int64_t b = 0; b <= j; ++b) {
            // a opening arrivals and b returning patients are served together,
            // as far as the doses reach: x doses, the kept vial's first.
            const std::int64_t x = std::min(a + b, H);

            // o new vials opened, dLeft still unopened, r doses left in the
            // vial in use, which had passed h session ends when the session
            // began (0 for a vial opened now).
            std::int64_t o = 0;
            std::int64_t dLeft = d;
            std::int64_t r = e - x;
            std::int64_t h = g;
            if (x > e) {
                o = static_cast<std::int64_t>(std::ceil(static_cast<double>(x - e) / static_cast<double>(V)));
                dLeft = d - o;
                r = o * V - (x - e);
                h = 0;
            }

            // The r doses serve the later arrivals: either k <= r of them come
            // and the next session opens with what is kept of the r-k left, or
            // the (r+1)-th comes at slot m and meets the slot decision with
            // dLeft vials and an empty vial.
            PolicyExpectations sum;
            PolicyExpectations greedySum;
            for (std::int64_t k = 0; k <= r; ++k) {
                const KeptVial next = keep(r - k, h, K);
                const std::int64_t dNext = arrive(params, t - 1, dLeft);  // with the next session's delivery
                const PolicyExpectations optimalNext{
                    P.expectedVaccinations.at(t - 1, dNext, 0, next.doses, next.ends),
                    P.expectedOpen.at(t - 1, dNext, 0, next.doses, next.ends)};
                const PolicyExpectations greedyNext{
                    P.greedyExpectedVaccinations.at(t - 1, dNext, 0, next.doses, next.ends),
                    P.greedyExpectedOpen.at(t - 1, dNext, 0, next.doses, next.ends)};
                accumulate(sum, addingDoses(static_cast<double>(k), optimalNext), kernels.leftoverArrivals(k));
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

            // When the doses at hand are fewer than the opening slots, the
            // last a stands for every outcome with at least that many arrivals.
            const std::size_t i = static_cast<std::size_t>(a);
            const double w = (H < M && a == H) ? kernels.openingArrivalsTail[i] : kernels.openingArrivalsPmf[i];
            const double back = kernels.returnPmf.at(j, b);

            // Vaccinations count the x doses given; vials only the o new ones.
            const PolicyExpectations term = adding(static_cast<double>(x), static_cast<double>(o), sum);
            const PolicyExpectations greedyTerm = adding(static_cast<double>(x), static_cast<double>(o), greedySum);
            ev = (term.value * w) * back + ev;
            gev = (greedyTerm.value * w) * back + gev;
            eo = (term.opened * w) * back + eo;
            geo = (greedyTerm.opened * w) * back + geo;
        }
    }
}

}  // namespace vialpolicy
