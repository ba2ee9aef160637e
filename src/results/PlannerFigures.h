// The figures planners report for one policy over the whole horizon, from
// its expected vaccinations and vials opened with the full stock: how many
// doses are opened for each dose given, how many of the expected patients
// go without, and with a price per dose what each vaccination costs in
// doses opened and what the wasted doses cost. Each is a ratio (or a
// difference) of expectations, not the expectation of a ratio.
#pragma once

#include <optional>

#include "policy/StartSummary.h"

namespace vialpolicy {

struct PlannerFigures {
    // Doses opened over doses given, (vials opened * V) / vaccinations; 1
    // when nothing is wasted; 0 when no vial is expected to be opened (as
    // the wastage rate).
    double wastageFactor = 0.0;
    // Expected patients over the horizon (the demand L) less expected
    // vaccinations; 0 where rounding alone takes it below (within the
    // policy's roundingSlack).
    double unvaccinated = 0.0;
    // With a price per dose P: ((vials opened * V) * P) / vaccinations, 0
    // when no vial is opened; and (doses wasted) * P.
    std::optional<double> costPerVaccination;
    std::optional<double> costOfDosesWasted;
};

PlannerFigures plannerFigures(const PolicySummary& policy, double demand, std::optional<double> pricePerDose);

}  // namespace vialpolicy
