// A line chart of one value per vial count (d = 1..D) for each policy, or
// per whole number of another axis (a slot c = M..N), as
// inline SVG. Every point carries its full-precision value in data
// attributes, so a reader of the page (or a test) can take it back exactly.
// Series are drawn in order, each over the ones before it: a wide line with
// ring markers under a narrow dashed one with dots stays visible where the
// two coincide.
#pragma once

#include <string>
#include <vector>

namespace vialpolicy {

struct ChartSeries {
    std::string key;     // data-series of the points, e.g. "optimal"
    std::string label;   // shown in the legend
    std::string colour;  // stroke and fill
    bool dashed = false;
    double strokeWidth = 2.5;
    bool rings = false;  // hollow ring markers instead of dots
    std::vector<double> values;  // values[i] is the value at x = firstX + i
};

struct LineChart {
    std::string id;      // the svg element's id
    std::string title;   // accessible name of the chart
    std::string xTitle;
    std::string yTitle;
    int decimals = 2;    // of the values shown in the points' tooltips
    std::vector<ChartSeries> series;
    // The horizontal axis: whole numbers from firstX on, written into each
    // point as data-<xAttribute> and named in its tooltip after the number.
    long long firstX = 1;
    std::string xAttribute = "vials";
    std::string xUnitOne = "vial in stock";
    std::string xUnitMany = "vials in stock";
};

std::string renderLineChart(const LineChart& chart);

// The vial counts at which the first two series lie within a line's width of
// each other as drawn (the same value, or values too close to tell apart on
// the chart's vertical axis), ascending.
std::vector<std::size_t> coincidingPoints(const LineChart& chart);

}  // namespace vialpolicy
