#include "run/DeliveryQuestions.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "model/Deliveries.h"
#include "policy/ClinicSimulation.h"
#include "policy/ModelEvaluation.h"
#include "policy/RuleComparison.h"
#include "run/ReportAnalysis.h"
#include "run/RunSteps.h"

namespace vialpolicy {

namespace {

// The clinic evaluated from its first session's opening; nothing when its
// tables do not fit (or the model refuses it).
std::optional<StartSummary> startOf(const ModelParameters& params, int workers, ModelEvaluation* kept = nullptr) {
    ModelEvaluation evaluation;
    // A kept evaluation is simulated too: the optimal choice at every step kept.
    if (prepareModel(params, evaluation, workers, kept != nullptr)) {
        return std::nullopt;
    }
    runInduction(evaluation, params, InductionProgress{});
    const StartSummary start = summariseStart(params, evaluation.results);
    if (kept != nullptr) {
        *kept = std::move(evaluation);
    }
    return start;
}

// The mean number of sessions a horizon opens with no vial, over the
// report's horizons of its seed.
double meanStockOuts(const ModelParameters& params, const ModelEvaluation& evaluation, SimulatedPolicy::Kind kind,
                     int workers) {
    std::vector<HorizonOutcome> outcomes(static_cast<std::size_t>(reportHorizons));
    std::vector<std::uint64_t> stockOuts;
    playHorizons(params, evaluation.profile, &evaluation.workspace.decisions, SimulatedPolicy{kind, {}}, reportSeed,
                 outcomes, workers, {}, {}, &stockOuts);
    std::uint64_t sessions = 0;
    for (const std::uint64_t count : stockOuts) {
        sessions += count;
    }
    return static_cast<double>(sessions) / static_cast<double>(outcomes.size());
}

}  // namespace

ModelParameters withDeliverySize(const ModelParameters& params, std::int32_t size) {
    ModelParameters sized = params;
    for (std::int32_t& vials : sized.deliveries) {
        vials = vials > 0 ? size : 0;
    }
    return sized;
}

DeliverySizeAnswer answerDeliverySize(const ModelParameters& params, double targetShare, int workers,
                                      const std::function<bool()>& stopRequested) {
    DeliverySizeAnswer answer;
    answer.targetShare = targetShare;
    const double target = targetShare * params.TDem;
    // A delivery above the storage limit brings no more than one of it; and
    // with more vials each delivery than the horizon has slots every patient
    // can be served already.
    const std::int64_t slots = static_cast<std::int64_t>(params.Nses) * params.Timeslot;
    answer.largestTried = static_cast<std::int32_t>(
        std::min<std::int64_t>(params.storageLimit ? *params.storageLimit : std::max<std::int64_t>(slots, 1),
                               2147483647));
    std::vector<std::optional<StartSummary>> seen;  // by size, as evaluated
    const auto at = [&](std::int32_t size) -> const std::optional<StartSummary>& {
        if (static_cast<std::size_t>(size) >= seen.size()) {
            seen.resize(static_cast<std::size_t>(size) + 1);
        }
        std::optional<StartSummary>& known = seen[static_cast<std::size_t>(size)];
        if (!known) {
            known = startOf(withDeliverySize(params, size), workers);
            if (known) {
                answer.curve.push_back({size, *known});
            }
        }
        return known;
    };
    const auto reaches = [&](std::int32_t size, bool greedy) {
        const std::optional<StartSummary>& start = at(size);
        return start && (greedy ? start->greedy : start->optimal).vaccinations >= target;
    };
    // Doubling, then bisection: the vaccinations do not fall as the size grows.
    const auto smallest = [&](bool greedy) -> std::optional<std::int32_t> {
        if (reaches(0, greedy)) {
            return 0;
        }
        std::int32_t low = 0;  // not reached
        std::int32_t high = 1;
        while (!reaches(high, greedy)) {
            if (!at(high) || high >= answer.largestTried || (stopRequested && stopRequested())) {
                return std::nullopt;  // not within the sizes that fit
            }
            low = high;
            high = static_cast<std::int32_t>(std::min<std::int64_t>(2 * static_cast<std::int64_t>(high), answer.largestTried));
        }
        while (high - low > 1) {
            const std::int32_t middle = low + (high - low) / 2;
            (reaches(middle, greedy) ? high : low) = middle;
        }
        return high;
    };
    answer.optimal = smallest(false);
    answer.greedy = smallest(true);
    // The curve: a dozen sizes from 0 to past both answers, beside those the search took.
    const std::int32_t last = std::max({answer.optimal.value_or(0), answer.greedy.value_or(0), 1}) * 5 / 4 + 1;
    for (int i = 0; i <= 12; ++i) {
        at(static_cast<std::int32_t>(static_cast<std::int64_t>(last) * i / 12));
    }
    std::sort(answer.curve.begin(), answer.curve.end(),
              [](const DeliverySizePoint& a, const DeliverySizePoint& b) { return a.size < b.size; });
    answer.curve.erase(std::unique(answer.curve.begin(), answer.curve.end(),
                                   [](const DeliverySizePoint& a, const DeliverySizePoint& b) { return a.size == b.size; }),
                       answer.curve.end());
    return answer;
}

std::vector<DeliveryIntervalRow> compareDeliveryIntervals(const ModelParameters& params, std::int32_t sessionsPerMonth,
                                                          int workers, const std::function<bool()>& stopRequested) {
    std::vector<DeliveryIntervalRow> rows;
    const std::int64_t delivered = vialsEverDelivered(params) - params.IInv;
    if (params.Nses < 1 || sessionsPerMonth < 1) {
        return rows;
    }
    for (const std::int32_t months : {1, 2, 3, 6}) {
        const std::int64_t every = static_cast<std::int64_t>(months) * sessionsPerMonth;
        if (every > params.Nses) {
            break;  // a single delivery: the schedules beyond are the same
        }
        const std::int64_t count = (params.Nses + every - 1) / every;  // before sessions 1, 1 + every, ...
        DeliveryIntervalRow row;
        row.months = months;
        row.size = static_cast<std::int32_t>(std::llround(static_cast<double>(delivered) / static_cast<double>(count)));
        row.delivered = row.size * count;
        ModelParameters schedule = params;
        schedule.deliveries.assign(static_cast<std::size_t>(every), 0);
        schedule.deliveries.front() = row.size;
        ModelEvaluation evaluation;
        const std::optional<StartSummary> start = startOf(schedule, workers, &evaluation);
        if (!start) {
            continue;  // its tables do not fit
        }
        row.start = *start;
        const RuleComparison rules = compareLastSlotRules(schedule, evaluation, stopRequested);
        row.bestLastSlot = rules.bestLastSlot;
        row.best = rules.best;
        row.stockOutsOptimal = meanStockOuts(schedule, evaluation, SimulatedPolicy::Kind::optimal, workers);
        row.stockOutsGreedy = meanStockOuts(schedule, evaluation, SimulatedPolicy::Kind::greedy, workers);
        rows.push_back(row);
    }
    return rows;
}

DeliveryAnswers answerSupplyQuestions(const ModelParameters& params, int workers,
                                      const std::function<bool()>& stopRequested) {
    DeliveryAnswers answers;
    answers.size = answerDeliverySize(params, 0.95, workers, stopRequested);
    answers.sessionsPerMonth = 4;
    answers.intervals = compareDeliveryIntervals(params, answers.sessionsPerMonth, workers, stopRequested);
    return answers;
}

}  // namespace vialpolicy
