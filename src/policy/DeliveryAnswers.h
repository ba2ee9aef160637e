// The answers to the planner's questions about supply, as the report shows
// them (run/DeliveryQuestions.h computes them): plain records.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "policy/StartSummary.h"

namespace vialpolicy {

// One point of the curve against the delivery size.
struct DeliverySizePoint {
    std::int32_t size = 0;
    StartSummary start;  // both policies from the first session's opening
};

struct DeliverySizeAnswer {
    double targetShare = 0.95;            // of the expected patients
    std::optional<std::int32_t> optimal;  // the smallest size at which the optimal policy reaches it; none: no size
    std::optional<std::int32_t> greedy;   // the same, always opening
    std::int32_t largestTried = 0;        // the search's cap: the storage limit, or the horizon's slots
    std::vector<DeliverySizePoint> curve;  // ascending sizes, 0 to past both answers
};

// One row of "How often?": the vials the clinic's own deliveries bring over
// the horizon, delivered in equal parts every `months` months (a month being
// sessionsPerMonth sessions), the first before the first session.
struct DeliveryIntervalRow {
    std::int32_t months = 0;
    std::int32_t size = 0;         // vials each delivery
    std::int64_t delivered = 0;    // vials over the horizon
    StartSummary start;
    std::int32_t bestLastSlot = 0;  // the best last opening slot c
    PolicySummary best;             // its figures
    // Simulated, over the report's horizons: the mean number of sessions a
    // horizon opens with no vial in stock (a stock-out), the optimal policy
    // and always opening; none when the horizons could not be played.
    std::optional<double> stockOutsOptimal;
    std::optional<double> stockOutsGreedy;
};

// Both questions for one clinic with deliveries.
struct DeliveryAnswers {
    DeliverySizeAnswer size;
    std::int32_t sessionsPerMonth = 4;
    std::vector<DeliveryIntervalRow> intervals;
};

}  // namespace vialpolicy
