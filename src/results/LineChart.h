// A line chart of one value per vial count (d = 1..D) for each policy, as
// inline SVG. Every point carries its full-precision value in data
// attributes, so a reader of the page (or a test) can take it back exactly.
#pragma once

#include <string>
#include <vector>

namespace vialpolicy {

struct ChartSeries {
    std::string key;     // data-series of the points, e.g. "optimal"
    std::string label;   // shown in the legend
    std::string colour;  // stroke and fill
    bool dashed = false;
    std::vector<double> values;  // values[i] is the value at d = i + 1
};

struct LineChart {
    std::string id;      // the svg element's id
    std::string title;   // accessible name of the chart
    std::string xTitle;
    std::string yTitle;
    int decimals = 2;    // of the values shown in the points' tooltips
    std::vector<ChartSeries> series;
};

std::string renderLineChart(const LineChart& chart);

}  // namespace vialpolicy
