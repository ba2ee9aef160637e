#include "results/PlannerFigures.h"

namespace vialpolicy {

PlannerFigures plannerFigures(const PolicySummary& policy, double demand, std::optional<double> pricePerDose) {
    PlannerFigures figures;
    // A vial is opened only for a patient who is then vaccinated, so some
    // vaccination is expected exactly when some vial is; with neither the
    // ratios read 0 rather than the quotient of two zeros.
    if (policy.anyOpened) {
        figures.wastageFactor = policy.dosesOpened / policy.vaccinations;
    }
    // Nobody is vaccinated who did not come: more vaccinations than the
    // patients expected is the rounding of the expectation, where it is
    // within it.
    figures.unvaccinated =
        atLeastZeroWithinRounding(demand - policy.vaccinations, policy.vaccinations, policy.roundingSlack);
    if (pricePerDose) {
        const double P = *pricePerDose;
        figures.costPerVaccination = policy.anyOpened ? (policy.dosesOpened * P) / policy.vaccinations : 0.0;
        figures.costOfDosesWasted = policy.dosesWasted * P;
    }
    return figures;
}

}  // namespace vialpolicy
