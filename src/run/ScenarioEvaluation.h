// One scenario of a sweep evaluated through the calculator's own set-up and
// single-threaded evaluation, in a ModelEvaluation of its own, so that
// scenarios can run side by side on several threads.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/ModelParameters.h"
#include "policy/DemandRobustness.h"
#include "policy/StartSummary.h"
#include "results/VialsToOrder.h"
#include "system/MemoryBudget.h"

namespace vialpolicy {

// What became of one scenario: its summary, or why it has none.
struct ScenarioOutcome {
    std::string fault;  // empty when evaluated; else the reason, in the grid's terms, in one line
    bool memoryShortage = false;  // the fault is a shortage of memory, not a value the model refuses
    double demand = 0.0;  // the scenario's L, expected patients over the horizon
    StartSummary summary;
    LastSlotSummary bestLastSlot;  // the best last opening slot c = M..N, when the rules are asked for
    std::optional<double> pricePerDose;  // the scenario's price of one dose, when it has one
    // The advice at other true demands, when they are asked for.
    std::optional<DemandRobustness> demands;
    VialsToOrder vialsToOrder;  // with a target share: the stocks that reach it
};

// The bytes that the tables of one evaluation of these parameters take
// (saturating at 2^64 - 1), for parameters that findArgumentFault accepts.
// Only the arrival profile is made to find it; 2^64 - 1 too when even that
// (or the count of the kernel sets) cannot be had. withRules: with the
// workspace of the last opening slots beside them; with shares, the tables
// of the true demands too.
std::uint64_t scenarioMemoryBytes(const ModelParameters& params, bool withRules,
                                  const std::vector<double>* shares = nullptr);
// The same with room, the bytes the scenario may have, in place of the
// room the process has now: whether the tables before the kernels fit it
// decides whether the kernel sets are counted.
std::uint64_t scenarioMemoryBytes(const ModelParameters& params, bool withRules, const std::vector<double>* shares,
                                  std::uint64_t room);

// Why a scenario whose tables take bytes alone does not fit: the
// calculator's line for it, as the fault of a grid's row.
std::string scenarioMemoryShortage(std::uint64_t bytes);
// The same against a given limit: the room a sweep measured once.
std::string scenarioMemoryShortage(std::uint64_t bytes, const MemoryLimit& limit);

// Evaluates parameters that findArgumentFault accepts: both policies, and
// with withRules the best last opening slot from the same kernels (its
// search takes a few evaluations' work, so only when asked for). A run that the
// calculator would stop for memory or for the range of double precision,
// and an allocation that fails on the way, are this scenario's fault; the
// memory it had is given back either way. stopRequested, when given, is
// asked before every session: once it says yes the scenario ends with the
// fault scenarioStopped and no figures. progress, when given, is told the
// part under way and its share done (0 to 1): the policies at the start of
// every session, the rules after every pass of them.
inline constexpr const char* scenarioStopped = "stopped";
// With shares (each within the model for this scenario's demand:
// findDemandRangeFault), the advice is evaluated at those true demands too,
// the optimal policy's and, with the rules, the best last opening slot's.
enum class ScenarioPart { policies, rules };
// targetShare, when not empty (a text readTargetShare accepts): the stocks
// whose expected vaccinations reach that share of the demand, as the page
// finds them.
ScenarioOutcome evaluateScenario(const ModelParameters& params, bool withRules,
                                 const std::function<bool()>& stopRequested = {},
                                 const std::function<void(ScenarioPart, double)>& progress = {},
                                 const std::vector<double>* shares = nullptr,
                                 std::string_view targetShare = {});

}  // namespace vialpolicy
