// Whether the model can evaluate a run's parameters: each argument within its
// own range, the bounds between parameters, and a probability from 0 to 1 in
// every slot; the first fault found, as a record each front end words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/ModelParameters.h"
#include "run/ParameterDescription.h"

namespace vialpolicy {

// A converted argument that the model cannot evaluate.
struct ArgumentFault {
    int position = 0;      // which argument, 1 to 6; 0 for a fault of the options
    std::string meaning;   // what it means in the clinic: "doses per vial"
    std::string value;     // the value it was read as, as text
    std::string accepted;  // what would be accepted: "1 or more"
    std::vector<std::string_view> options;  // position 0: the options at fault, "--opening-weight"
    std::int64_t session = 0;  // a slot probability out of range: its session, 1 = first in the calendar
    bool openingSlot = false;  // with a session: the opening slots' probability, not the later slots'
};

// Nothing when the run is within the model's requirements; otherwise the
// first argument at fault. A horizon of more than a million sessions whose
// tables cannot fit in memory is not checked for its slot probabilities:
// every run refuses it for memory first.
std::optional<ArgumentFault> findArgumentFault(const ModelParameters& params);

// What a refusal for the bound says is accepted, with the values the bound
// comes to for these parameters: "0 to the slots per session, 16".
std::string describeAcceptedBound(const ParameterDescription& entry, const ParameterRelation& relation,
                                  const ModelParameters& params);

// The fault as a program that takes the seven arguments tells it, in one
// line without a line end: "PROGRAM: argument K (MEANING) is read as VALUE;
// accepted: ACCEPTED"; for the options, "PROGRAM: OPTION (MEANING) VALUE;
// accepted: ACCEPTED", or "PROGRAM: OPTION takes the MEANING of session S to
// VALUE; accepted: ACCEPTED" for a slot probability it takes out of range.
// For an empty program the line has no "PROGRAM: " (a module, a grid's row).
std::string describeArgumentFault(std::string_view program, const ArgumentFault& fault);

}  // namespace vialpolicy
