// One scenario of a sweep evaluated through the calculator's own set-up and
// single-threaded evaluation, in a ModelEvaluation of its own, so that
// scenarios can run side by side on several threads.
#pragma once

#include <cstdint>
#include <string>

#include "model/ModelParameters.h"
#include "policy/StartSummary.h"

namespace vialpolicy {

// What became of one scenario: its summary, or why it has none.
struct ScenarioOutcome {
    std::string fault;  // empty when evaluated; else the reason, in the grid's terms, in one line
    StartSummary summary;
    LastSlotSummary bestLastSlot;  // the best last opening slot c = M..N
};

// The bytes that the tables of one evaluation of these parameters take
// (saturating at 2^64 - 1), for parameters that findArgumentFault accepts.
// Only the arrival profile is made to find it.
std::uint64_t scenarioMemoryBytes(const ModelParameters& params);

// Why a scenario whose tables take bytes alone does not fit: the
// calculator's line for it, as the fault of a grid's row.
std::string scenarioMemoryShortage(std::uint64_t bytes);

// Evaluates parameters that findArgumentFault accepts: both policies, and
// every last opening slot from the same kernels. A run that the
// calculator would stop for memory or for the range of double precision,
// and an allocation that fails on the way, are this scenario's fault; the
// memory it had is given back either way.
ScenarioOutcome evaluateScenario(const ModelParameters& params);

}  // namespace vialpolicy
