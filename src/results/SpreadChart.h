// The spread of one simulated quantity per policy, drawn so that a planner
// reads it at a glance: for each policy a row with a bar from the 5th to the
// 95th percentile (nine horizons in ten fall on it), a stroke at the median
// and a diamond at the mean. Every mark carries its statistic and value in
// data attributes.
#pragma once

#include <string>
#include <vector>

#include "results/SimulationSummary.h"

namespace vialpolicy {

struct SpreadRow {
    std::string key;     // data-series, e.g. "optimal"
    std::string label;   // written at the left of the row
    std::string colour;
    QuantitySpread spread;
};

struct SpreadChart {
    std::string id;
    std::string title;   // accessible name
    std::string xTitle;  // the quantity, e.g. "Vaccinations per horizon"
    std::vector<SpreadRow> rows;
};

std::string renderSpreadChart(const SpreadChart& chart);

}  // namespace vialpolicy
