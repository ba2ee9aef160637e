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

#include "policy/ClinicSimulation.h"
#include "run/OptionParsing.h"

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
};

// True when the options are understood; otherwise false, with *err what is
// wrong, in one line without a line end. The words that are not options
// are the positional arguments.
bool parseSimulateOptions(int argc, const char* const* argv, SimulateOptions& options, std::string* err);

// "optimal", "greedy", "last-slot=C" (C a whole number) or "min-use=F" (F a
// number from 0 to 1); false for anything else.
bool parsePolicy(std::string_view text, PolicyChoice& policy);

void writeSimulateUsage(std::ostream& out);

int runSimulate(int argc, const char* const* argv, std::ostream& out, std::ostream& errors);

}  // namespace vialpolicy
