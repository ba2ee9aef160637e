// The report's section "Deliveries": how many vials each delivery of the
// clinic's pattern must bring to reach a share of the expected patients
// (the optimal policy and always opening, with the curve of expected
// vaccinations and doses wasted against the delivery size), and the same
// vials delivered every 1, 2, 3 or 6 months side by side; and, from the
// simulated horizons of the optimal policy and always opening, the stock at
// each session's opening with its spread and the share of the horizons
// that open it with no vial.
#pragma once

#include <optional>
#include <string>

#include "model/ModelParameters.h"
#include "policy/DeliveryAnswers.h"
#include "results/HtmlReport.h"

namespace vialpolicy {

// `optimal` and `greedy`: the simulated horizons of each policy with their
// sums of each session (none: the stock's table is left out); `horizons`
// the horizons each played.
std::string renderDeliverySection(const ModelParameters& params, const DeliveryAnswers& answers,
                                  const PolicySpread* optimal = nullptr, const PolicySpread* greedy = nullptr,
                                  std::int64_t horizons = 0);

// The page's sentence on supply, beside its answer: the vials each delivery
// needs for the target share, under the optimal policy and always opening,
// and what the same vials every 1, 2, 3 or 6 months vaccinate. None when no
// size was evaluated.
std::optional<std::string> deliverySentence(const DeliveryAnswers& answers);

}  // namespace vialpolicy
