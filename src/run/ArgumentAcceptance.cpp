#include "run/ArgumentAcceptance.h"

#include <cmath>
#include <sstream>
#include <type_traits>

#include "io/NumberText.h"
#include "policy/ModelEvaluation.h"
#include "run/SlotProbabilityFault.h"
#include "system/MemoryBudget.h"

namespace vialpolicy {

namespace {

// Visiting this many sessions for their slot probabilities takes a few
// milliseconds.
constexpr std::int32_t sessionsVisitedWhateverTheMemory = 1 << 20;

// A fault of argument K, called by its description's meaning.
ArgumentFault fault(int position, const std::string& value, const std::string& accepted) {
    return ArgumentFault{position, std::string(positionalParameter(position).meaning), value, accepted, {}, 0};
}

template <typename Number>
std::string text(Number value) {
    if constexpr (std::is_floating_point_v<Number>) {
        if (!std::isfinite(value)) {
            return "a number double precision cannot hold";
        }
    }
    std::ostringstream out;
    out.precision(17);
    out << value;
    return out.str();
}

const ParameterDescription& named(std::string_view name) { return *findParameterByName(name); }

// An argument's least value in words: "0", "1".
std::string leastText(const ParameterDescription& entry) {
    return std::to_string(static_cast<long long>(entry.minimum));
}

// Whether an option holds a value other than its default; the list, any
// numbers at all (told by their count, not written out).
bool offDefault(const ParameterDescription& entry, const ModelParameters& params) {
    if (entry.kind == ParameterKind::list || entry.kind == ParameterKind::wholeList) {
        return entry.number(params) != 0.0;
    }
    std::string value;
    return entry.write(params, &value);
}

// Argument K's own range: its least value (and a finite number, for a real
// one), and up to the argument that bounds it, if one does.
std::optional<ArgumentFault> rangeFault(int position, const ModelParameters& params) {
    const ParameterDescription& entry = positionalParameter(position);
    const double value = entry.number(params);
    const bool finite = entry.kind != ParameterKind::real || std::isfinite(value);
    for (const ParameterRelation& relation : entry.relations) {
        if (relation.kind == RelationKind::atMost) {
            if (!finite || value < entry.minimum || value > named(relation.other).number(params)) {
                return fault(position, text(value), describeAcceptedBound(entry, relation, params));
            }
            return std::nullopt;
        }
    }
    if (!finite || value < entry.minimum) {
        return fault(position, text(value),
                     std::string(entry.kind == ParameterKind::real ? "a finite number, " : "") + leastText(entry) +
                         " or more");
    }
    return std::nullopt;
}

// The bound between an entry and others when the values break it. The
// bound up to another argument is checked with the argument's range, and
// the demand's, one patient per slot at most, by the slot probabilities,
// which take the spread of the demand into account.
std::optional<ArgumentFault> relationFault(const ParameterDescription& entry, const ParameterRelation& relation,
                                           const ModelParameters& params) {
    const ParameterDescription& other = named(relation.other);
    const std::string accepted = describeAcceptedBound(entry, relation, params);
    ArgumentFault option;
    option.options = {entry.option};
    option.meaning = std::string(entry.meaning);
    option.accepted = accepted;
    switch (relation.kind) {
        case RelationKind::atMost:
        case RelationKind::atMostProduct:
            return std::nullopt;
        case RelationKind::oneOrMoreWith:
            if (other.number(params) >= 1.0 && entry.number(params) < 1.0) {
                return fault(entry.position, text(entry.number(params)), accepted);
            }
            return std::nullopt;
        case RelationKind::onlyWithDefault:
            if (offDefault(entry, params) && offDefault(other, params)) {
                option.value = "is given with " + std::string(other.option) + " " + text(other.number(params));
                return option;
            }
            return std::nullopt;
        case RelationKind::onePer:
            // A list shorter than the count is a pattern repeated over it.
            if (offDefault(entry, params) && entry.number(params) > other.number(params)) {
                option.value = "has " + text(entry.number(params)) + " numbers";
                return option;
            }
            return std::nullopt;
        case RelationKind::atMostOnePer:
            if (offDefault(entry, params) && entry.number(params) > other.number(params)) {
                option.value = "has " + text(entry.number(params)) + " numbers";
                return option;
            }
            return std::nullopt;
        case RelationKind::atLeast:
            if (offDefault(entry, params) && entry.number(params) < other.number(params)) {
                option.value = text(entry.number(params));
                return option;
            }
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::string describeAcceptedBound(const ParameterDescription& entry, const ParameterRelation& relation,
                                  const ModelParameters& params) {
    const ParameterDescription& other = named(relation.other);
    std::string accepted;
    switch (relation.kind) {
        case RelationKind::atMost:
            accepted = leastText(entry) + " to the " + std::string(other.meaning) + ", " + text(other.number(params));
            break;
        case RelationKind::atMostProduct:
            accepted = leastText(entry) + " to " + std::string(relation.other) + " x " + std::string(relation.times) +
                       " = " + text(other.number(params) * named(relation.times).number(params));
            break;
        case RelationKind::oneOrMoreWith:
            accepted = std::string(relation.accepted);
            break;
        case RelationKind::onePer:
            accepted = std::string(relation.accepted) + " (at most " + text(other.number(params)) + ")";
            break;
        case RelationKind::atMostOnePer:
            accepted = std::string(relation.accepted) + ", " + text(other.number(params));
            break;
        case RelationKind::atLeast:
            accepted = "the " + std::string(other.meaning) + ", " + text(other.number(params)) + ", or more";
            break;
        case RelationKind::onlyWithDefault:
            accepted = std::string(other.option) + " " + std::string(other.defaultText) + " or none";
            break;
    }
    return relation.reason.empty() ? accepted : accepted + " (" + std::string(relation.reason) + ")";
}

std::string describeArgumentFault(std::string_view program, const ArgumentFault& fault) {
    std::ostringstream line;
    if (!program.empty()) {
        line << program << ": ";
    }
    if (fault.position != 0) {
        line << "argument " << fault.position << " (" << fault.meaning << ") is read as " << fault.value;
    } else {
        for (std::size_t i = 0; i < fault.options.size(); ++i) {
            line << (i == 0 ? "" : " and ") << fault.options[i];
        }
        if (fault.session != 0) {
            line << (fault.options.size() == 1 ? " takes the " : " take the ") << fault.meaning << " of session " << fault.session << " to " << fault.value;
        } else {
            line << " (" << fault.meaning << ") " << fault.value;
        }
    }
    line << "; accepted: " << fault.accepted;
    return line.str();
}

std::optional<ArgumentFault> findArgumentFault(const ModelParameters& params) {
    const std::int32_t T = params.Nses;
    // Each argument's own range, then the bounds between parameters, in the
    // description's order.
    for (int position = 1; position <= static_cast<int>(positionalParameterCount); ++position) {
        if (std::optional<ArgumentFault> found = rangeFault(position, params)) {
            return found;
        }
    }
    for (const ParameterDescription& entry : parameterDescriptions) {
        for (const ParameterRelation& relation : entry.relations) {
            if (std::optional<ArgumentFault> found = relationFault(entry, relation, params)) {
                return found;
            }
        }
    }

    // The probabilities are checked session by session, in time that grows
    // with the horizon: two billion sessions of a demand ratio take seconds.
    // A horizon that long whose tables cannot fit in the memory the process
    // may use is refused for that before anything is made, by every run, so
    // its sessions are not visited here.
    if (T > sessionsVisitedWhateverTheMemory && !fitsInMemory(bytesBeforeKernels(params, 1))) {
        return std::nullopt;
    }
    return findSlotProbabilityFault(params);
}

}  // namespace vialpolicy
