// The report's section "Deliveries": how many vials each delivery of the
// clinic's pattern must bring to reach a share of the expected patients
// (the optimal policy and always opening, with the curve of expected
// vaccinations and doses wasted against the delivery size), and the same
// vials delivered every 1, 2, 3 or 6 months side by side.
#pragma once

#include <string>

#include "model/ModelParameters.h"
#include "policy/DeliveryAnswers.h"

namespace vialpolicy {

std::string renderDeliverySection(const ModelParameters& params, const DeliveryAnswers& answers);

}  // namespace vialpolicy
