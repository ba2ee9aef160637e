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
#include "policy/DeliveryAnswers.h"
#include "policy/DemandRobustness.h"
#include "policy/ResultTables.h"
#include "policy/RuleComparison.h"
#include "policy/StartSummary.h"
#include "results/SimulationSummary.h"
#include "results/ThresholdCard.h"

namespace vialpolicy {

inline constexpr const char* reportFileName = "Report.html";

// What the simulated horizons of one policy came to.
struct PolicySpread {
    std::string key;    // "optimal", "greedy" or "last-slot"
    std::string label;  // as the page names the policy
    QuantitySpread vaccinations;
    QuantitySpread dosesWasted;
    // With deliveries, for each session ([1..T], first first): the horizons
    // that open it with no vial, and the sums of the vials at its opening.
    std::vector<std::uint64_t> stockOuts;
    std::vector<OpeningStockSums> openingStock;
};

// The same clinic with opened vials not kept (K = 0), evaluated beside a run
// that keeps them, for the page to set the two side by side: both policies
// with the full stock, and the best last opening slot (none when the session
// has no slot to choose).
struct WithoutKeeping {
    StartSummary summary;
    std::optional<LastSlotSummary> bestLastSlot;
};

// The rules compared, and the horizons simulated (every policy over the same
// horizons 1..horizons of the same seed). With opened vials kept
// (params.keepOpen >= 1), withoutKeeping holds the same clinic without.
// When the wall card prints condensed, printedCard holds the card printed,
// chosen among the candidates and evaluated (ThresholdCard.h).
struct ReportAnalysis {
    RuleComparison rules;
    std::optional<PrintedCard> printedCard;
    std::uint64_t seed = 0;
    std::int64_t horizons = 0;
    std::vector<PolicySpread> spreads;
    std::optional<WithoutKeeping> withoutKeeping;
    std::optional<DemandRobustness> demands;  // the advice at other true demands
    std::optional<DeliveryAnswers> deliveries;  // with deliveries: the planner's questions about supply
    // The share of the expected patients the vials to order are for, as
    // typed ("0.95"); empty: the page says none.
    std::string targetShare;
};

// Without an analysis the page holds the parameters, the summary, the
// planners' figures of the two policies and the charts of the policy tables
// alone. With a price per dose (params.pricePerDose) the planners' figures
// include the costs. With opened vials kept and the same clinic without
// (analysis->withoutKeeping), a section sets the two side by side. optionsSet: the model options not at their default, each
// as the command line gives it ("--return-probability 0.4"), listed with
// the parameters; none, and the page has no such line.
std::string renderReport(const ModelParameters& params, const std::vector<std::string>& optionsSet,
                         const ResultTables& results, const ReportAnalysis* analysis = nullptr);

}  // namespace vialpolicy
