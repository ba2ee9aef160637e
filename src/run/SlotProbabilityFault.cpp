#include "run/SlotProbabilityFault.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "model/ArrivalProfile.h"
#include "run/ArgumentAcceptance.h"
#include "run/ParameterDescription.h"

namespace vialpolicy {

namespace {

std::string text(double value) {
    std::ostringstream out;
    out.precision(17);
    out << value;
    return out.str();
}

bool isProbability(double value) { return value >= 0.0 && value <= 1.0; }

enum class Slot { none, opening, later };

// The first of a session's two probabilities that the run reads and that is
// not a probability: the opening slots' only when there are opening slots,
// the later slots' only when there are later slots.
Slot slotOutOfRange(const SlotProbabilities& slot, const ModelParameters& params) {
    if (params.hhat >= 1 && !isProbability(slot.opening)) {
        return Slot::opening;
    }
    if (params.Timeslot > params.hhat && !isProbability(slot.later)) {
        return Slot::later;
    }
    return Slot::none;
}

// The options that change the slot probabilities, among those set (off
// their default), in the description's order.
std::vector<std::string_view> spreadOptionsSet(const ModelParameters& params) {
    std::vector<std::string_view> set;
    for (const ParameterDescription& entry : parameterDescriptions) {
        if (std::string text; entry.spreadsDemand && entry.write != nullptr && entry.write(params, &text)) {
            set.push_back(entry.option);
        }
    }
    return set;
}

// How many doubles lie between two finite non-negative ones.
std::uint64_t ulpsApart(double a, double b) {
    // (memcpy rather than std::bit_cast, which not every standard library has.)
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x > y ? x - y : y - x;
}

// Rounding that a run's figures would carry: with every slot an opening
// slot the weight cannot change the slot probability in exact arithmetic,
// since s = N + N (w - 1) = N w; a weight far from 1 that moves it further
// than a handful of roundings would (the cancellation in N + N (w - 1) for a
// tiny w) would give another clinic's figures, up to more vaccinations than
// patients.
constexpr std::uint64_t weightRoundingUlps = 4;

constexpr std::string_view weightChangesNothing =
    "with every slot an opening slot the opening weight changes nothing, so leave it at 1";

// The sum of the sessions' expected patients, M p1 + (N - M) p each, summed
// with the error of each addition carried (Neumaier), so that the sum's own
// rounding is not taken for the profile's.
struct CarriedSum {
    double sum = 0.0;
    double carried = 0.0;
};
void add(CarriedSum& total, double value) {
    const double next = total.sum + value;
    total.carried += std::fabs(total.sum) >= std::fabs(value) ? (total.sum - next) + value : (value - next) + total.sum;
    total.sum = next;
}

constexpr std::string_view onePatientPerSlot = "0 to 1 in every session (at most one patient per slot)";

// What to change when a probability is beyond double precision. The rates
// of the sessions are finite for every demand, ratio and list the command
// line takes, so it is the opening weight: with later slots, a weight so
// large that the spread's products pass the largest double; with every slot
// an opening slot, where the weight cannot change the probability at all, a
// weight so small that the spread's sum rounds to 0.
std::string beyondPrecision(const ModelParameters& params) {
    std::string accepted(onePatientPerSlot);
    if (params.openingSlotWeight != 1.0) {
        accepted += params.Timeslot == params.hhat ? "; " + std::string(weightChangesNothing)
                                                   : "; a smaller opening weight keeps it within double precision";
    }
    return accepted;
}

}  // namespace

std::optional<ArgumentFault> findSlotProbabilityFault(const ModelParameters& params) {
    const std::int32_t T = params.Nses;

    // With every slot an opening slot, the weight's own rounding.
    if (params.hhat == params.Timeslot && params.hhat >= 1 && params.openingSlotWeight != 1.0) {
        ModelParameters unweighted = params;
        unweighted.openingSlotWeight = 1.0;
        std::optional<ArgumentFault> moved;
        visitSessionRates(params, [&](std::int32_t t, double rate) {
            const double weighted = slotProbabilitiesOf(rate, params).opening;
            const double exact = slotProbabilitiesOf(rate, unweighted).opening;
            if (std::isfinite(weighted) && ulpsApart(weighted, exact) > weightRoundingUlps) {
                ArgumentFault fault;
                fault.options = {"--opening-weight"};
                fault.session = static_cast<std::int64_t>(T) - t + 1;
                fault.meaning = "opening slot probability";
                fault.value = text(weighted);
                fault.accepted = text(exact) + ", as with any weight (" + std::string(weightChangesNothing) +
                                 "; this one's rounding moves it)";
                moved = fault;
                return false;
            }
            return true;
        });
        if (moved) {
            return moved;
        }
    }

    // The rates are those of the arrival profile, formed by the same operations.
    std::int32_t outside = 0;
    SlotProbabilities outsideSlot{};
    Slot outsideKind = Slot::none;
    visitSessionRates(params, [&](std::int32_t t, double rate) {
        const SlotProbabilities slot = slotProbabilitiesOf(rate, params);
        outsideKind = slotOutOfRange(slot, params);
        if (outsideKind != Slot::none) {
            outside = t;
            outsideSlot = slot;
            return false;
        }
        return true;
    });
    if (outside == 0) {
        return findSpreadBeyondDemand(params);
    }
    // The even spread of the demand with every opening slot weighing as a
    // later one: when that is out of range too, the demand itself is too much.
    ModelParameters even = params;
    even.openingSlotWeight = 1.0;
    even.rateRatio = 1.0;
    even.sessionDemand.clear();
    const SlotProbabilities evenSlot = slotProbabilitiesOf(params.TDem / static_cast<double>(T), even);
    if (slotOutOfRange(evenSlot, even) != Slot::none) {
        const ParameterDescription& demand = *findParameterByName("demand");
        for (const ParameterRelation& relation : demand.relations) {
            if (relation.kind == RelationKind::atMostProduct) {
                return ArgumentFault{demand.position, std::string(demand.meaning), text(params.TDem),
                                     describeAcceptedBound(demand, relation, params), {}, 0};
            }
        }
    }
    ArgumentFault spread;
    spread.options = spreadOptionsSet(params);
    spread.session = static_cast<std::int64_t>(T) - outside + 1;
    const bool opening = outsideKind == Slot::opening;
    spread.openingSlot = opening;
    spread.meaning = opening ? "opening slot probability" : "later slot probability";
    const double value = opening ? outsideSlot.opening : outsideSlot.later;
    if (std::isfinite(value)) {
        spread.value = text(value);
        spread.accepted = onePatientPerSlot;
    } else {
        spread.value = "a number double precision cannot hold";
        spread.accepted = beyondPrecision(params);
    }
    return spread;
}

std::optional<ArgumentFault> findSpreadBeyondDemand(const ModelParameters& params) {
    const std::int32_t T = params.Nses;
    const std::vector<std::string_view> options = spreadOptionsSet(params);
    if (options.empty() || T < 1 || !(params.TDem > 0.0)) {
        return std::nullopt;  // the even spread: the demand over T sessions, each rounded once
    }
    const double M = static_cast<double>(params.hhat);
    const double later = static_cast<double>(params.Timeslot - params.hhat);
    CarriedSum total;
    std::int32_t visited = 0;
    visitSessionRates(params, [&](std::int32_t, double rate) {
        const SlotProbabilities slot = slotProbabilitiesOf(rate, params);
        // Only the slots the run has: the probability of slots it has none
        // of is never read, nor checked.
        add(total, (M >= 1.0 ? M * slot.opening : 0.0) + (later >= 1.0 ? later * slot.later : 0.0));
        ++visited;
        return true;
    });
    // The even spread with a weight is visited once for every session.
    const double patients = (total.sum + total.carried) * (static_cast<double>(T) / static_cast<double>(visited));
    // Each session's rate and probabilities take a few roundings, and a list
    // its sum S over the sessions, T additions: beyond that the spread is not
    // the demand.
    const double allowance = std::max(1e-12, 8.0 * static_cast<double>(T) * std::numeric_limits<double>::epsilon());
    if (!std::isfinite(patients) || patients <= params.TDem * (1.0 + allowance)) {
        return std::nullopt;  // a spread double precision cannot form is the kernels' range check's
    }
    ArgumentFault fault;
    fault.options = options;
    fault.meaning = "expected patients over the horizon";
    fault.value = "comes to " + text(patients) + " in double precision";
    fault.accepted = "at most the demand, " + text(params.TDem) +
                     (std::fabs(params.rateRatio - 1.0) < 1e-3 && params.rateRatio != 1.0
                          ? " (a ratio this near 1 loses its digits in 1 - R^T: give 1, or a ratio further from 1)"
                          : " (the spread rounds beyond the patients who can come)");
    return fault;
}

}  // namespace vialpolicy
