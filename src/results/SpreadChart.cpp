/*
 * Builds a chart as SVG text, with a bar, a median stroke and a mean diamond for each row. A first
 * pass over the rows finds the range of the marks, roundTicks turns that into an axis, and xOf
 * then places the grid lines and, in a second pass, the marks. The height depends on the number of
 * rows and is settled first, since the opening tag carries it. SVG paints later elements over
 * earlier ones, so the grid is written before the rows.
 */
#include "results/SpreadChart.h"

#include <algorithm>
#include <sstream>

#include "io/NumberText.h"
#include "results/SvgChart.h"
#include "io/StreamText.h"

namespace vialpolicy {

namespace {

// Layout in SVG user units. The left margin holds the row labels, the bottom one the tick labels
// and the axis title.
constexpr double width = 760.0;
constexpr double left = 170.0;
constexpr double right = 24.0;
constexpr double top = 16.0;
constexpr double rowHeight = 52.0;
constexpr double bottom = 58.0;

// Writes attributes into a tag the caller has opened and must still close, hence the leading
// space. The value comes from the statistic itself, not from the rounded coordinates.
void writeMark(std::ostringstream& svg, const SpreadRow& row, const char* statistic, double value) {
    svg << " data-series=\"" << row.key << "\" data-statistic=\"" << statistic << "\" data-value=\""
        << roundTripText(value) << "\"";
}

}  // namespace

std::string renderSpreadChart(const SpreadChart& chart) {
    // An empty chart keeps the height of one row: 16 + 52 + 58 = 126, against 230 for three rows.
    const double height = top + rowHeight * static_cast<double>(std::max<std::size_t>(chart.rows.size(), 1)) + bottom;
    std::ostringstream svg;
    svg << "<svg class=\"chart spread-chart\" id=\"" << chart.id << "\" viewBox=\"0 0 " << width << ' '
        << coordinate(height) << "\" role=\"img\" aria-label=\"" << escapeMarkup(chart.title)
        << "\" xmlns=\"http://www.w3.org/2000/svg\">\n";

    // The axis spans the marks alone, so that the policies' bars stand apart
    // even when every horizon vaccinates about the same number.
    double lowest = 0.0;
    double highest = 0.0;
    for (std::size_t i = 0; i < chart.rows.size(); ++i) {
        const QuantitySpread& s = chart.rows[i].spread;
        // In a skewed spread the mean can lie outside the percentiles: 99 horizons of 0 and one of
        // 1000 give a 95th percentile of 0 but a mean of 10. Without it here the diamond could
        // fall off the axis.
        const double low = std::min(static_cast<double>(s.percentile5), s.mean);
        const double high = std::max(static_cast<double>(s.percentile95), s.mean);
        // The first row replaces the initial zeros, which would otherwise pull the axis down to 0.
        lowest = i == 0 ? low : std::min(lowest, low);
        highest = i == 0 ? high : std::max(highest, high);
    }
    // At most six steps. Equal bounds, as with no rows, are widened by 1 (0 and 0 give ticks from
    // 0 to 1 by 0.2), so xOf doesn't divide by zero.
    const AxisTicks x = roundTicks(lowest, highest, 6);
    const double plotWidth = width - left - right;
    const double plotBottom = height - bottom;
    auto xOf = [&](double value) { return left + plotWidth * (value - x.low) / (x.high - x.low); };

    svg << "<g class=\"axis x-axis\">\n";
    const int decimals = x.values.size() > 1 && x.values[1] - x.values[0] < 1.0 ? 2 : 0;
    for (double tick : x.values) {
        svg << "<line class=\"grid\" x1=\"" << coordinate(xOf(tick)) << "\" x2=\"" << coordinate(xOf(tick))
            << "\" y1=\"" << top << "\" y2=\"" << coordinate(plotBottom) << "\"/>"
            << "<text x=\"" << coordinate(xOf(tick)) << "\" y=\"" << coordinate(plotBottom + 22)
            << "\" text-anchor=\"middle\">" << groupedFixed(tick, decimals) << "</text>\n";
    }
    svg << "<text class=\"axis-title\" x=\"" << coordinate(left + plotWidth / 2) << "\" y=\""
        << coordinate(height - 10) << "\" text-anchor=\"middle\">" << escapeMarkup(chart.xTitle) << "</text>\n</g>\n";

    for (std::size_t i = 0; i < chart.rows.size(); ++i) {
        const SpreadRow& row = chart.rows[i];
        const QuantitySpread& s = row.spread;
        // Rows are stacked from the top, the first centred at 16 + 26 = 42 and the second at 94.
        const double middle = top + rowHeight * (static_cast<double>(i) + 0.5);
        const double p5 = xOf(static_cast<double>(s.percentile5));
        const double p95 = xOf(static_cast<double>(s.percentile95));
        const double p50 = xOf(static_cast<double>(s.percentile50));
        const double mean = xOf(s.mean);
        svg << "<g class=\"spread\" data-series=\"" << row.key << "\">\n";
        svg << "<text x=\"" << left - 10 << "\" y=\"" << coordinate(middle + 5) << "\" text-anchor=\"end\">"
            << escapeMarkup(row.label) << "</text>\n";
        // A bar of at least a few units, so that a spread of one value still shows.
        const double barWidth = std::max(p95 - p5, 3.0);
        svg << "<rect class=\"range\"";
        // The value is the distance between the percentiles in the quantity's own units, so the
        // minimum bar width doesn't alter it.
        writeMark(svg, row, "p5-p95", static_cast<double>(s.percentile95 - s.percentile5));
        svg << " data-low=\"" << s.percentile5 << "\" data-high=\"" << s.percentile95 << "\" x=\""
            << coordinate((p5 + p95) / 2 - barWidth / 2) << "\" y=\"" << coordinate(middle - 11)
            << "\" width=\"" << coordinate(barWidth) << "\" height=\"22\" rx=\"3\" fill=\"" << row.colour
            << "\" fill-opacity=\"0.3\" stroke=\"" << row.colour << "\"><title>" << escapeMarkup(row.label)
            << ", 5th to 95th percentile: " << groupedInteger(s.percentile5) << " to "
            << groupedInteger(s.percentile95) << "</title></rect>\n";
        // Reaches 15 units either way where the bar reaches 11, so the stroke shows above and
        // below it.
        svg << "<line class=\"median\"";
        writeMark(svg, row, "p50", static_cast<double>(s.percentile50));
        svg << " x1=\"" << coordinate(p50) << "\" x2=\"" << coordinate(p50) << "\" y1=\"" << coordinate(middle - 15)
            << "\" y2=\"" << coordinate(middle + 15) << "\" stroke=\"" << row.colour
            << "\" stroke-width=\"4\"><title>" << escapeMarkup(row.label) << ", median: "
            << groupedInteger(s.percentile50) << "</title></line>\n";
        svg << "<path class=\"mean\"";
        writeMark(svg, row, "mean", s.mean);
        // Starts at the top corner, 7 units above the row's middle, and goes round by relative
        // steps, which centres the diamond on the mean.
        svg << " d=\"M" << coordinate(mean) << ' ' << coordinate(middle - 7) << " l7 7 l-7 7 l-7 -7 z\" fill=\"#fff\""
            << " stroke=\"#1d1d1f\" stroke-width=\"1.5\"><title>" << escapeMarkup(row.label)
            << ", mean: " << groupedFixed(s.mean, 2) << "</title></path>\n</g>\n";
    }
    svg << "</svg>\n";
    return completeText(svg);
}

}  // namespace vialpolicy
