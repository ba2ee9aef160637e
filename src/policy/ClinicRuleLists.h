// The rules a comparison sets against the policies, listed in one place: the
// last opening slots in ascending order and the minimum uses in the order of
// their fractions. The order is that of the passes that evaluate them, and so
// the order in which their figures are shown.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "model/ModelParameters.h"
#include "policy/ClinicRules.h"

namespace vialpolicy {

ClinicRule lastOpeningSlotRule(std::int32_t c);
ClinicRule minimumUseRule(double f);

// Every last opening slot c = M..N, ascending (none when N < M).
std::vector<ClinicRule> lastOpeningSlotRules(const ModelParameters& params);

// A minimum-use rule for each fraction, in their order.
std::vector<ClinicRule> minimumUseRules(std::span<const double> fractions);

// Every last opening slot, then a minimum-use rule for each fraction.
std::vector<ClinicRule> clinicRules(const ModelParameters& params, std::span<const double> fractions);

}  // namespace vialpolicy
