// The report of one run as a single HTML page that stands alone: the
// parameters in words, what the full stock comes to under each policy, and
// three charts drawn as inline SVG, with no script and nothing loaded from
// elsewhere. Every number comes from the policy tables that the result files
// are written from. Given the rules a clinic can follow and a simulation of
// the clinic, the page also sets the rules against the policies and shows the
// spread of outcomes from one horizon to the next.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/ModelParameters.h"
#include "policy/ResultTables.h"
#include "policy/RuleComparison.h"
#include "results/SimulationSummary.h"

namespace vialpolicy {

inline constexpr const char* reportFileName = "Report.html";

// What the simulated horizons of one policy came to.
struct PolicySpread {
    std::string key;    // "optimal", "greedy" or "last-slot"
    std::string label;  // as the page names the policy
    QuantitySpread vaccinations;
    QuantitySpread dosesWasted;
};

// The rules compared, and the horizons simulated (every policy over the same
// horizons 1..horizons of the same seed).
struct ReportAnalysis {
    RuleComparison rules;
    std::uint64_t seed = 0;
    std::int64_t horizons = 0;
    std::vector<PolicySpread> spreads;
};

// Without an analysis the page holds the parameters, the summary, the
// planners' figures of the two policies and the charts of the policy tables
// alone. With a price per dose (params.pricePerDose) the planners' figures
// include the costs. optionsSet: the model options not at their default, each
// as the command line gives it ("--return-probability 0.4"), listed with
// the parameters; none, and the page has no such line.
std::string renderReport(const ModelParameters& params, const std::vector<std::string>& optionsSet,
                         const ResultTables& results, const ReportAnalysis* analysis = nullptr);

}  // namespace vialpolicy
