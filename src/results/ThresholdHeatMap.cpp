#include "results/ThresholdHeatMap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>

#include "io/NumberText.h"
#include "policy/VialStock.h"
#include "results/SvgChart.h"
#include "io/StreamText.h"

namespace vialpolicy {

namespace {

// Lengths are in units of the viewBox, not in pixels. The margins leave 760 - 84 - 20 = 656 units
// for the cells, and the wide left one holds the session labels and the turned axis title.
constexpr double width = 760.0;
constexpr double left = 84.0;
constexpr double right = 20.0;
constexpr double top = 16.0;
constexpr double plotWidth = width - left - right;

// Nine even stops of the viridis scale: its lightness rises steadily, so
// that it reads for every kind of colour vision and in grey print.
constexpr std::array<std::array<double, 3>, 9> stops{{{68, 1, 84},
                                                      {71, 45, 123},
                                                      {59, 82, 139},
                                                      {44, 114, 142},
                                                      {33, 145, 140},
                                                      {40, 174, 128},
                                                      {94, 201, 98},
                                                      {173, 220, 48},
                                                      {253, 231, 37}}};

// The whole numbers 1..last to label along an axis of the given length: every
// one while each has at least `spacing` units, past that round steps about
// twice as far apart.
std::vector<long long> axisLabels(long long last, double length, double spacing) {
    // For 656 units at 26 a label, 25 columns need 650 and are all labelled; 26 would need 676 and
    // fall through to the round steps.
    if (length >= spacing * static_cast<double>(last)) {
        std::vector<long long> every;
        for (long long value = 1; value <= last; ++value) {
            every.push_back(value);
        }
        return every;
    }
    // In that case int(656 / 52) = 12 is passed on. The lower bound of 2 keeps a short axis from
    // asking for none.
    return wholeTicks(1, last, std::max(2, static_cast<int>(length / (2.0 * spacing))));
}

}  // namespace

// t is an index of the tables, not a calendar session, so callers convert first. The runs come in
// rising order and cover 1 to D without gaps, and two neighbouring runs differ in slot. A D below
// 1 gives no runs.
std::vector<ThresholdRun> thresholdRuns(const ResultTables& results, std::int32_t t, std::int32_t D) {
    std::vector<ThresholdRun> runs;
    for (std::int32_t d = 1; d <= D; ++d) {
        const std::int32_t k = results.optimalClose.at(t, d);
        if (!runs.empty() && runs.back().slot == k) {
            runs.back().to = d;
        } else {
            runs.push_back({d, d, k});
        }
    }
    return runs;
}

// Only neighbours are joined, so a group is one unbroken stretch of the calendar: if sessions 1, 2
// and 4 have the same row and session 3 another, the groups are 1 to 2, 3, and 4.
std::vector<SessionGroup> alikeSessions(const ResultTables& results, std::int32_t T, std::int32_t D) {
    // Both arguments are table indices. The comparison stops at the first vial count where the
    // slots differ.
    const auto alike = [&results, D](std::int32_t t, std::int32_t u) {
        for (std::int32_t d = 1; d <= D; ++d) {
            if (results.optimalClose.at(t, d) != results.optimalClose.at(u, d)) {
                return false;
            }
        }
        return true;
    };
    std::vector<SessionGroup> groups;
    for (std::int32_t session = 1; session <= T; ++session) {
        // The first session of the group can stand for its latest one, since all of them have
        // equal rows. The emptiness test must come first, because back() needs an element.
        if (!groups.empty() && alike(T - groups.back().first + 1, T - session + 1)) {
            groups.back().last = session;
        } else {
            groups.push_back({session, session});
        }
    }
    return groups;
}

// Goes by rank, not by the slot's size, so that the colours are spread evenly however uneven the
// slots are: for the values 2, 5 and 30 the positions are 0, 0.5 and 1.
double ThresholdScale::position(std::int32_t k) const {
    // A single value would lead to 0 / 0 below, so it gets the middle of the scale.
    if (values.size() < 2) {
        return 0.5;
    }
    // The binary search relies on the values being in ascending order. A slot that is not among
    // them takes the rank of the next larger one, and a slot above them all takes the last rank.
    const auto at = std::lower_bound(values.begin(), values.end(), k);
    const std::size_t rank = at == values.end() ? values.size() - 1 : static_cast<std::size_t>(at - values.begin());
    return static_cast<double>(rank) / static_cast<double>(values.size() - 1);
}

std::array<int, 3> ThresholdScale::channels(std::int32_t k) const {
    const double place = position(k) * static_cast<double>(stops.size() - 1);
    const auto below = std::min(static_cast<std::size_t>(place), stops.size() - 2);
    const double share = place - static_cast<double>(below);
    std::array<int, 3> channel{};
    for (std::size_t c = 0; c < 3; ++c) {
        channel[c] = static_cast<int>(std::lround(stops[below][c] + (stops[below + 1][c] - stops[below][c]) * share));
    }
    return channel;
}

std::string ThresholdScale::colour(std::int32_t k) const {
    const std::array<int, 3> channel = channels(k);
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", channel[0], channel[1], channel[2]);
    return text;
}

// Text on a colour of relative luminance Y stands out by the contrast ratio
// (Y + 0.05) / 0.05 in black and 1.05 / (Y + 0.05) in white (the web's
// accessibility guidelines); the better of the two is at least the square
// root of 21, about 4.58, whatever the colour, above the 4.5 that normal
// text needs.
bool ThresholdScale::darkColour(std::int32_t k) const {
    const std::array<int, 3> channel = channels(k);
    const auto linear = [](int value) {
        const double c = static_cast<double>(value) / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const double luminance = 0.2126 * linear(channel[0]) + 0.7152 * linear(channel[1]) + 0.0722 * linear(channel[2]);
    return 1.05 / (luminance + 0.05) > (luminance + 0.05) / 0.05;
}

ThresholdScale thresholdScale(const ModelParameters& params, const ResultTables& results) {
    std::set<std::int32_t> seen;
    for (std::int32_t t = 1; t <= params.Nses; ++t) {
        for (std::int32_t d = 1; d <= vialStockOf(params).vialsLast; ++d) {
            seen.insert(results.optimalClose.at(t, d));
        }
    }
    return ThresholdScale{{seen.begin(), seen.end()}};
}

std::string renderThresholdHeatMap(const ModelParameters& params, const ResultTables& results,
                                   const ThresholdScale& scale) {
    const std::int32_t T = params.Nses;
    const std::int32_t D = vialStockOf(params).vialsLast;  // every stock an opening can have
    const std::int32_t N = params.Timeslot;
    const std::int32_t M = params.hhat;

    // Rows are at most 22 units high and the whole map at most 640.
    const double rowHeight = T < 1 ? 0.0 : std::min(22.0, 640.0 / static_cast<double>(T));
    const double plotHeight = T < 1 || D < 1 ? 60.0 : rowHeight * static_cast<double>(T);
    // The axis title sits 40 units below the map, the legend's title 34 below that.
    const double legendTop = top + plotHeight + 84.0;

    const std::size_t count = scale.values.size();
    const bool marksOpening = std::find_if(scale.values.begin(), scale.values.end(),
                                           [M](std::int32_t k) { return k <= M; }) != scale.values.end();
    // Without slots after the opening (N = M) the last slot is an opening slot, and said as one.
    const bool marksLast = N > M && std::find(scale.values.begin(), scale.values.end(), N) != scale.values.end();
    const double height = legendTop + 44.0 + (marksOpening ? 22.0 : 0.0) + (marksLast ? 22.0 : 0.0) + 10.0;

    std::ostringstream svg;
    svg << "<svg class=\"chart heat-map\" id=\"close-threshold\" viewBox=\"0 0 " << width << ' '
        << coordinate(T < 1 || D < 1 ? top + 70.0 : height)
        << "\" role=\"img\" aria-label=\"Last slot at which opening a vial is at least as good as closing, by session "
           "and vials in stock\" xmlns=\"http://www.w3.org/2000/svg\">\n";
    if (T < 1 || D < 1) {
        svg << "<text class=\"empty\" x=\"" << width / 2 << "\" y=\"" << top + 34 << "\" text-anchor=\"middle\">"
            << (T < 1 ? "No session in the horizon" : "No vials in stock") << ": nothing to draw.</text>\n</svg>\n";
        return completeText(svg);
    }

    const double columnWidth = plotWidth / static_cast<double>(D);
    // Each cell reaches a little under its right and lower neighbours, which
    // are drawn after it: edges snapped to whole pixels then leave no gap.
    constexpr double overlap = 0.5;
    svg << "<g class=\"cells\" shape-rendering=\"crispEdges\">\n";
    for (const SessionGroup& group : alikeSessions(results, T, D)) {
        const double y = top + rowHeight * static_cast<double>(group.first - 1);
        const double groupHeight = rowHeight * static_cast<double>(group.last - group.first + 1);
        for (const auto& [from, to, k] : thresholdRuns(results, T - group.first + 1, D)) {
            svg << "<rect class=\"cell\" data-session-from=\"" << group.first << "\" data-session-to=\""
                << group.last << "\" data-vials-from=\"" << from << "\" data-vials-to=\"" << to
                << "\" data-value=\"" << k << "\" x=\"" << coordinate(left + columnWidth * static_cast<double>(from - 1))
                << "\" y=\"" << coordinate(y) << "\" width=\""
                << coordinate(columnWidth * static_cast<double>(to - from + 1) + (to < D ? overlap : 0.0))
                << "\" height=\"" << coordinate(groupHeight + (group.last < T ? overlap : 0.0)) << "\" fill=\""
                << scale.colour(k) << "\"><title>" << (group.first == group.last ? "Session " : "Sessions ")
                << rangeText(group.first, group.last) << ", " << rangeText(from, to)
                << (to == 1 ? " vial" : " vials") << " left: opening is at least as good as closing up to slot " << k
                << " of " << N << "</title></rect>\n";
        }
    }
    svg << "</g>\n";

    // Axes: vials left in stock along the bottom, sessions down the side. Every
    // column and row is labelled while the labels have room; past that, round
    // steps that keep the labels apart.
    svg << "<g class=\"axis x-axis\">\n";
    for (long long d : axisLabels(D, plotWidth, 26.0)) {
        const double x = left + columnWidth * (static_cast<double>(d) - 0.5);
        svg << "<line class=\"tick\" x1=\"" << coordinate(x) << "\" x2=\"" << coordinate(x) << "\" y1=\""
            << coordinate(top + plotHeight) << "\" y2=\"" << coordinate(top + plotHeight + 5) << "\"/><text x=\""
            << coordinate(x) << "\" y=\"" << coordinate(top + plotHeight + 19) << "\" text-anchor=\"middle\">"
            << groupedInteger(d) << "</text>\n";
    }
    svg << "<text class=\"axis-title\" x=\"" << coordinate(left + plotWidth / 2) << "\" y=\""
        << coordinate(top + plotHeight + 42)
        << "\" text-anchor=\"middle\">Vials left in stock</text>\n</g>\n";
    svg << "<g class=\"axis y-axis\">\n";
    for (long long session : axisLabels(T, plotHeight, 15.0)) {
        const double y = top + rowHeight * (static_cast<double>(session) - 0.5);
        svg << "<text x=\"" << left - 8 << "\" y=\"" << coordinate(y + 4) << "\" text-anchor=\"end\">"
            << groupedInteger(session) << "</text>\n";
    }
    svg << "<text class=\"axis-title\" transform=\"translate(20 " << coordinate(top + plotHeight / 2)
        << ") rotate(-90)\" text-anchor=\"middle\">Session (first at the top)</text>\n</g>\n";

    // Legend: one swatch for each slot value that occurs, each labelled while
    // the labels have room, then every few; the value of the opening slots
    // and the last slot are marked and said in words.
    const double swatch = std::min(56.0, plotWidth / static_cast<double>(count));
    const std::size_t every = static_cast<std::size_t>(std::ceil(24.0 / swatch));
    svg << "<g class=\"legend\">\n<text class=\"axis-title\" x=\"" << left << "\" y=\"" << coordinate(legendTop - 10)
        << "\">Last slot at which opening a vial is at least as good as closing</text>\n";
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t k = scale.values[i];
        const double x = left + swatch * static_cast<double>(i);
        svg << "<rect class=\"swatch\" data-value=\"" << k << "\" x=\"" << coordinate(x) << "\" y=\""
            << coordinate(legendTop) << "\" width=\"" << coordinate(swatch + (swatch >= 8.0 ? -1.0 : 0.3))
            << "\" height=\"18\" fill=\"" << scale.colour(k) << "\"><title>slot " << k << "</title></rect>\n";
        if (i % every == 0 || i + 1 == count) {
            svg << "<text class=\"swatch-label\" x=\"" << coordinate(x + swatch / 2) << "\" y=\""
                << coordinate(legendTop + 34) << "\" text-anchor=\"middle\">" << k << "</text>\n";
        }
    }
    double line = legendTop + 62.0;
    if (marksOpening) {
        const std::int32_t k = scale.values.front();
        svg << "<path class=\"opening-slots\" d=\"M" << coordinate(left) << ' ' << coordinate(legendTop + 40) << " V"
            << coordinate(legendTop + 44) << " H" << coordinate(left + swatch - 1.0) << " V"
            << coordinate(legendTop + 40) << "\" fill=\"none\" stroke=\"#222\" stroke-width=\"1.5\"/>"
            << "<text class=\"opening-slots\" x=\"" << coordinate(left) << "\" y=\"" << coordinate(line) << "\">" << k;
        if (M == 0) {
            svg << ": no vial is opened at all";
        } else {
            svg << " (the opening slots " << rangeText(1, M) << "): no vial is opened after the opening";
        }
        svg << "</text>\n";
        line += 22.0;
    }
    if (marksLast) {
        svg << "<text class=\"last-slot\" x=\"" << coordinate(left) << "\" y=\"" << coordinate(line) << "\">" << N
            << " (the last slot): opens for every patient while a vial is in stock</text>\n";
    }
    svg << "</g>\n</svg>\n";
    return completeText(svg);
}

}  // namespace vialpolicy
