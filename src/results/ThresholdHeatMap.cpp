#include "results/ThresholdHeatMap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "results/NumberText.h"
#include "results/SvgChart.h"

namespace vialpolicy {

namespace {

constexpr double width = 760.0;
constexpr double left = 84.0;
constexpr double right = 20.0;
constexpr double top = 16.0;
constexpr double plotWidth = width - left - right;

// Stops of a perceptually even scale that stays readable in grey print.
constexpr std::array<std::array<double, 3>, 5> stops{{{68, 1, 84}, {59, 82, 139}, {33, 145, 140}, {94, 201, 98},
                                                      {253, 231, 37}}};

}  // namespace

std::string thresholdColour(std::int32_t k, std::int32_t N) {
    const double x = N <= 0 ? 1.0 : std::clamp(static_cast<double>(k) / static_cast<double>(N), 0.0, 1.0);
    const double position = x * static_cast<double>(stops.size() - 1);
    const auto below = std::min(static_cast<std::size_t>(position), stops.size() - 2);
    const double share = position - static_cast<double>(below);
    char text[8];
    int channel[3];
    for (std::size_t c = 0; c < 3; ++c) {
        channel[c] = static_cast<int>(std::lround(stops[below][c] + (stops[below + 1][c] - stops[below][c]) * share));
    }
    std::snprintf(text, sizeof text, "#%02x%02x%02x", channel[0], channel[1], channel[2]);
    return text;
}

std::string renderThresholdHeatMap(const ModelParameters& params, const ResultTables& results) {
    const std::int32_t T = params.Nses;
    const std::int32_t D = params.IInv;
    const std::int32_t N = params.Timeslot;
    const std::int32_t M = params.hhat;

    // Rows are at most 22 units high and the whole map at most 640.
    const double rowHeight = T < 1 ? 0.0 : std::min(22.0, std::max(640.0 / static_cast<double>(T), 0.5));
    const double plotHeight = T < 1 || D < 1 ? 60.0 : rowHeight * static_cast<double>(T);
    const double legendTop = top + plotHeight + 64.0;
    const double height = legendTop + 86.0;

    std::ostringstream svg;
    svg << "<svg class=\"chart heat-map\" id=\"close-threshold\" viewBox=\"0 0 " << width << ' ' << coordinate(height)
        << "\" role=\"img\" aria-label=\"Last slot at which opening a vial is at least as good as closing, by session and vials left\""
           " xmlns=\"http://www.w3.org/2000/svg\">\n";
    if (T < 1 || D < 1) {
        svg << "<text class=\"empty\" x=\"" << width / 2 << "\" y=\"" << top + 34 << "\" text-anchor=\"middle\">"
            << (T < 1 ? "No session in the horizon" : "No vials in stock") << ": nothing to draw.</text>\n</svg>\n";
        return svg.str();
    }

    const double columnWidth = plotWidth / static_cast<double>(D);
    svg << "<g class=\"cells\" shape-rendering=\"crispEdges\">\n";
    for (std::int32_t session = 1; session <= T; ++session) {
        const std::int32_t t = T - session + 1;  // sessions to go
        const double y = top + rowHeight * static_cast<double>(session - 1);
        std::int32_t from = 1;
        while (from <= D) {
            const std::int32_t k = results.optimalClose.at(t, from);
            std::int32_t to = from;
            while (to < D && results.optimalClose.at(t, to + 1) == k) {
                ++to;
            }
            svg << "<rect class=\"cell\" data-session=\"" << session << "\" data-sessions-to-go=\"" << t
                << "\" data-vials-from=\"" << from << "\" data-vials-to=\"" << to << "\" data-value=\"" << k
                << "\" x=\"" << coordinate(left + columnWidth * static_cast<double>(from - 1)) << "\" y=\""
                << coordinate(y) << "\" width=\"" << coordinate(columnWidth * static_cast<double>(to - from + 1))
                << "\" height=\"" << coordinate(rowHeight) << "\" fill=\"" << thresholdColour(k, N) << "\"><title>Session "
                << session << ", " << from;
            if (to > from) {
                svg << "\xe2\x80\x93" << to;
            }
            svg << (to == 1 && from == 1 ? " vial" : " vials") << " left: opening is at least as good as closing up to slot " << k
                << " of " << N << "</title></rect>\n";
            from = to + 1;
        }
    }
    svg << "</g>\n";

    // Axes: vials left along the bottom, sessions down the side.
    svg << "<g class=\"axis x-axis\">\n";
    for (long long d : wholeTicks(1, D, 10)) {
        const double x = left + columnWidth * (static_cast<double>(d) - 0.5);
        svg << "<line class=\"tick\" x1=\"" << coordinate(x) << "\" x2=\"" << coordinate(x) << "\" y1=\""
            << coordinate(top + plotHeight) << "\" y2=\"" << coordinate(top + plotHeight + 5) << "\"/><text x=\""
            << coordinate(x) << "\" y=\"" << coordinate(top + plotHeight + 19) << "\" text-anchor=\"middle\">"
            << groupedInteger(d) << "</text>\n";
    }
    svg << "<text class=\"axis-title\" x=\"" << coordinate(left + plotWidth / 2) << "\" y=\""
        << coordinate(top + plotHeight + 40) << "\" text-anchor=\"middle\">Vials left unopened</text>\n</g>\n";
    svg << "<g class=\"axis y-axis\">\n";
    for (long long session : wholeTicks(1, T, std::max(2, static_cast<int>(plotHeight / 24.0)))) {
        const double y = top + rowHeight * (static_cast<double>(session) - 0.5);
        svg << "<text x=\"" << left - 8 << "\" y=\"" << coordinate(y + 4) << "\" text-anchor=\"end\">"
            << groupedInteger(session) << "</text>\n";
    }
    svg << "<text class=\"axis-title\" transform=\"translate(20 " << coordinate(top + plotHeight / 2)
        << ") rotate(-90)\" text-anchor=\"middle\">Session (first at the top)</text>\n</g>\n";

    // Legend: one swatch per slot value 0..N, the opening slots bracketed.
    const double swatch = plotWidth / static_cast<double>(N + 1);
    svg << "<g class=\"legend\">\n<text class=\"axis-title\" x=\"" << left << "\" y=\"" << coordinate(legendTop - 10)
        << "\">Last slot at which opening is at least as good as closing</text>\n";
    for (std::int32_t k = 0; k <= N; ++k) {
        svg << "<rect class=\"swatch\" data-value=\"" << k << "\" x=\""
            << coordinate(left + swatch * static_cast<double>(k)) << "\" y=\"" << coordinate(legendTop)
            << "\" width=\"" << coordinate(swatch + 0.3) << "\" height=\"16\" fill=\"" << thresholdColour(k, N)
            << "\"/>\n";
    }
    for (long long k : wholeTicks(0, N, 12)) {
        const double x = left + swatch * (static_cast<double>(k) + 0.5);
        svg << "<text x=\"" << coordinate(x) << "\" y=\"" << coordinate(legendTop + 30)
            << "\" text-anchor=\"middle\">" << k << "</text>\n";
    }
    if (M >= 1) {
        const double x1 = left + swatch;
        const double x2 = left + swatch * static_cast<double>(M + 1);
        const double y = legendTop + 42;
        svg << "<path class=\"opening-slots\" d=\"M" << coordinate(x1) << ' ' << coordinate(y - 4) << " V"
            << coordinate(y) << " H" << coordinate(x2) << " V" << coordinate(y - 4)
            << "\" fill=\"none\" stroke=\"#222\" stroke-width=\"1.5\"/><text class=\"opening-slots\" x=\""
            << coordinate(x1) << "\" y=\"" << coordinate(y + 16) << "\">opening slots 1";
        if (M > 1) {
            svg << "\xe2\x80\x93" << M;
        }
        svg << " (up to " << M << ": no vial is opened after the opening)</text>\n";
    }
    svg << "<text x=\"" << coordinate(width - right) << "\" y=\"" << coordinate(legendTop + 76)
        << "\" text-anchor=\"end\">at " << N << ": opens for every patient</text>\n</g>\n</svg>\n";
    return svg.str();
}

}  // namespace vialpolicy
