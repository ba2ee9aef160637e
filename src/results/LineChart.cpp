/*
 * Builds an inline SVG chart as text from the series of a LineChart, and finds the points at which
 * the first two series are drawn too close to tell apart. Both results take their vertical scale
 * from the same axis helper and plot margins, so what is reported as coinciding agrees with what
 * is drawn. Rendering goes from the back forward: grid and axes, then the series in order, each a
 * line with its markers, and the legend last. Nothing is kept between calls.
 */
#include "results/LineChart.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "io/NumberText.h"
#include "results/SvgChart.h"
#include "io/StreamText.h"

namespace vialpolicy {

namespace {

// Sizes are in viewBox units and leave a plot 656 wide (760 - 84 - 20) and 280 high (380 - 36 -
// 64). Tick labels and axis titles are placed in the left and bottom margins and the legend in the
// top one, so a smaller margin has to leave room for them.
constexpr double width = 760.0;
constexpr double height = 380.0;
constexpr double left = 84.0;
constexpr double right = 20.0;
constexpr double top = 36.0;
constexpr double bottom = 64.0;

// Two points closer than this, in SVG units, overlap under the lines drawn.
constexpr double coincideWithin = 2.0;

// The longest series sets the horizontal scale, so a shorter one stops early instead of being
// stretched; 0 means there is no point to draw.
std::size_t pointCount(const LineChart& chart) {
    std::size_t count = 0;
    for (const ChartSeries& series : chart.series) {
        count = std::max(count, series.values.size());
    }
    return count;
}

// The vertical axis starts at zero, so that the gap between the lines
// reads as a share of the whole.
AxisTicks verticalAxis(const LineChart& chart) {
    // Starting from 0 also covers a chart without values. Both callers divide by high - low, so
    // the axis returned must have some height even when highest stays 0.
    double highest = 0.0;
    for (const ChartSeries& series : chart.series) {
        for (double value : series.values) {
            highest = std::max(highest, value);
        }
    }
    return roundTicks(0.0, highest, 5);
}

}  // namespace

std::vector<std::size_t> coincidingPoints(const LineChart& chart) {
    std::vector<std::size_t> coinciding;
    if (chart.series.size() < 2) {
        return coinciding;
    }
    const AxisTicks y = verticalAxis(chart);
    // SVG units per unit of value, the same scale as yOf in renderLineChart; the two must change
    // together. With an axis from 0 to 100 it is 280 / 100 = 2.8, so values less than about 0.71
    // apart count as coinciding.
    const double unitsPerValue = (height - top - bottom) / (y.high - y.low);
    const std::vector<double>& a = chart.series[0].values;
    const std::vector<double>& b = chart.series[1].values;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (std::fabs(a[i] - b[i]) * unitsPerValue < coincideWithin) {
            // This is the position counted from 1, which equals the x value while chart.firstX is
            // 1.
            coinciding.push_back(i + 1);
        }
    }
    return coinciding;
}

std::string renderLineChart(const LineChart& chart) {
    const std::size_t count = pointCount(chart);

    std::ostringstream svg;
    svg << "<svg class=\"chart line-chart\" id=\"" << chart.id << "\" viewBox=\"0 0 " << width << ' ' << height
        << "\" role=\"img\" aria-label=\"" << escapeMarkup(chart.title) << "\" xmlns=\"http://www.w3.org/2000/svg\">\n";
    // A complete svg element is returned before the scales below are set up, as they need at least
    // one point.
    if (count == 0) {
        svg << "<text class=\"empty\" x=\"" << width / 2 << "\" y=\"" << height / 2
            << "\" text-anchor=\"middle\">No vials in stock: nothing to draw.</text>\n</svg>\n";
        return completeText(svg);
    }

    const AxisTicks y = verticalAxis(chart);
    const double plotWidth = width - left - right;
    const double plotHeight = height - top - bottom;
    const double last = static_cast<double>(count);
    // Takes positions counted from 1. A lone point goes to the middle of the plot, since the
    // division would be 0 / 0; with five points, position 3 lies at 84 + 656 * 2 / 4 = 412.
    auto xOf = [&](std::size_t d) {
        return count == 1 ? left + plotWidth / 2 : left + plotWidth * (static_cast<double>(d) - 1.0) / (last - 1.0);
    };
    const long long shift = chart.firstX - 1;  // position i = 1..count stands for x = i + shift
    // In SVG y grows downwards, hence 1.0 minus the share: y.low lands at 316, the foot of the
    // plot, and y.high at 36.
    auto yOf = [&](double value) { return top + plotHeight * (1.0 - (value - y.low) / (y.high - y.low)); };

    // Grid and vertical axis.
    svg << "<g class=\"axis y-axis\">\n";
    // With a step below 1, whole-number labels would repeat: 0.2 and 0.4 would both read 0. A lone
    // tick has no step to measure.
    const int yDecimals = y.values.size() > 1 && y.values[1] - y.values[0] < 1.0 ? 2 : 0;
    for (double tick : y.values) {
        svg << "<line class=\"grid\" x1=\"" << left << "\" x2=\"" << width - right << "\" y1=\""
            << coordinate(yOf(tick)) << "\" y2=\"" << coordinate(yOf(tick)) << "\"/>"
            << "<text x=\"" << left - 8 << "\" y=\"" << coordinate(yOf(tick) + 5) << "\" text-anchor=\"end\">"
            << groupedFixed(tick, yDecimals) << "</text>\n";
    }
    svg << "<text class=\"axis-title\" transform=\"translate(18 " << coordinate(top + plotHeight / 2)
        << ") rotate(-90)\" text-anchor=\"middle\">" << escapeMarkup(chart.yTitle) << "</text>\n</g>\n";

    // Horizontal axis: the vials in stock at the start of the horizon.
    svg << "<g class=\"axis x-axis\">\n<line class=\"baseline\" x1=\"" << left << "\" x2=\"" << width - right
        << "\" y1=\"" << coordinate(top + plotHeight) << "\" y2=\"" << coordinate(top + plotHeight) << "\"/>\n";
    for (long long tick : wholeTicks(chart.firstX, static_cast<long long>(count) + shift, 10)) {
        // Ticks are x values and xOf wants positions: with firstX = 5 and three points, shift is 4
        // and tick 5 becomes position 1. The cast relies on no tick lying below firstX.
        const double x = xOf(static_cast<std::size_t>(tick - shift));
        svg << "<line class=\"tick\" x1=\"" << coordinate(x) << "\" x2=\"" << coordinate(x) << "\" y1=\""
            << coordinate(top + plotHeight) << "\" y2=\"" << coordinate(top + plotHeight + 5) << "\"/>"
            << "<text x=\"" << coordinate(x) << "\" y=\"" << coordinate(top + plotHeight + 23)
            << "\" text-anchor=\"middle\">" << groupedInteger(tick) << "</text>\n";
    }
    svg << "<text class=\"axis-title\" x=\"" << coordinate(left + plotWidth / 2) << "\" y=\"" << height - 12
        << "\" text-anchor=\"middle\">" << escapeMarkup(chart.xTitle) << "</text>\n</g>\n";

    // Markers shrink as the points crowd, so that the lines stay readable.
    const double radius = count <= 40 ? 3.5 : count <= 120 ? 2.0 : 1.0;
    for (const ChartSeries& series : chart.series) {
        svg << "<g class=\"series\" data-series=\"" << series.key << "\">\n<polyline fill=\"none\" stroke=\""
            << series.colour << "\" stroke-width=\"" << series.strokeWidth << "\""
            << (series.rings ? " stroke-opacity=\"0.5\"" : "") << (series.dashed ? " stroke-dasharray=\"7 4\"" : "")
            << " stroke-linejoin=\"round\" points=\"";
        for (std::size_t i = 0; i < series.values.size(); ++i) {
            svg << (i == 0 ? "" : " ") << coordinate(xOf(i + 1)) << ',' << coordinate(yOf(series.values[i]));
        }
        svg << "\"/>\n";
        // The markers come in a second pass so that they are painted over the line; the white fill
        // of a ring then hides the line inside it.
        for (std::size_t i = 0; i < series.values.size(); ++i) {
            const long long at = static_cast<long long>(i) + chart.firstX;
            svg << "<circle class=\"point\" data-series=\"" << series.key << "\" data-" << chart.xAttribute
                << "=\"" << at << "\" data-value=\"" << roundTripText(series.values[i]) << "\" cx=\"" << coordinate(xOf(i + 1))
                << "\" cy=\"" << coordinate(yOf(series.values[i])) << "\" r=\""
                << (series.rings ? radius + 2.0 : radius) << "\""
                << (series.rings ? " fill=\"#fff\" stroke-width=\"2\" stroke=\"" : " fill=\"") << series.colour
                << "\"><title>" << escapeMarkup(series.label) << ", " << at << ' '
                << escapeMarkup(at == 1 ? chart.xUnitOne : chart.xUnitMany) << ": " << groupedFixed(series.values[i], chart.decimals)
                << "</title></circle>\n";
        }
        svg << "</g>\n";
    }

    // Legend, above the plot on the right: each series' line with its marker.
    double x = width - right - 160.0 * static_cast<double>(chart.series.size());
    svg << "<g class=\"legend\">\n";
    for (const ChartSeries& series : chart.series) {
        svg << "<line x1=\"" << x << "\" x2=\"" << x + 36 << "\" y1=\"15\" y2=\"15\" stroke=\"" << series.colour
            << "\" stroke-width=\"" << series.strokeWidth << "\"" << (series.rings ? " stroke-opacity=\"0.5\"" : "")
            << (series.dashed ? " stroke-dasharray=\"7 4\"" : "") << "/>"
            << "<circle cx=\"" << x + 18 << "\" cy=\"15\" r=\"" << (series.rings ? 5.5 : 3.5) << "\""
            << (series.rings ? " fill=\"#fff\" stroke-width=\"2\" stroke=\"" : " fill=\"") << series.colour << "\"/>"
            << "<text x=\"" << x + 42 << "\" y=\"20\">" << escapeMarkup(series.label) << "</text>\n";
        // The same 160 units per entry set the starting x, which keeps the legend against the
        // right margin: two series start at 420 and 580.
        x += 160.0;
    }
    svg << "</g>\n</svg>\n";
    return completeText(svg);
}

}  // namespace vialpolicy
