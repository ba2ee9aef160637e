/*
 * Turns the demand-robustness figures into an HTML section: a lead sentence, a table with a row
 * per true demand and a column per piece of advice, a last row of worst shares, and an SVG line
 * chart. The section builder makes the list of advice lines once and gives the same list to table
 * and chart, so both show the same advice in the same order. A line's values match the demands by
 * position, and the drawing code indexes the two in step. The demands must come in ascending
 * share, because the first and last entries serve as the range.
 */
#include "results/DemandSection.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "io/NumberText.h"
#include "io/StreamText.h"
#include "results/SvgChart.h"

namespace vialpolicy {

namespace {

// One line of the table and the chart: an advice's figure at each demand.
struct AdviceLine {
    // A fixed identifier, also compared in renderDemandSection to leave the share out of the
    // optimal's own column.
    std::string key;    // data-advice
    std::string label;  // in the table's heading and the legend
    std::string colour;
    // Drawn dashed and thinner, 2.0 against 2.5, which sets the reference line apart from the
    // advice.
    bool dashed = false;
    // Index i belongs to demands[i]; a shorter vector would be read past its end by the table and
    // the chart.
    std::vector<double> values;  // one per demand
    // The figure in the table's last row; when empty it is shown as 1.0, so "100.0%".
    std::optional<double> worstShare;
};

// Fixes the display order: optimal, planned, best slot, card, always open, robust. The best slot
// and the card drop out when the demands do not carry them, so there are four to six lines, and
// the legend's two rows of three rely on that upper bound.
std::vector<AdviceLine> adviceLines(const DemandRobustness& r,
                                    std::optional<std::int32_t> bestLastSlot) {
    std::vector<AdviceLine> lines;
    // The reference is measured against itself, hence its constant worst share of 1.0.
    AdviceLine optimal{"optimal-for-demand", "Optimal for the true demand", "#1b6ca8", true, {}, 1.0};
    AdviceLine planned{"planned-optimal", "Optimal policy as planned", "#5b3f99", false, {}, r.worstShares.estimateOptimal};
    AdviceLine open{"always-open", "Always open", "#d95f02", false, {}, r.worstShares.alwaysOpen};
    AdviceLine robust{"robust", "Robust rule: up to slot " + std::to_string(r.robustLastSlot), "#8a6d00", false, {},
                      r.worstShares.robust};
    AdviceLine best{"best-last-slot", "", "#2a9d5c", false, {}, r.worstShares.bestLastSlot};
    // The slot supplies just the label; whether the line is shown depends on the demands. The
    // caller must pass a slot when the demands hold its figures, or the heading is blank.
    if (bestLastSlot) {
        best.label = "Up to slot " + std::to_string(*bestLastSlot) + " (best c as planned)";
    }
    AdviceLine card{"printed-card", "Wall card as printed", "#7f7f7f", false, {}, r.worstShares.card};
    // The first demand decides for the whole line, on the premise that an optional figure is
    // present at every demand or at none.
    const bool hasBest = !r.demands.empty() && r.demands.front().bestLastSlot.has_value();
    const bool hasCard = !r.demands.empty() && r.demands.front().card.has_value();
    for (const AdviceAtDemand& at : r.demands) {
        optimal.values.push_back(at.optimal);
        planned.values.push_back(at.estimateOptimal);
        open.values.push_back(at.alwaysOpen);
        robust.values.push_back(at.robust);
        // The 0.0 keeps the positions in step with the demands. When the first demand lacks the
        // figure the line is not added below, so these fillers are not shown.
        best.values.push_back(at.bestLastSlot.value_or(0.0));
        card.values.push_back(at.card.value_or(0.0));
    }
    lines.push_back(optimal);
    lines.push_back(planned);
    if (hasBest) {
        lines.push_back(best);
    }
    if (hasCard) {
        lines.push_back(card);
    }
    lines.push_back(open);
    lines.push_back(robust);
    return lines;
}

// One fixed decimal, so 0.9876 reads "98.8%"; sharePercent below varies its decimals instead.
std::string percentOf(double share) { return groupedFixed(share * 100.0, 1) + "%"; }

// "70%" for a share of the estimate, as many decimals as it needs.
std::string sharePercent(double share) {
    const double percent = share * 100.0;
    // Takes the first text that parses back to the same percentage: 0.7 stops at "70%", while
    // 1.125 fails with no decimals and stops at "112.5%".
    for (int decimals = 0; decimals <= 4; ++decimals) {
        const std::string text = groupedFixed(percent, decimals);
        // The tolerance absorbs the binary rounding of share * 100. It is relative above 1 percent
        // and absolute below, so small shares are not held to a vanishing margin.
        if (std::fabs(std::strtod(text.c_str(), nullptr) - percent) < 1e-9 * std::max(1.0, percent)) {
            return text + "%";
        }
    }
    // Reached by values that four decimals cannot express: a third reads "33.3333%".
    return groupedFixed(percent, 4) + "%";
}

// Sizes in viewBox units. The margins leave a plot of 760 - 84 - 20 = 656 by 400 - 64 - 64 = 272,
// and the top margin has to hold both legend rows.
constexpr double width = 760.0;
constexpr double height = 400.0;
constexpr double left = 84.0;
constexpr double right = 20.0;
constexpr double top = 64.0;
constexpr double bottom = 64.0;

// Expected vaccinations against the true demand: each point at its share of
// the estimate, one line per advice, every point with its exact value.
std::string renderDemandChart(const DemandRobustness& r, const std::vector<AdviceLine>& lines) {
    std::ostringstream svg;
    const std::size_t count = r.demands.size();
    // Needs a list that is sorted and not empty; renderDemandSection returns before this point
    // when it is empty.
    double lowest = r.demands.front().share;
    double highest = r.demands.back().share;
    // One vertical scale from zero serves all the lines, so their heights can be compared
    // directly.
    double most = 0.0;
    for (const AdviceLine& line : lines) {
        for (const double v : line.values) {
            most = std::max(most, v);
        }
    }
    // The mappings below use the low and high of these ticks, not the data's own extremes, so that
    // ticks and points share one scale.
    const AxisTicks y = roundTicks(0.0, most, 5);
    const AxisTicks x = roundTicks(lowest * 100.0, highest * 100.0, 7);
    const double plotWidth = width - left - right;
    const double plotHeight = height - top - bottom;
    // An axis without extent, as a single demand may give, puts the point in the middle instead of
    // dividing by zero. On an axis from 50 to 150 a share of 1.0 lands at 84 + 656 * 50 / 100 =
    // 412.
    const auto xOf = [&](double share) {
        return x.high == x.low ? left + plotWidth / 2 : left + plotWidth * (share * 100.0 - x.low) / (x.high - x.low);
    };
    // SVG's y grows downwards, so the fraction is turned round: y.high lands at 64 and y.low on
    // the baseline at 336.
    const auto yOf = [&](double value) { return top + plotHeight * (1.0 - (value - y.low) / (y.high - y.low)); };
    svg << "<svg class=\"chart line-chart\" id=\"vaccinations-by-true-demand\" viewBox=\"0 0 " << width << ' ' << height
        << "\" role=\"img\" aria-label=\"Expected vaccinations against the true demand\" "
           "xmlns=\"http://www.w3.org/2000/svg\">\n<g class=\"axis y-axis\">\n";
    // Ticks less than 1 apart would repeat whole numbers, so they get two decimals.
    const int yDecimals = y.values.size() > 1 && y.values[1] - y.values[0] < 1.0 ? 2 : 0;
    for (const double tick : y.values) {
        svg << "<line class=\"grid\" x1=\"" << left << "\" x2=\"" << width - right << "\" y1=\""
            << coordinate(yOf(tick)) << "\" y2=\"" << coordinate(yOf(tick)) << "\"/><text x=\"" << left - 8
            << "\" y=\"" << coordinate(yOf(tick) + 5) << "\" text-anchor=\"end\">" << groupedFixed(tick, yDecimals)
            << "</text>\n";
    }
    svg << "<text class=\"axis-title\" transform=\"translate(18 " << coordinate(top + plotHeight / 2)
        << ") rotate(-90)\" text-anchor=\"middle\">Expected vaccinations</text>\n</g>\n<g class=\"axis x-axis\">\n"
           "<line class=\"baseline\" x1=\""
        << left << "\" x2=\"" << width - right << "\" y1=\"" << coordinate(top + plotHeight) << "\" y2=\""
        << coordinate(top + plotHeight) << "\"/>\n";
    for (const double tick : x.values) {
        // Ticks are in percent but xOf takes a share.
        const double at = xOf(tick / 100.0);
        svg << "<line class=\"tick\" x1=\"" << coordinate(at) << "\" x2=\"" << coordinate(at) << "\" y1=\""
            << coordinate(top + plotHeight) << "\" y2=\"" << coordinate(top + plotHeight + 5) << "\"/><text x=\""
            << coordinate(at) << "\" y=\"" << coordinate(top + plotHeight + 23) << "\" text-anchor=\"middle\">"
            << groupedFixed(tick, 0) << "%</text>\n";
    }
    svg << "<text class=\"axis-title\" x=\"" << coordinate(left + plotWidth / 2) << "\" y=\"" << height - 12
        << "\" text-anchor=\"middle\">True demand, percent of the demand planned for</text>\n</g>\n";
    const double radius = count <= 40 ? 3.5 : 2.0;
    // Lines are drawn in list order, so a later one covers an earlier one where they meet.
    for (const AdviceLine& line : lines) {
        svg << "<g class=\"series\" data-series=\"" << line.key << "\">\n<polyline fill=\"none\" stroke=\""
            << line.colour << "\" stroke-width=\"" << (line.dashed ? 2.0 : 2.5) << "\""
            << (line.dashed ? " stroke-dasharray=\"7 4\"" : "") << " stroke-linejoin=\"round\" points=\"";
        for (std::size_t i = 0; i < count; ++i) {
            svg << (i == 0 ? "" : " ") << coordinate(xOf(r.demands[i].share)) << ','
                << coordinate(yOf(line.values[i]));
        }
        svg << "\"/>\n";
        // A second pass, so the points lie on top of their own line. The attributes keep the exact
        // value; the tooltip rounds it to two decimals.
        for (std::size_t i = 0; i < count; ++i) {
            svg << "<circle class=\"point\" data-series=\"" << line.key << "\" data-share=\""
                << roundTripText(r.demands[i].share) << "\" data-value=\"" << roundTripText(line.values[i])
                << "\" cx=\"" << coordinate(xOf(r.demands[i].share)) << "\" cy=\"" << coordinate(yOf(line.values[i]))
                << "\" r=\"" << radius << "\" fill=\"" << line.colour << "\"><title>" << escapeMarkup(line.label)
                << ", " << sharePercent(r.demands[i].share) << " of the planned demand: "
                << groupedFixed(line.values[i], 2) << "</title></circle>\n";
        }
        svg << "</g>\n";
    }
    // The legend in two rows of three above the plot.
    svg << "<g class=\"legend\">\n";
    // The sixth entry, i = 5, goes to column 2 and row 1: x = 84 + 460 = 544, y = 15 + 22 = 37,
    // still above the plot's top at 64.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double lx = left + 230.0 * static_cast<double>(i % 3);
        const double ly = 15.0 + 22.0 * static_cast<double>(i / 3);
        svg << "<line x1=\"" << lx << "\" x2=\"" << lx + 30 << "\" y1=\"" << ly << "\" y2=\"" << ly << "\" stroke=\""
            << lines[i].colour << "\" stroke-width=\"2.5\"" << (lines[i].dashed ? " stroke-dasharray=\"7 4\"" : "")
            << "/><circle cx=\"" << lx + 15 << "\" cy=\"" << ly << "\" r=\"3.5\" fill=\"" << lines[i].colour
            << "\"/><text x=\"" << lx + 36 << "\" y=\"" << ly + 5 << "\">" << escapeMarkup(lines[i].label)
            << "</text>\n";
    }
    svg << "</g>\n</svg>\n";
    return completeText(svg);
}

}  // namespace

// The loops run in order of preference and hand on `chosen`. Shares 0.8, 1, 1.1 and 1.5 give 1.5,
// so "50% more"; 0.7, 0.9 and 1 give 0.7, so "30% fewer".
std::optional<std::string> demandSentence(const DemandRobustness& robustness) {
    // 20% more when it was evaluated, as a planner most often asks.
    const AdviceAtDemand* chosen = nullptr;
    for (const AdviceAtDemand& at : robustness.demands) {
        // An exact match on the double. A share that differs in its last bit is not taken here and
        // competes in the next loop like other shares above 1.
        if (at.share == 1.2) {
            chosen = &at;
        }
    }
    for (const AdviceAtDemand& at : robustness.demands) {
        // The test on chosen->share keeps a larger share, say 1.5, from replacing a 1.2 already
        // found.
        if (at.share > 1.0 && (chosen == nullptr || (chosen->share != 1.2 && at.share > chosen->share))) {
            chosen = &at;
        }
    }
    if (chosen == nullptr) {
        for (const AdviceAtDemand& at : robustness.demands) {
            if (at.share < 1.0 && (chosen == nullptr || at.share < chosen->share)) {
                chosen = &at;
            }
        }
    }
    if (chosen == nullptr) {
        return std::nullopt;
    }
    // 1.2 - 1.0 is not exactly 0.2 in binary; sharePercent's tolerance still makes it "20%".
    const double off = std::fabs(chosen->share - 1.0);
    return "If " + sharePercent(off) + (chosen->share > 1.0 ? " more" : " fewer") +
           " patients come than expected, this advice vaccinates " + groupedFixed(chosen->estimateOptimal, 1) +
           " of the " + groupedFixed(chosen->optimal, 1) + " possible.";
}

std::string renderDemandSection(const ModelParameters& params, const DemandRobustness& r,
                                std::optional<std::int32_t> bestLastSlot) {
    // The chart and the closing paragraph read demands.front() and back(), which an empty list
    // does not have.
    if (r.demands.empty()) {
        return {};
    }
    const std::vector<AdviceLine> lines = adviceLines(r, bestLastSlot);
    std::ostringstream page;
    page << "<section class=\"single\" id=\"demand-robustness\" data-robust-slot=\"" << r.robustLastSlot
         << "\" data-robust-worst-share=\"" << roundTripText(r.worstShares.robust)
         << "\">\n<h2>If demand is not what was planned</h2>\n";
    page << "<p>The advice above is made for the expected patients entered (" << groupedFixed(params.TDem, 2)
         << "). Each column follows one piece of that advice, unchanged, when the true demand is another: "
            "expected vaccinations over the whole horizon with the full stock, exact, beside the optimal policy "
            "made for the true demand (the most any policy can vaccinate there).";
    if (const std::optional<std::string> sentence = demandSentence(r)) {
        page << " <b id=\"demand-sentence\">" << escapeMarkup(*sentence) << "</b>";
    }
    page << "</p>\n";
    page << "<div class=\"table-frame\" tabindex=\"0\" role=\"region\" aria-label=\"Advice at other demands, "
            "scrolls sideways\">\n<table class=\"summary\" id=\"demand-table\">\n<thead><tr>"
            "<th scope=\"col\">True demand</th><th scope=\"col\">Expected patients</th>";
    for (const AdviceLine& line : lines) {
        page << "<th scope=\"col\" data-advice=\"" << line.key << "\">" << escapeMarkup(line.label) << "</th>";
    }
    page << "</tr></thead>\n<tbody>\n";
    for (std::size_t i = 0; i < r.demands.size(); ++i) {
        const AdviceAtDemand& at = r.demands[i];
        page << "<tr data-share=\"" << roundTripText(at.share) << "\"><th scope=\"row\">" << sharePercent(at.share)
             << "</th><td data-value=\"" << roundTripText(at.demand) << "\">" << groupedFixed(at.demand, 2) << "</td>";
        for (const AdviceLine& line : lines) {
            const double v = line.values[i];
            page << "<td data-advice=\"" << line.key << "\" data-value=\"" << roundTripText(v) << "\">"
                 << groupedFixed(v, 2);
            // This column is the divisor of the others, so its own share would tell nothing.
            if (line.key != "optimal-for-demand") {
                page << " <small>(" << percentOf(shareOfOptimal(v, at.optimal)) << ")</small>";
            }
            page << "</td>";
        }
        page << "</tr>\n";
    }
    // The heading spans the demand and patients columns, which puts each worst share under its
    // advice.
    page << "<tr class=\"worst\"><th scope=\"row\" colspan=\"2\">Worst share of the optimal</th>";
    for (const AdviceLine& line : lines) {
        page << "<td data-advice=\"" << line.key << "\" data-worst-share=\"" << roundTripText(line.worstShare.value_or(1.0))
             << "\">" << percentOf(line.worstShare.value_or(1.0)) << "</td>";
    }
    page << "</tr>\n</tbody>\n</table>\n</div>\n";
    page << "<p id=\"robust-rule\">The robust rule, <b>open up to slot " << r.robustLastSlot
         << "</b>, is the last opening slot whose worst share of the optimal expectation over these demands ("
         << sharePercent(r.demands.front().share) << " to " << sharePercent(r.demands.back().share)
         << " of the planned demand) is the highest: " << percentOf(r.worstShares.robust)
         << " (on a tie the smaller slot).</p>\n";
    // The report's print rules hide screen-only elements, so on paper the table stands alone.
    page << "<figure tabindex=\"0\" class=\"screen-only\">\n<figcaption>Expected vaccinations against the true demand, "
            "one line per advice</figcaption>\n"
         << renderDemandChart(r, lines) << "</figure>\n</section>\n";
    return completeText(page);
}

}  // namespace vialpolicy
