// The planner's questions about supply, each answered exactly from
// evaluations of the clinic with other deliveries: how many vials each
// delivery of a pattern must bring for the optimal policy (and for always
// opening) to reach a share of the expected patients, and the same year's
// vials delivered every 1, 2, 3 or 6 months side by side.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "model/ModelParameters.h"
#include "policy/DeliveryAnswers.h"

namespace vialpolicy {

// The clinic with each delivery of its pattern (each entry above 0) set to
// `size` vials, the sessions without a delivery kept at 0.
ModelParameters withDeliverySize(const ModelParameters& params, std::int32_t size);

// The smallest size per delivery that reaches targetShare x DEMAND, found by
// bisection over the sizes (expected vaccinations do not fall as a delivery
// grows), for a clinic whose pattern has a delivery. Each evaluation is
// checked against the memory the process may use: a size whose tables do
// not fit ends the search there, and the sizes beyond count as not reached.
// Throws std::bad_alloc when memory cannot be had.
DeliverySizeAnswer answerDeliverySize(const ModelParameters& params, double targetShare, int workers,
                                      const std::function<bool()>& stopRequested = {});

// Both questions, as the report asks them: 95% of the expected patients, a
// month of 4 sessions.
DeliveryAnswers answerSupplyQuestions(const ModelParameters& params, int workers,
                                      const std::function<bool()>& stopRequested = {});

// The rows of "How often?", for 1, 2, 3 and 6 months while a period fits the horizon.
std::vector<DeliveryIntervalRow> compareDeliveryIntervals(const ModelParameters& params, std::int32_t sessionsPerMonth,
                                                          int workers, const std::function<bool()>& stopRequested = {});

}  // namespace vialpolicy
