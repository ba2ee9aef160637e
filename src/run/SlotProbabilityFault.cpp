#include "run/SlotProbabilityFault.h"

#include <cmath>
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
        accepted += params.Timeslot == params.hhat
                        ? "; with every slot an opening slot the opening weight changes nothing, so leave it at 1"
                        : "; a smaller opening weight keeps it within double precision";
    }
    return accepted;
}

}  // namespace

std::optional<ArgumentFault> findSlotProbabilityFault(const ModelParameters& params) {
    const std::int32_t T = params.Nses;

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
        return std::nullopt;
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

}  // namespace vialpolicy
