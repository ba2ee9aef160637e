// What the simulated horizons are written as: the table of every horizon
// (Simulation.CSV) and the summary shown on standard output.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "policy/ClinicSimulation.h"

namespace vialpolicy {

inline constexpr const char* simulationFileName = "Simulation.CSV";

// The spread of one quantity over the horizons. Percentiles are nearest
// rank: the P-th percentile is the value at place ceil(P/100 * count) when
// the values are sorted ascending (place 1 the smallest).
struct QuantitySpread {
    std::int64_t count = 0;       // horizons that have the quantity
    double mean = 0.0;            // values summed in horizon order, then divided by count
    double standardError = 0.0;   // sqrt(sample variance / count); NaN for fewer than 2 values
    std::int64_t percentile5 = 0;
    std::int64_t percentile50 = 0;
    std::int64_t percentile95 = 0;
};

// The spread of the given values, in horizon order. Count 0 when empty.
QuantitySpread spreadOf(const std::vector<std::int64_t>& values);

// What the summary says in figures: the spread of each quantity, the stock-out
// session's over the horizons whose stock ran out, and the planners' figures.
struct SimulationFigures {
    std::int64_t horizons = 0;
    QuantitySpread vaccinations;
    QuantitySpread vialsOpened;
    QuantitySpread dosesWasted;
    QuantitySpread turnedAway;
    QuantitySpread stockOutSession;  // count: the horizons whose stock ran out
    // Doses opened over doses given summed over the horizons (the ratio of
    // the means); none without a horizon, and none when no vial was opened.
    std::optional<double> wastageFactor;
    bool anyOpened = false;
    // The demand less the mean vaccinations, with the demand and a horizon.
    std::optional<double> unvaccinated;
};

// The columns of the horizons, in horizon order, as Simulation.CSV holds
// them (a stock-out session of 0 for a horizon whose stock lasted), each
// of the same length.
struct HorizonColumns {
    std::vector<std::int64_t> vaccinations;
    std::vector<std::int64_t> vialsOpened;
    std::vector<std::int64_t> dosesWasted;
    std::vector<std::int64_t> turnedAway;
    std::vector<std::int64_t> stockOutSession;
};

// The figures of the summary from the horizons' columns; vialSize for the
// doses opened, the demand (the expected patients over the horizon) for
// the patients not vaccinated.
SimulationFigures simulationFigures(const HorizonColumns& columns, std::int32_t vialSize,
                                    std::optional<double> demand);

// The header and one row per horizon: horizon (1, 2, ...), vaccinations,
// vials_opened, doses_wasted, turned_away, stock_out_session (empty when the
// stock lasted the whole horizon).
std::string simulationTable(const std::vector<HorizonOutcome>& outcomes, std::int32_t vialSize);

// The summary: what was played, then mean, standard error and the 5th, 50th
// and 95th percentiles of each quantity, and in how many horizons the stock
// ran out and when. With the demand (the expected patients over the
// horizon) also the wastage factor, doses opened over doses given, and the
// patients not vaccinated, demand less the mean vaccinations. Ends with a
// line end.
std::string simulationSummary(const std::vector<HorizonOutcome>& outcomes, std::int32_t vialSize,
                              const std::string& policyName, std::uint64_t seed,
                              std::optional<double> demand = std::nullopt);

// For a clinic with deliveries: each session (first first) and the share of
// the horizons that open it with no unopened vial, from playHorizons's
// counts ([1..T]), as a block that follows the summary. Ends with a line end.
std::string stockOutShares(const std::vector<std::uint64_t>& stockOuts, std::size_t horizons);

}  // namespace vialpolicy
