#include "run/CommandLine.h"

#include <cmath>
#include <sstream>

#include "model/ArrivalProfile.h"
#include "run/ArgumentConversion.h"

namespace vialpolicy {

void writeUsage(std::ostream& out) {
    out << "usage: vialpolicy SESSIONS DEMAND VIALS VIAL_SIZE SLOTS OPENING_SLOTS PREFIX\n"
           "\n"
           "Evaluates, for a clinic giving doses from multi-dose vials, the optimal policy\n"
           "(open a new vial for a late patient, or close for the rest of the session)\n"
           "against the greedy one (always open), and writes five CSV tables.\n"
           "\n"
           "  SESSIONS       number of sessions in the horizon (0 or more)\n"
           "  DEMAND         expected patients over the whole horizon (0 to SESSIONS*SLOTS)\n"
           "  VIALS          vials in stock at the start of the horizon (0 or more)\n"
           "  VIAL_SIZE      doses in one vial (1 or more)\n"
           "  SLOTS          timeslots in each session, one patient at most each\n"
           "  OPENING_SLOTS  timeslots served together at the opening (0 to SLOTS)\n"
           "  PREFIX         put in front of each result file name; end it with / to\n"
           "                 name a folder (the folder must exist), or give \"\" for none\n"
           "\n"
           "Files: OptimalClose.CSV ExpectedVaccinations.CSV GreedyExpectedVaccinations.CSV\n"
           "       ExpectedOpen.CSV GreedyExpectedOpen.CSV\n"
           "Exit status: 0 success, 1 a file could not be written or not enough memory,\n"
           "             2 wrong arguments.\n"
           "\n"
           "example: vialpolicy 10 100 20 10 20 2 out/\n";
}

ModelParameters convertArguments(const ArgumentTexts& texts) {
    ModelParameters params;
    params.Nses = convertInteger(texts.strNses);
    params.TDem = convertReal(texts.strTDem);
    params.IInv = convertInteger(texts.strIInv);
    params.VSize = convertInteger(texts.strVSize);
    params.Timeslot = convertInteger(texts.strTimeslot);
    params.hhat = convertInteger(texts.strhhat);
    params.openingSlotWeight = 1.0;
    params.rateRatio = 1.0;
    params.returnProbability = 0.0;
    return params;
}

namespace {

ArgumentFault fault(int position, const char* meaning, const std::string& value, const std::string& accepted) {
    return ArgumentFault{position, meaning, value, accepted};
}

template <typename Number>
std::string text(Number value) {
    std::ostringstream out;
    out.precision(17);
    out << value;
    return out.str();
}

bool isProbability(double value) { return value >= 0.0 && value <= 1.0; }

}  // namespace

std::string describeArgumentFault(std::string_view program, const ArgumentFault& fault) {
    std::ostringstream line;
    line << program << ": argument " << fault.position << " (" << fault.meaning << ") is read as " << fault.value
         << "; accepted: " << fault.accepted;
    return line.str();
}

std::optional<ArgumentFault> findArgumentFault(const ModelParameters& params) {
    const std::int32_t T = params.Nses;
    const std::int32_t N = params.Timeslot;
    if (T < 0) {
        return fault(1, "sessions", text(T), "0 or more");
    }
    if (!std::isfinite(params.TDem) || params.TDem < 0.0) {
        return fault(2, "total demand", text(params.TDem), "a finite number, 0 or more");
    }
    if (params.IInv < 0) {
        return fault(3, "vials in stock", text(params.IInv), "0 or more");
    }
    if (params.VSize < 1) {
        return fault(4, "doses per vial", text(params.VSize), "1 or more");
    }
    if (N < 0) {
        return fault(5, "slots per session", text(N), "0 or more");
    }
    if (params.hhat < 0 || params.hhat > N) {
        return fault(6, "opening slots", text(params.hhat), "0 to the slots per session, " + text(N));
    }
    if (T >= 1 && N == 0) {
        return fault(5, "slots per session", text(N), "1 or more when there is a session");
    }

    // Each slot holds at most one patient, so the probability that a slot is
    // filled must be a probability in every session. The rates are those of
    // the arrival profile; with the fixed ratio every session has the same.
    double rate = firstSessionRate(params.TDem / static_cast<double>(T), params);
    for (std::int32_t t = T; t >= 1; --t) {
        const SlotProbabilities slot = slotProbabilitiesOf(rate, params);
        if (!isProbability(slot.opening) || !isProbability(slot.later)) {
            const double largest = static_cast<double>(T) * static_cast<double>(N);
            return fault(2, "total demand", text(params.TDem),
                         "0 to sessions x slots = " + text(largest) +
                             " (more demand than the slots can hold: at most one patient per slot)");
        }
        if (params.rateRatio == 1.0) {
            break;  // every session has the same rate
        }
        rate = rate * params.rateRatio;
    }
    return std::nullopt;
}

}  // namespace vialpolicy
