// The parameters of one run: the six numbers of the command line, the
// prefix of the result files, and the three constants the model fixes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vialpolicy {

struct ModelParameters {
    std::int32_t Nses = 0;      // T: sessions in the horizon
    double TDem = 0.0;          // L: expected patients over the whole horizon
    std::int32_t IInv = 0;      // D: vials in stock at the start of the horizon
    std::int32_t VSize = 0;     // V: doses in one vial
    std::int32_t Timeslot = 0;  // N: slots in each session, at most one patient each
    std::int32_t hhat = 0;      // M: opening slots (1..M), served together at the opening
    std::string dirpath;        // put in front of every result file name

    // How many times as likely an opening slot is to hold a patient as a later slot.
    double openingSlotWeight = 1.0;
    // Expected arrivals of a session over those of the session before it.
    double rateRatio = 1.0;
    // Probability that a patient turned away comes back at the next opening.
    double returnProbability = 0.0;
    // How many following sessions an opened vial may still serve: the doses
    // left in the vial in use at the end of a session are kept for the next
    // sessions, up to this many, before what is left is lost. 0: every
    // session's leftover doses are lost at its end.
    std::int32_t keepOpen = 0;

    // Vials that arrive just before each session opens, first session of the
    // horizon first (IInv is the stock before the first delivery); empty for
    // none. A list shorter than the horizon repeats over it (Deliveries.h).
    std::vector<std::int32_t> deliveries;
    // The most unopened vials the cold chain holds: a delivery that would
    // take the stock above it brings only what fits. None: IInv and every
    // delivery of the horizon, so that nothing is ever refused.
    std::optional<std::int32_t> storageLimit;

    // The share of the total demand of each session, first session of the
    // horizon first; empty for the even spread. Session i of the calendar
    // expects (L * A[i]) / S patients, S the sum of the shares.
    std::vector<double> sessionDemand;
    // The price of one dose, when the outputs are to show costs; the model
    // does not read it.
    std::optional<double> pricePerDose;
};

}  // namespace vialpolicy
