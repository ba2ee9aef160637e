// vialpolicy-simulate: the calculator's seven arguments and the options
// --horizons H, --seed S, --policy P and --threads N. It evaluates the model
// as the calculator does, plays H horizons of the clinic under the policy,
// writes PREFIX followed by Simulation.CSV and prints the summary.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "model/ModelParameters.h"
#include "policy/ClinicSimulation.h"
#include "run/OptionParsing.h"
#include "system/MemoryBudget.h"

namespace vialpolicy {

inline constexpr const char* simulateProgramName = "vialpolicy-simulate";
inline constexpr std::int64_t defaultHorizons = 10000;
inline constexpr std::int64_t mostHorizons = 100000000;
inline constexpr std::uint64_t defaultSeed = 1;

// The policy as given: the rule's number is checked against the model only
// once the arguments are known.
struct PolicyChoice {
    SimulatedPolicy::Kind kind = SimulatedPolicy::Kind::optimal;
    ClinicRule::Kind ruleKind = ClinicRule::Kind::lastOpeningSlot;
    std::int64_t lastSlot = 0;  // C of last-slot=C
    double fraction = 0.0;      // F of min-use=F
    std::string name = "optimal";
};

struct SimulateOptions {
    std::vector<std::string> positional;  // the seven arguments, in order
    std::int64_t horizons = defaultHorizons;
    std::uint64_t seed = defaultSeed;
    PolicyChoice policy;
    int threads = 0;  // 0: the processors this process may use
    bool quiet = false;  // --quiet: the table only, no summary printed
    ParsedCommandLine model;  // the model options among those given, applied after the arguments
    CommandLineFault fault = CommandLineFault::none;  // what parseSimulateOptions refused, when it did
};

// True when the options are understood; otherwise false, with *err what is
// wrong, in one line without a line end. The words that are not options
// are the positional arguments.
bool parseSimulateOptions(int argc, const char* const* argv, SimulateOptions& options, std::string* err);

// "optimal", "greedy", "last-slot=C" (C a whole number) or "min-use=F" (F a
// number from 0 to 1); false for anything else.
bool parsePolicy(std::string_view text, PolicyChoice& policy);

// A rule's last opening slot outside the slots a session may close after:
// the slot given and the range it may take.
struct PolicySlotFault {
    std::int64_t lastSlot = 0;
    std::int32_t lowest = 0;   // the opening slots
    std::int32_t highest = 0;  // the slots per session
};

// The policy a choice names for a clinic of these parameters, or the fault
// of its last opening slot.
std::optional<PolicySlotFault> choosePolicy(const PolicyChoice& choice, const ModelParameters& params,
                                            SimulatedPolicy& policy);

// The fault in one line as the given option names the policy ("--policy"
// on the command line, "policy" in Python): "OPTION last-slot=C takes a slot
// from the opening slots, 2, to the slots per session, 12".
std::string describePolicySlotFault(std::string_view option, const PolicySlotFault& fault);

// The bytes each simulated horizon holds at once (its outcome, its sorted
// copies and its row of text), and the shortage when that many horizons
// do not fit in the memory the process may use.
inline constexpr std::uint64_t bytesPerHorizon = 128;
std::optional<MemoryShortage> findHorizonsShortage(std::int64_t horizons);

// The shortage in one line, as the given program tells it (none for an
// empty one), with how many horizons would fit.
std::string describeHorizonsShortage(const MemoryShortage& shortage, std::int64_t horizons, const char* program);

void writeSimulateUsage(std::ostream& out);

int runSimulate(int argc, const char* const* argv, std::ostream& out, std::ostream& errors);

}  // namespace vialpolicy
