/*
 * Assembles the report as one HTML page with its styles inline. The entry function at the end
 * summarises the result tables once and passes that summary to the write functions, which append
 * to one shared stream, so the order of calls is the order on the page. The sections on rules,
 * demand, deliveries, spread and kept vials depend on an optional analysis and its parts. Table
 * cells carry the exact value in a data attribute beside the rounded text, and fixed keys such as
 * "optimal" and "greedy" link tables, charts and simulated spreads.
 */
#include "results/HtmlReport.h"

#include <cmath>
#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/NumberText.h"
#include "policy/StartSummary.h"
#include "policy/VialStock.h"
#include "results/DeliverySection.h"
#include "results/DemandSection.h"
#include "results/LineChart.h"
#include "results/PlannerFigures.h"
#include "results/SpreadChart.h"
#include "results/SvgChart.h"
#include "results/ThresholdCard.h"
#include "results/ThresholdHeatMap.h"
#include "results/VialsToOrder.h"
#include "io/StreamText.h"

namespace vialpolicy {

namespace {

// The charts by starting stock and the spread charts share both colours, and the rule charts use
// the optimal one, so a reader can carry a colour from one chart to the next.
constexpr const char* optimalColour = "#1b6ca8";
constexpr const char* greedyColour = "#d95f02";

// Copied into the page's head as it stands, CSS comments included. Its class names and ids must
// match the markup written below and in the other sections: screen-only vanishes on paper, pair
// gives two columns from 1000 px on, and print-card on the body leaves just #threshold-card to
// print. A class renamed on one side alone loses its layout without an error.
constexpr const char* style = R"(
:root { color: #1d1d1f; background: #fff; }
body { font: 15px/1.5 system-ui, -apple-system, "Segoe UI", Roboto, "Helvetica Neue", Arial, sans-serif;
       max-width: 1180px; margin: 2em auto; padding: 0 1.5em; }
.pair { display: grid; grid-template-columns: minmax(0, 1fr); gap: 0 3em; }
@media (min-width: 1000px) { .pair { grid-template-columns: minmax(0, 1fr) minmax(0, 1fr); } }
.single { max-width: 860px; }
h1 { font-size: 1.6em; margin-bottom: 0.2em; }
h2 { font-size: 1.2em; margin-top: 1.8em; border-bottom: 1px solid #ccc; padding-bottom: 0.2em; }
.lead { color: #555; margin-top: 0; }
dl.parameters { display: grid; grid-template-columns: max-content 1fr; gap: 0.2em 1.2em; }
dl.parameters dt { font-weight: 600; }
dl.parameters dd { margin: 0; }
table.summary { border-collapse: collapse; width: 100%; font-variant-numeric: tabular-nums; }
table.summary th, table.summary td { padding: 0.35em 0.6em; border-bottom: 1px solid #e2e2e2; }
table.summary td { text-align: right; }
table.summary th[scope=row] { text-align: left; font-weight: normal; }
table.summary thead th { text-align: right; border-bottom: 2px solid #999; }
table.summary thead th:first-child { text-align: left; }
figure { margin: 1.2em 0; break-inside: avoid; page-break-inside: avoid; }
figcaption { font-weight: 600; margin-bottom: 0.4em; }
svg.chart { width: 100%; height: auto; display: block; font-size: 14px; }
svg.line-chart { font-size: 17px; }
svg.chart text { fill: #333; }
svg.chart .axis-title { font-weight: 600; }
svg.chart .grid { stroke: #e4e4e4; }
svg.chart .baseline, svg.chart .tick { stroke: #888; }
svg.chart .empty { fill: #777; font-size: 15px; }
svg.spread-chart { font-size: 17px; }
table.summary th[scope=rowgroup] { text-align: left; font-weight: 600; padding-top: 0.8em; }
details { margin: 0.6em 0 1em; }
p.note { color: #555; font-size: 0.92em; }
p.coincide { color: #1d1d1f; border-left: 3px solid #888; padding-left: 0.6em; }
.card-frame, .table-frame { overflow-x: auto; }
.hidden-text { position: absolute; width: 1px; height: 1px; overflow: hidden; clip-path: inset(50%);
               white-space: nowrap; }
/* A phone: the charts keep a readable text (at least 11 px) by scrolling
   sideways inside their figure rather than shrinking; the tables' headings
   wrap between words only, and a table still too wide scrolls sideways in
   its frame, so that no word or number is cut in two. */
@media (max-width: 640px) {
  body { padding: 0 0.6em; margin: 1em auto; }
  figure { overflow-x: auto; }
  svg.chart { min-width: 600px; }
  dl.parameters { grid-template-columns: 1fr; }
  dl.parameters dd { margin-bottom: 0.4em; }
  table.summary { font-size: 13px; }
  table.summary th, table.summary td { padding: 0.25em 0.3em; overflow-wrap: normal; word-break: normal; }
  table.summary td { white-space: nowrap; }
}
table.card-grid, table.card-runs { border-collapse: collapse; font-variant-numeric: tabular-nums; font-size: 13px; }
table.card-grid th, table.card-grid td { border: 1px solid #fff; padding: 0.15em 0.3em; text-align: center;
                                          min-width: 1.6em; }
table.card-grid thead th { font-weight: 600; background: #f2f2f2; }
table.card-grid tbody th, table.card-runs tbody th { font-weight: 600; background: #f2f2f2; padding: 0.15em 0.5em;
                                                     text-align: right; white-space: nowrap; }
table.card-runs th, table.card-runs td { border-bottom: 1px solid #ddd; padding: 0.25em 0.5em; text-align: left;
                                         vertical-align: top; }
table.card-runs .card-cell { display: inline-block; margin: 0.1em 0.2em; padding: 0 0.4em; border-radius: 3px;
                             white-space: nowrap; }
p.card-lead, p.card-note, p.card-figures, ul.card-words { max-width: 860px; }
p.card-rule { font-weight: 600; }
td.card-band[data-beyond-bound="yes"]::after { content: "\2020"; }
td.card-range { white-space: nowrap; color: #333; }
p.card-end { color: #555; font-size: 0.92em; }
ul.card-words { padding-left: 1.2em; }
ul.card-words li { margin: 0.15em 0; }
.card-print h3 { font-size: 1.05em; margin: 1.4em 0 0.3em; }
@page { size: A4; margin: 12mm; }
/* Printed: one A4 page with the clinic, the answer and the rules, then the
   wall card on a page of its own; the charts and the simulated spread stay
   on the screen. With the body's class print-card only the card prints. A
   card too large for one page prints condensed into bands, in words and in
   its grid; the screen shows the full card above the condensed one. */
@media print {
  body { margin: 0; max-width: none; font-size: 9pt; line-height: 1.3; }
  .screen-only { display: none; }
  h1 { font-size: 1.4em; margin: 0; }
  h2 { margin: 0.8em 0 0.3em; }
  p { margin: 0.3em 0; }
  .single { max-width: none; }
  dl.parameters { margin: 0.3em 0; }
  .table-frame { overflow: visible; }
  table.summary th, table.summary td { padding: 0.1em 0.4em; }
  table.summary th { white-space: nowrap; }
  p.note { font-size: 0.9em; }
  body.print-card main > :not(#threshold-card) { display: none; }
  body.print-card section.card { break-before: auto; page-break-before: auto; }
  .pair { grid-template-columns: 1fr; gap: 0 1.5em; }
  h2 { break-after: avoid; page-break-after: avoid; }
  * { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
  section.card { break-before: page; page-break-before: always; font-size: 9pt; }
  section.card h2 { margin-top: 0; }
  .card-frame { overflow: visible; }
  table.card-grid, table.card-runs { font-size: 10pt; width: 100%; }
  table.card-grid.dense, table.card-runs { font-size: 7.5pt; }
  table.card-grid th, table.card-grid td { padding: 0.2em 0; min-width: 0; }
  table.card-grid thead, table.card-runs thead { display: table-header-group; }
  table.card-grid tr, table.card-runs tr { break-inside: avoid; page-break-inside: avoid; }
  section.card.condensed .card-frame { display: none; }
  section.card.condensed p.card-lead { display: none; }
  p.card-note, p.card-figures, p.card-loss, p.card-beyond, ul.card-words { max-width: none; font-size: 8pt; }
  ul.card-words { margin: 0.2em 0; padding-left: 1.1em; columns: 2; column-gap: 2em; font-size: 7.5pt; }
  ul.card-words li { margin: 0; break-inside: avoid; page-break-inside: avoid; }
  table.card-grid.card-condensed { font-size: 7.5pt; table-layout: fixed; }
  table.card-grid.card-condensed th, table.card-grid.card-condensed td { padding: 0.1em 0; }
  table.card-condensed thead th.corner, table.card-condensed tbody th { width: 6.5em; }
}
)";

// A table in a frame of its own that scrolls sideways when the table is
// wider than a small screen; the keyboard can reach it and a screen reader
// names it.
void openTableFrame(std::ostringstream& page, const char* name) {
    // The name goes into the attribute as it stands, which suits the fixed texts passed here. The
    // div stays open: the caller writes its closing tag after the table.
    page << "<div class=\"table-frame\" tabindex=\"0\" role=\"region\" aria-label=\"" << name
         << ", scrolls sideways\">\n";
}

// Declared ahead of its definition because the stock texts below already use it.
std::string plural(std::int64_t count, const char* one, const char* many);

// The vials the first session opens with: all VIALS, or with deliveries
// VIALS and the first delivery, as far as the fridge holds them.
std::string startStockText(const ModelParameters& params) {
    // vialStockOf derives the opening stock and the fridge's limit from the parameters. The texts
    // and charts here ask it rather than work these out again, so they agree on what the first
    // session holds.
    const VialStock stock = vialStockOf(params);
    if (!stock.deliversDuringHorizon()) {
        return "all " + plural(params.IInv, "vial", "vials");
    }
    // With IInv 10, startVials 12 and vialsLast 15 this reads "its 12 vials (10 in stock and the
    // delivery before it, up to the fridge's 15)". The pronoun refers to the first session, so the
    // text has to follow a mention of it or be followed by one.
    return "its " + plural(stock.startVials, "vial", "vials") + " (" + std::to_string(params.IInv) +
           " in stock and the delivery before it, up to the fridge's " + std::to_string(stock.vialsLast) + ")";
}

// "N vials at the start", or with deliveries the first session's stock.
std::string atTheStartText(const ModelParameters& params) {
    // The same test as in startStockText. It decides whether the sentence speaks of the start or
    // of the first session, since a delivery makes the two stocks differ.
    if (!vialStockOf(params).deliversDuringHorizon()) {
        return plural(params.IInv, "vial", "vials") + " at the start";
    }
    return startStockText(params) + " at the first session";
}

// The deliveries as the planner gave them, and the fridge's room.
std::string deliveriesText(const ModelParameters& params) {
    std::string text;
    // Joined by commas without spaces: deliveries 3, 0 and 2 read "3 numbers (3,0,2)". A zero
    // stays in the list because the position says which session the number belongs to.
    for (std::size_t i = 0; i < params.deliveries.size(); ++i) {
        if (i > 0) {
            text += ',';
        }
        text += std::to_string(params.deliveries[i]);
    }
    return plural(static_cast<std::int64_t>(params.deliveries.size()), "number", "numbers") + " (" + text +
           "), the vials that arrive just before each session opens, first session first, repeated over the " +
           "horizon; the fridge holds at most " + plural(vialStockOf(params).vialsLast, "unopened vial", "unopened vials");
}

// Exactly one takes the singular; zero takes the plural, as in "0 vials". Callers may pass more
// than a noun, such as "slot are", when the following verb belongs in the phrase.
std::string plural(std::int64_t count, const char* one, const char* many) {
    return groupedInteger(count) + ' ' + (count == 1 ? one : many);
}

// Demand is a real number: whole values without decimals, others with two.
std::string demandText(double value) {
    // Infinity equals its own floor, so it has to be excluded before the cast, which is undefined
    // for values that do not fit. Below 1e15 a whole double converts exactly. 250 reads "250" and
    // 250.5 reads "250.50".
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15) {
        return groupedInteger(static_cast<std::int64_t>(value));
    }
    return groupedFixed(value, 2);
}

// The model options whose value is not their default, as they are given on
// the command line; nothing when none is (the page is then as it always was).
void writeOptionsSet(std::ostringstream& page, const std::vector<std::string>& set) {
    if (set.empty()) {
        return;
    }
    page << "<dt>Options set</dt><dd data-parameter=\"options\">";
    for (std::size_t i = 0; i < set.size(); ++i) {
        // The options arrive as free text, so characters such as < are escaped before they enter
        // the markup.
        page << (i == 0 ? "" : ", ") << "<code>" << escapeMarkup(set[i]) << "</code>";
    }
    page << "; the options not listed are at their defaults</dd>\n";
}

// Writes the definition list of the inputs and then the paragraph that explains the two policies.
// Several entries change their wording with the parameters, and the section is closed at one of
// two places depending on keepOpen.
void writeParameters(std::ostringstream& page, const ModelParameters& params,
                     const std::vector<std::string>& optionsSet) {
    const std::int32_t T = params.Nses;
    const std::int32_t M = params.hhat;
    const std::int32_t N = params.Timeslot;
    page << "<section>\n<h2>The clinic</h2>\n<dl class=\"parameters\">\n";
    page << "<dt>Sessions</dt><dd data-parameter=\"sessions\" data-value=\"" << T << "\">" << plural(T, "session", "sessions")
         << " in the horizon</dd>\n";
    page << "<dt>Expected patients</dt><dd data-parameter=\"demand\" data-value=\"" << roundTripText(params.TDem)
         << "\">" << demandText(params.TDem) << " over the whole horizon";
    // Without a session there is no average, and the division by zero is avoided.
    if (T >= 1) {
        page << ", " << groupedFixed(params.TDem / static_cast<double>(T), 2) << " per session on average";
    }
    page << "</dd>\n";
    // The cast widens the product to 64 bits: 500,000,000 vials of 10 doses are 5,000,000,000
    // doses, more than 32 bits hold.
    page << "<dt>Vials and doses</dt><dd data-parameter=\"vials\" data-value=\"" << params.IInv << "\">"
         << plural(params.IInv, "vial", "vials") << " in stock at the start, " << plural(params.VSize, "dose", "doses")
         << " each (" << plural(static_cast<std::int64_t>(params.IInv) * params.VSize, "dose", "doses")
         << " in all)</dd>\n";
    // Tests the list itself and not deliversDuringHorizon, so the page repeats what the planner
    // entered whatever the horizon makes of it.
    if (!params.deliveries.empty()) {
        page << "<dt>Deliveries</dt><dd data-parameter=\"deliveries\">" << deliveriesText(params) << "</dd>\n";
    }
    page << "<dt>Slots</dt><dd data-parameter=\"slots\" data-value=\"" << N << "\">"
         << plural(N, "timeslot", "timeslots") << " in each session, at most one patient each</dd>\n";
    page << "<dt>Opening slots</dt><dd data-parameter=\"opening_slots\" data-value=\"" << M << "\">";
    if (M == 0) {
        page << "none: every patient is served as they arrive";
    } else {
        // The verb is plural in both forms because it belongs to the patients: one opening slot
        // gives "the patients of the first 1 slot are served together".
        page << "the patients of the first " << plural(M, "slot are", "slots are")
             << " served together when the session opens, from as many vials as they need; later patients as they "
                "arrive, from the doses left in the open vial";
    }
    page << "</dd>\n";
    writeOptionsSet(page, optionsSet);
    page << "</dl>\n";
    page << "<p>A patient who arrives after the opening and finds no opened dose left is either given a new vial "
            "or turned away together with everyone after them in that session. The <b>always open</b> policy (the "
            "model's <i>greedy</i> policy) opens while a vial is left; the <b>optimal</b> policy opens or closes "
            "so as to vaccinate the most patients over the whole horizon. ";
    // Without keeping, the leftover doses are lost and the section ends here. The return prevents
    // the second ending from closing the paragraph and section again.
    if (params.keepOpen == 0) {
        page << "Doses left in an opened vial when a session ends are lost.</p>\n</section>\n";
        return;
    }
    page << "Doses left in the vial in use when a session ends are kept for the next "
         << plural(params.keepOpen, "session", "sessions")
         << " and given before any new vial is opened; what is still left after that, or at the end of the horizon, "
            "is lost.</p>\n</section>\n";
}

// One row of the summary table. Keeping the rows as data lets a single loop write them with the
// same cells and the same rounding. `metric` becomes the data-metric attribute and also tells
// writeSummary which row besides the rate is a quotient.
struct SummaryLine {
    const char* metric;
    const char* label;
    double optimal;
    double greedy;
    bool percent;  // a rate, shown in percent, its difference in percentage points
};

// The words replace the number where a quotient has no value because no vial was opened; a 0 there
// would look like a measured result. As a rate 0.1234 reads "12.3%", as a plain figure "0.12".
std::string shown(double value, bool percent, bool defined) {
    if (!defined) {
        return "no vial opened";
    }
    return percent ? groupedFixed(value * 100.0, 1) + "%" : groupedFixed(value, 2);
}

// data-value holds the number even where the text is in words or a dash. Code that reads the
// attribute therefore has to look at the text too before it treats a quotient as defined.
void writeCell(std::ostringstream& page, const char* metric, const char* policy, double value, const std::string& text) {
    page << "<td data-metric=\"" << metric << "\" data-policy=\"" << policy << "\" data-value=\""
         << roundTripText(value) << "\">" << escapeMarkup(text) << "</td>";
}

// `analysis` serves just the closing paragraph on the vials to order; when it is null, or its
// target share is empty, the table and its note still appear.
void writeSummary(std::ostringstream& page, const ModelParameters& params, const StartSummary& summary,
                  const ResultTables& results, const ReportAnalysis* analysis) {
    const PolicySummary& o = summary.optimal;
    const PolicySummary& g = summary.greedy;
    page << "<section>\n<h2>With the full stock at the start</h2>\n";
    page << "<p>Expectations over the whole horizon, starting the first session with " << startStockText(params)
         << " and nobody waiting.</p>\n";
    openTableFrame(page, "Figures with the full stock");
    page << "<table class=\"summary\" id=\"summary\">\n<thead><tr><th scope=\"col\">Figure</th>"
            "<th scope=\"col\">Optimal</th>"
            "<th scope=\"col\">Always open</th><th scope=\"col\">Difference</th></tr></thead>\n<tbody>\n";
    const std::vector<SummaryLine> lines{
        {"vaccinations", "Expected vaccinations", o.vaccinations, g.vaccinations, false},
        {"vials_opened", "Expected vials opened", o.vialsOpened, g.vialsOpened, false},
        {"doses_opened", "Expected doses opened", o.dosesOpened, g.dosesOpened, false},
        {"doses_wasted", "Expected doses wasted", o.dosesWasted, g.dosesWasted, false},
        {"wastage_rate", "Open-vial wastage rate", o.wastageRate, g.wastageRate, true},
        {"vaccinations_per_vial", "Vaccinations per vial opened", o.vaccinationsPerVial, g.vaccinationsPerVial, false},
    };
    for (const SummaryLine& line : lines) {
        // The two quotients exist only where vials are opened.
        const bool quotient = line.percent || std::string_view(line.metric) == "vaccinations_per_vial";
        const bool optimalDefined = !quotient || o.anyOpened;
        const bool greedyDefined = !quotient || g.anyOpened;
        page << "<tr><th scope=\"row\">" << line.label << "</th>";
        writeCell(page, line.metric, "optimal", line.optimal, shown(line.optimal, line.percent, optimalDefined));
        writeCell(page, line.metric, "greedy", line.greedy, shown(line.greedy, line.percent, greedyDefined));
        // Optimal less always open, so a negative number of doses wasted favours the optimal
        // policy. Rates are fractions and their difference is multiplied by 100: 0.12 against 0.20
        // is a difference of 8.0 points, not 8 percent of the rate.
        const double difference = line.optimal - line.greedy;
        std::string text = "\xe2\x80\x94";  // a dash where one side has no value
        if (optimalDefined && greedyDefined) {
            text = line.percent ? signedGroupedFixed(difference * 100.0, 1) + " points"
                                : signedGroupedFixed(difference, 2);
        }
        writeCell(page, line.metric, "difference", difference, text);
        page << "</tr>\n";
    }
    page << "</tbody>\n</table>\n</div>\n";
    page << "<p class=\"note\">Doses opened are the vials opened times " << plural(params.VSize, "dose", "doses")
         << "; doses wasted are the doses opened less the vaccinations; the wastage rate is the doses wasted over "
            "the doses opened. Difference: optimal less always open.</p>\n";
    if (analysis != nullptr && !analysis->targetShare.empty()) {
        // The page's figure, from the same first row of the files.
        const VialsToOrder vials =
            vialsToOrder(results, params, analysis->targetShare);
        // An unset count becomes an empty attribute, which stays distinct from a count of 0.
        const auto data = [](const std::optional<std::int32_t>& found) {
            return found ? std::to_string(*found) : std::string();
        };
        page << "<p id=\"vials-to-order\" data-target-share=\"" << escapeMarkup(analysis->targetShare)
             << "\" data-optimal=\"" << data(vials.optimal) << "\" data-greedy=\"" << data(vials.greedy) << "\">"
             << escapeMarkup(describeVialsToOrder(vials, analysis->targetShare, params)) << ".</p>\n";
    }
    page << "</section>\n";
}

// What the charts by starting stock set on their horizontal axis.
std::string chartStockWords(const ModelParameters& params) {
    const VialStock stock = vialStockOf(params);
    // Both conditions are needed. Even without deliveries the fridge's limit can make the charts'
    // last stock differ from IInv, and "in stock at the start" would then describe the wrong axis.
    if (!stock.deliversDuringHorizon() && stock.vialsLast == params.IInv) {
        return "the vials in stock at the start";
    }
    return "the vials the first session opens with, its delivery included, up to the fridge's " +
           std::to_string(stock.vialsLast);
}

// The optimal line is wide, with rings, and drawn first; the greedy one is
// dashed, with dots, and drawn over it, so that both show where they coincide.
LineChart startChart(const char* id, const char* title, const char* yTitle, const ModelParameters& params,
                     const Table2<double>& optimal, const Table2<double>& greedy) {
    // Every stock the tables hold, 1..C: with deliveries or a fridge's limit
    // the first session may open with more vials than VIALS (its delivery
    // included), and the point at d is that opening.
    const VialStock stock = vialStockOf(params);
    // The opposite of the test in chartStockWords. The axis title here and the caption there
    // describe the same axis, so a change to one condition needs the same change to the other.
    const bool beyondStart = stock.deliversDuringHorizon() || stock.vialsLast != params.IInv;
    LineChart chart{id, title,
                    beyondStart ? "Vials at the first session's opening, its delivery included"
                                : "Vials in stock at the start of the horizon",
                    yTitle, 2, {}};
    ChartSeries o{"optimal", "Optimal", optimalColour, false, 6.0, true, {}};
    ChartSeries g{"greedy", "Always open", greedyColour, true, 2.5, false, {}};
    // Row Nses of the tables is the first session of the horizon and row 0 lies after the last
    // one, so reading at T gives the expectation over the whole horizon.
    const std::int32_t T = params.Nses;
    // Stock 0 is left out, so values[i] belongs to i + 1 vials: the fifth point is a start with 5.
    // Both series get a value in the same pass, which keeps them equally long for the comparison
    // of their points.
    for (std::int32_t d = 1; d <= stock.vialsLast; ++d) {
        // Without a session the tables' row 0, after the horizon, holds the zeros.
        o.values.push_back(optimal.at(T, d));
        g.values.push_back(greedy.at(T, d));
    }
    // The order of the series is the order of drawing, so the dashed line has to come second to
    // stay visible on top of the wide one.
    chart.series = {o, g};
    return chart;
}

// Says where the two lines of a chart coincide, so that a reader who sees
// one line knows the other lies under it.
void writeCoincidence(std::ostringstream& page, const LineChart& chart) {
    // Takes the chart itself rather than the tables, so the note speaks about the points as drawn.
    // Values that differ by less than a line's width count as coinciding although their numbers
    // are not equal.
    const std::vector<std::size_t> at = coincidingPoints(chart);
    if (at.empty()) {
        return;
    }
    const std::size_t count = chart.series.empty() ? 0 : chart.series[0].values.size();
    page << "<p class=\"note coincide\" data-chart=\"" << chart.id << "\" data-coinciding=\"" << at.size() << "\">";
    // Tested before the case of a single point, so a chart with just one stock reads "at every
    // starting stock". With 20 stocks, 20 matches give that sentence, 1 match names the stock, and
    // 7 give "at 7 of the 20 starting stocks".
    if (at.size() == count) {
        page << "The two lines coincide at every starting stock";
    } else if (at.size() == 1) {
        page << "The two lines coincide at " << at.front() << (at.front() == 1 ? " vial" : " vials")
             << " in stock";
    } else {
        page << "The two lines coincide at " << at.size() << " of the " << count << " starting stocks";
    }
    page << ": the policies' values there lie within a line's width of each other. The always-open line (dashed, "
            "dots) is drawn over the optimal one (wide, rings), so both stay visible.</p>\n";
}


// Stands for the last-slot rule, in its own charts and as the third colour of the spread charts.
constexpr const char* ruleColour = "#2a9d5c";

// A cell that carries its exact value; `attributes` say which figure it is.
void writeFigure(std::ostringstream& page, const std::string& attributes, double value, const std::string& text) {
    // The attributes are pasted directly after "<td", so the text passed in must begin with a
    // space. The cell's text is escaped here, the attributes are not.
    page << "<td" << attributes << " data-value=\"" << roundTripText(value) << "\">" << escapeMarkup(text) << "</td>";
}

// One row of the rules' table: the figures of a policy or rule with the full
// stock. `which` is the row's data-rule and its further attributes.
void writeRuleRow(std::ostringstream& page, const std::string& which, const std::string& label,
                  const PolicySummary& s, bool withRate) {
    // `which` goes on the row and again on its cells, so a cell can be found by rule and metric
    // without looking at its row. It starts with a space, like the attributes of writeFigure. The
    // label is written as it stands.
    page << "<tr" << which << "><th scope=\"row\">" << label << "</th>";
    writeFigure(page, which + " data-metric=\"vaccinations\"", s.vaccinations, shown(s.vaccinations, false, true));
    writeFigure(page, which + " data-metric=\"vials_opened\"", s.vialsOpened, shown(s.vialsOpened, false, true));
    writeFigure(page, which + " data-metric=\"doses_wasted\"", s.dosesWasted, shown(s.dosesWasted, false, true));
    // Has to agree with the headings the caller wrote: the rules table has a column for the rate,
    // while the table of every c has just three figures. A mismatch would shift the row against
    // its headings.
    if (withRate) {
        writeFigure(page, which + " data-metric=\"wastage_rate\"", s.wastageRate,
                    shown(s.wastageRate, true, s.anyOpened));
    }
    page << "</tr>\n";
}

// Comparing doubles exactly works here because 0, 1 and the quarters are exact in binary. Another
// fraction, such as 0.3, falls through to its round-trip text.
std::string fractionText(double f) {
    if (f == 0.0) {
        return "0";
    }
    if (f == 1.0) {
        return "1";
    }
    return f == 0.25 ? "1/4" : f == 0.5 ? "1/2" : f == 0.75 ? "3/4" : roundTripText(f);
}

// Draws one figure of the last-slot rule against c. The flag picks vaccinations or doses wasted,
// and `optimal` must be the same figure of the optimal policy, since the function cannot check
// that the two belong together.
LineChart ruleChart(const char* id, const char* title, const char* yTitle, const ModelParameters& params,
                    const RuleComparison& rules, double optimal, bool vaccinations) {
    LineChart chart{id, title, "Last slot at which a vial is opened (c)", yTitle, 2, {}};
    // The points carry no slot of their own, so point i stands for slot hhat + i. rules.lastSlot
    // must therefore begin at hhat and rise by one: with hhat 3 the third outcome is shown at c =
    // 5.
    chart.firstX = params.hhat;
    chart.xAttribute = "slot";
    chart.xUnitOne = "slot";
    chart.xUnitMany = "slot";
    ChartSeries o{"optimal", "Optimal", optimalColour, true, 2.0, false, {}};
    ChartSeries r{"last-slot", "Up to slot c", ruleColour, false, 3.0, true, {}};
    for (const RuleOutcome& outcome : rules.lastSlot) {
        // The optimal policy does not depend on c. Repeating its value at each point gives a flat
        // line, and the rule's distance from it is what following a single slot costs.
        o.values.push_back(optimal);
        r.values.push_back(vaccinations ? outcome.summary.vaccinations : outcome.summary.dosesWasted);
    }
    // The dashed reference comes last and so lies over the rule's solid line, which leaves both
    // visible where the rule comes close to the optimum.
    chart.series = {r, o};
    return chart;
}

// Compares the policies and rules in one table under the same opening stock, then names the best
// c. The charts and the table of every c follow when last-slot outcomes exist; the explanation and
// the main table are written without them as well.
void writeRules(std::ostringstream& page, const ModelParameters& params, const StartSummary& summary,
                const RuleComparison& rules, const std::optional<PrintedCard>& printedCard) {
    page << "<section id=\"rules\">\n<h2>Rules a clinic can follow</h2>\n<div class=\"single\">\n";
    page << "<p>The optimal policy's choice depends on the session, the vials in stock and the slot. Two rules "
            "are simpler to follow: <b>open up to slot c</b> opens a vial for a late patient who finds no opened "
            "dose only up to slot c of the session and closes after it; <b>minimum use f</b> opens only when that "
            "patient and the expected arrivals of the session's remaining slots would use at least a fraction f "
            "of the vial. Open up to slot "
         << params.Timeslot
         << " and minimum use 0 are the always-open (greedy) policy.";
    // A card may be present without a summary. This test is repeated at the card's row below, so
    // that the sentence and the row appear together or not at all.
    if (printedCard && printedCard->summary) {
        page << " The wall card, condensed to print on one page, is a rule too: one last slot for each band of "
                "sessions and band of vials left (see the card below).";
    }
    page << " Expectations over the whole horizon with " << atTheStartText(params) << ", exact as above.</p>\n";
    openTableFrame(page, "Rules compared");
    page << "<table class=\"summary\" id=\"rules-table\">\n<thead><tr><th scope=\"col\">Policy or rule</th>"
            "<th scope=\"col\">Expected vaccinations</th><th scope=\"col\">Expected vials opened</th>"
            "<th scope=\"col\">Expected doses wasted</th><th scope=\"col\">Open-vial wastage rate</th></tr></thead>\n"
            "<tbody>\n";
    writeRuleRow(page, " data-rule=\"optimal\"", "Optimal policy", summary.optimal, true);
    writeRuleRow(page, " data-rule=\"greedy\"", "Always open (greedy policy)", summary.greedy, true);
    // bestLastSlot and best are used only behind this test, because without an evaluated slot
    // there is no best one to show. The sentence and the charts below stand behind the same test.
    if (!rules.lastSlot.empty()) {
        writeRuleRow(page, " data-rule=\"last-slot\" data-slot=\"" + std::to_string(rules.bestLastSlot) + "\"",
                     "Open up to slot " + std::to_string(rules.bestLastSlot) + " (the best c)", rules.best, true);
    }
    if (printedCard && printedCard->summary) {
        writeRuleRow(page, " data-rule=\"printed-card\"", "The wall card as printed (condensed)",
                     *printedCard->summary, true);
    }
    for (const RuleOutcome& outcome : rules.minimumUse) {
        writeRuleRow(page, " data-rule=\"min-use\" data-fraction=\"" + roundTripText(outcome.rule.fraction) + "\"",
                     "Minimum use " + fractionText(outcome.rule.fraction), outcome.summary, true);
    }
    page << "</tbody>\n</table>\n</div>\n";
    if (!rules.lastSlot.empty()) {
        // data-gap keeps the exact gap while the sentence rounds it to two decimals, so a gap of
        // 0.004 reads "0.00" although the attribute is not zero.
        page << "<p id=\"best-last-slot\" data-slot=\"" << rules.bestLastSlot << "\" data-gap=\""
             << roundTripText(rules.gapToOptimal) << "\">The best last opening slot is <b>c = "
             << rules.bestLastSlot << "</b>: it vaccinates " << escapeMarkup(groupedFixed(rules.gapToOptimal, 2))
             << " patients fewer than the optimal policy in expectation (the most expected vaccinations over "
                "c = "
             << params.hhat << " to " << params.Timeslot << "; on a tie the smaller c, which opens fewer vials).</p>\n";
    }
    page << "</div>\n";
    if (!rules.lastSlot.empty()) {

        const double optimal = summary.optimal.vaccinations;
        // The last argument and the figure before it go together: true with the optimal
        // vaccinations, false with the optimal doses wasted. Mixing them would draw the reference
        // line in the wrong unit.
        const LineChart vaccinationsChart =
            ruleChart("vaccinations-by-last-slot", "Expected vaccinations by last opening slot",
                      "Expected vaccinations", params, rules, optimal, true);
        const LineChart wastedChart =
            ruleChart("doses-wasted-by-last-slot", "Expected doses wasted by last opening slot",
                      "Expected doses wasted", params, rules, summary.optimal.dosesWasted, false);
        page << "<div class=\"pair screen-only\">\n<figure tabindex=\"0\">\n"
            "<figcaption>Expected vaccinations against the last opening slot c, "
                "with the optimal policy's as a reference</figcaption>\n"
             << renderLineChart(vaccinationsChart) << "</figure>\n<figure tabindex=\"0\">\n"
                "<figcaption>Expected doses wasted "
                "against the last opening slot c, with the optimal policy's as a reference</figcaption>\n"
             << renderLineChart(wastedChart) << "</figure>\n</div>\n";
        // A details element starts closed, so a long list of slots does not push the next section
        // down. Being screen-only, it is left out of the printed page together with the charts it
        // explains.
        page << "<details class=\"single screen-only\">\n<summary>The charts' figures for every c</summary>\n";
        openTableFrame(page, "Figures for every last opening slot");
        page << "<table class=\"summary\" id=\"last-slot-table\">\n<thead><tr><th scope=\"col\">Last opening slot c"
                "</th><th scope=\"col\">Expected vaccinations</th><th scope=\"col\">Expected vials opened</th>"
                "<th scope=\"col\">Expected doses wasted</th></tr></thead>\n<tbody>\n";
        // The rows use the key "every-last-slot", so a search for "last-slot" in the rule
        // attribute still finds just the best c of the table above. The best c appears here again
        // as one of the rows.
        for (const RuleOutcome& outcome : rules.lastSlot) {
            writeRuleRow(page, " data-rule=\"every-last-slot\" data-slot=\"" + std::to_string(outcome.rule.lastSlot) + "\"",
                         std::to_string(outcome.rule.lastSlot), outcome.summary, false);
        }
        page << "</tbody>\n</table>\n</div>\n</details>\n";
    }
    page << "</section>\n";
}

// Writes one policy's row for one quantity. Policy and quantity go on the row and again on its
// cells, where data-statistic tells the four figures apart, so a cell can be addressed on its own.
void writeSpreadCells(std::ostringstream& page, const PolicySpread& p, const char* quantity,
                      const QuantitySpread& s) {
    const std::string which = " data-series=\"" + p.key + "\" data-quantity=\"" + quantity + "\"";
    page << "<tr" << which << "><th scope=\"row\">" << escapeMarkup(p.label) << "</th>";
    // The percentiles are whole counts. The cast is for the attribute, which is written from a
    // double; the text stays an integer without decimals, unlike the mean with its two.
    writeFigure(page, which + " data-statistic=\"p5\"", static_cast<double>(s.percentile5),
                groupedInteger(s.percentile5));
    writeFigure(page, which + " data-statistic=\"p50\"", static_cast<double>(s.percentile50),
                groupedInteger(s.percentile50));
    writeFigure(page, which + " data-statistic=\"p95\"", static_cast<double>(s.percentile95),
                groupedInteger(s.percentile95));
    writeFigure(page, which + " data-statistic=\"mean\"", s.mean, groupedFixed(s.mean, 2));
    page << "</tr>\n";
}

// Each simulated policy gives one bar in both charts and one row in both groups of the table, in
// the order in which the analysis holds them. The figures come from simulation, so the text gives
// the seed and the number of horizons beside them.
void writeSpread(std::ostringstream& page, const ReportAnalysis& analysis) {
    page << "<section id=\"spread\" class=\"screen-only\" data-horizons=\"" << analysis.horizons << "\" data-seed=\"" << analysis.seed
         << "\">\n<h2>The spread of outcomes</h2>\n";
    page << "<p class=\"single\">The expectations above are exact averages; a single horizon can fall well away from them. "
            "These figures are <b>simulated</b>: the clinic played slot by slot over "
         << plural(analysis.horizons, "horizon", "horizons") << " (seed " << analysis.seed
         << ") under each policy, the same horizons for every policy. The bar runs from the 5th to the 95th "
            "percentile, so nine horizons in ten fall on it; the stroke marks the median and the diamond the "
            "mean. The simulated means differ from the exact expectations above only by chance.</p>\n";
    const char* colours[] = {optimalColour, greedyColour, ruleColour};
    SpreadChart vaccinations{"vaccinations-spread", "Vaccinations per horizon, simulated", "Vaccinations per horizon",
                             {}};
    SpreadChart wasted{"doses-wasted-spread", "Doses wasted per horizon, simulated", "Doses wasted per horizon", {}};
    for (std::size_t i = 0; i < analysis.spreads.size(); ++i) {
        const PolicySpread& p = analysis.spreads[i];
        // Colour goes by position and not by key: entry 0 gets the optimal colour, entry 1 the
        // always-open one and later entries the rule's. The spreads have to arrive in that order,
        // and std::min keeps the index inside the array of three.
        const char* colour = colours[std::min<std::size_t>(i, 2)];
        vaccinations.rows.push_back({p.key, p.label, colour, p.vaccinations});
        wasted.rows.push_back({p.key, p.label, colour, p.dosesWasted});
    }
    page << "<div class=\"pair\">\n<figure tabindex=\"0\">\n<figcaption>Vaccinations per horizon</figcaption>\n"
         << renderSpreadChart(vaccinations) << "</figure>\n<figure tabindex=\"0\">\n"
            "<figcaption>Doses wasted per horizon</figcaption>\n"
         << renderSpreadChart(wasted) << "</figure>\n</div>\n";
    page << "<div class=\"single\">\n";
    openTableFrame(page, "Spread of outcomes");
    page << "<table class=\"summary\" id=\"spread-table\">\n<thead><tr><th scope=\"col\">Per horizon</th>"
            "<th scope=\"col\">5th percentile</th><th scope=\"col\">Median</th><th scope=\"col\">95th percentile</th>"
            "<th scope=\"col\">Mean</th></tr></thead>\n<tbody>\n";
    // The two names serve as attribute values and as the choice of heading and figure. They are
    // compared through string_view, since == on the pointers would compare addresses and not text.
    for (const char* quantity : {"vaccinations", "doses_wasted"}) {
        page << "<tr><th scope=\"rowgroup\" colspan=\"5\">"
             << (std::string_view(quantity) == "vaccinations" ? "Vaccinations" : "Doses wasted") << "</th></tr>\n";
        for (const PolicySpread& p : analysis.spreads) {
            writeSpreadCells(page, p, quantity,
                             std::string_view(quantity) == "vaccinations" ? p.vaccinations : p.dosesWasted);
        }
    }
    page << "</tbody>\n</table>\n</div>\n</div>\n</section>\n";
}

// The figures planners report, for each policy and the best last opening
// slot, with costs when a price per dose is given.
void writePlannerFigures(std::ostringstream& page, const ModelParameters& params, const StartSummary& summary,
                         const ReportAnalysis* analysis, std::optional<double> pricePerDose) {
    // Local because just this table needs it. `policy` becomes data-policy, and anyOpened travels
    // with the figures because the quotients cannot show by themselves whether a vial was opened.
    struct Column {
        const char* policy;
        std::string heading;
        PlannerFigures figures;
        bool anyOpened;
    };
    std::vector<Column> columns{
        {"optimal", "Optimal", plannerFigures(summary.optimal, params.TDem, pricePerDose), summary.optimal.anyOpened},
        {"greedy", "Always open", plannerFigures(summary.greedy, params.TDem, pricePerDose), summary.greedy.anyOpened},
    };
    // Without an analysis, or without last-slot outcomes, the table keeps its two policy columns.
    // The headings and rows loop over the columns, so nothing else has to change for a third.
    if (analysis != nullptr && !analysis->rules.lastSlot.empty()) {
        columns.push_back({"last-slot", "Open up to slot " + std::to_string(analysis->rules.bestLastSlot),
                           plannerFigures(analysis->rules.best, params.TDem, pricePerDose),
                           analysis->rules.best.anyOpened});
    }
    page << "<section class=\"single\" id=\"planner-figures\">\n<h2>Figures planners report</h2>\n";
    openTableFrame(page, "Figures planners report");
    page << "<table class=\"summary\" id=\"planner-table\">\n<thead><tr><th scope=\"col\">Figure</th>";
    for (const Column& column : columns) {
        page << "<th scope=\"col\">" << escapeMarkup(column.heading) << "</th>";
    }
    page << "</tr></thead>\n<tbody>\n";
    // `value` is a function that picks one figure, applied to each column in turn, so a row needs
    // one call whatever the number of columns. With `quotient` set, a policy that opened no vial
    // gets words instead of a number, since it has no doses to divide.
    const auto row = [&](const char* metric, const char* label, auto value, bool quotient, int decimals) {
        page << "<tr><th scope=\"row\">" << label << "</th>";
        for (const Column& column : columns) {
            const double figure = value(column.figures);
            const std::string text = quotient && !column.anyOpened ? std::string("no vial opened")
                                                                   : groupedFixed(figure, decimals);
            writeCell(page, metric, column.policy, figure, text);
        }
        page << "</tr>\n";
    };
    row("wastage_factor", "Wastage factor (doses opened per dose given)",
        [](const PlannerFigures& f) { return f.wastageFactor; }, true, 3);
    row("unvaccinated", "Expected patients not vaccinated", [](const PlannerFigures& f) { return f.unvaccinated; },
        false, 2);
    // The two lambdas dereference the costs without a test, even in a column that will show words,
    // because the raw figure is needed for data-value. plannerFigures must therefore fill both
    // costs whenever it is given a price.
    if (pricePerDose) {
        row("cost_per_vaccination", "Cost of the doses opened per vaccination",
            [](const PlannerFigures& f) { return *f.costPerVaccination; }, true, 2);
        row("cost_of_doses_wasted", "Cost of the doses wasted",
            [](const PlannerFigures& f) { return *f.costOfDosesWasted; }, false, 2);
    }
    page << "</tbody>\n</table>\n</div>\n";
    // A ratio of expectations differs from the mean of ratios: horizons with 10 doses opened for 5
    // given and 10 for 10 have ratios 2 and 1, mean 1.5, but together 20 / 15 = 1.333. The note
    // says which of the two the table holds.
    page << "<p class=\"note\">These are ratios of expectations over the whole horizon with the full stock: the "
            "wastage factor is the expected doses opened over the expected vaccinations, not the average of each "
            "horizon's own ratio; 1 means no dose is wasted. The patients not vaccinated are the expected patients, "
         << escapeMarkup(demandText(params.TDem)) << ", less the expected vaccinations";
    if (pricePerDose) {
        page << "; at " << escapeMarkup(groupedFixed(*pricePerDose, 2))
             << " a dose, the cost per vaccination is the expected doses opened times the price over the expected "
                "vaccinations, and the cost of the doses wasted the expected doses wasted times the price";
    }
    page << ".</p>\n</section>\n";
}

// One line of the table that sets kept vials against none kept.
struct KeepingLine {
    const char* policy;  // the policy or rule the figure is of
    const char* metric;
    const char* label;
    // The same figure from two evaluations of one clinic, with opened vials kept and with none
    // kept. Slots are stored here as doubles too, so that one type of line serves the whole table.
    double kept;
    double notKept;
    bool keptDefined;     // false: a quotient of no vial opened
    bool notKeptDefined;
    int decimals;         // -1: a whole number (a slot); -2: a rate, in percent
};

// The negative codes are handled before groupedFixed, which takes `decimals` as a number of
// digits. With -1 a slot stored as 7.0 reads "7"; with -2 a rate of 0.25 reads "25.0%"; with 3 a
// factor of 1.25 reads "1.250".
std::string keepingText(double value, int decimals, bool defined) {
    if (!defined) {
        return "no vial opened";
    }
    if (decimals == -1) {
        return groupedInteger(static_cast<std::int64_t>(value));
    }
    return decimals == -2 ? groupedFixed(value * 100.0, 1) + "%" : groupedFixed(value, decimals);
}

// A value missing on either side makes the difference meaningless, so the text is a dash.
std::string keepingDifference(const KeepingLine& line) {
    if (!line.keptDefined || !line.notKeptDefined) {
        return "\xe2\x80\x94";
    }
    const double difference = line.kept - line.notKept;
    if (line.decimals == -1) {
        const auto slots = static_cast<std::int64_t>(difference);
        // The plus sign is added by hand because groupedInteger writes a positive number without
        // one: slot 9 against 6 reads "+3", and equal slots read "0" without a sign.
        return (slots > 0 ? "+" : "") + groupedInteger(slots);
    }
    return line.decimals == -2 ? signedGroupedFixed(difference * 100.0, 1) + " points"
                               : signedGroupedFixed(difference, line.decimals);
}

// `column` is K as text, "0" or "difference". Together with the policy and the metric it addresses
// a single cell, which is why the gain and the rule have their own metric or policy names.
void writeKeepingCell(std::ostringstream& page, const KeepingLine& line, const std::string& column, double value,
                      const std::string& text) {
    page << "<td data-keeping-policy=\"" << line.policy << "\" data-keeping-metric=\"" << line.metric
         << "\" data-keep-open=\"" << column << "\" data-value=\"" << roundTripText(value) << "\">"
         << escapeMarkup(text) << "</td>";
}

// The run's K set against the same clinic with opened vials not kept: both
// policies' vaccinations, doses wasted, wastage rate and factor, the optimal
// policy's gain over always opening, and each one's best last opening slot.
void writeKeeping(std::ostringstream& page, const ModelParameters& params, const StartSummary& kept,
                  const RuleComparison& rules, const WithoutKeeping& without) {
    // Expected to be at least 1, as the caller checks. With 0 the two value columns would both be
    // marked data-keep-open "0" and compare the clinic with itself.
    const std::int32_t K = params.keepOpen;
    const StartSummary& none = without.summary;
    // No price is passed because just the wastage factor is wanted; going through plannerFigures
    // keeps it equal to the factor in the planners' table.
    const auto factor = [&params](const PolicySummary& s) {
        return plannerFigures(s, params.TDem, std::nullopt).wastageFactor;
    };
    // Gives both policies the same four lines in the same order, k being the run with kept vials
    // and n the one without. The rate and the factor take a flag from each side separately, since
    // a policy may open vials in one run and none in the other.
    const auto policyLines = [&factor](const char* policy, const PolicySummary& k, const PolicySummary& n) {
        return std::vector<KeepingLine>{
            {policy, "vaccinations", "Expected vaccinations", k.vaccinations, n.vaccinations, true, true, 2},
            {policy, "doses_wasted", "Expected doses wasted", k.dosesWasted, n.dosesWasted, true, true, 2},
            {policy, "wastage_rate", "Open-vial wastage rate", k.wastageRate, n.wastageRate, k.anyOpened, n.anyOpened,
             -2},
            {policy, "wastage_factor", "Wastage factor (doses opened per dose given)", factor(k), factor(n),
             k.anyOpened, n.anyOpened, 3}};
    };
    std::vector<std::pair<const char*, std::vector<KeepingLine>>> groups{
        {"Optimal policy", policyLines("optimal", kept.optimal, none.optimal)},
        {"Always open", policyLines("greedy", kept.greedy, none.greedy)}};
    // The gain is a difference within each column, so the last cell of this row is a difference of
    // differences: a gain of 12 with kept vials and 9 without gives 3.00, the extra worth of the
    // optimal policy when vials are kept.
    groups.push_back({"Optimal policy against always open",
                      {{"optimal", "gain", "Expected vaccinations gained by the optimal policy",
                        kept.optimal.vaccinations - kept.greedy.vaccinations,
                        none.optimal.vaccinations - none.greedy.vaccinations, true, true, 2}}});
    // Both runs need a best slot for the comparison. The flag also guards the dereference of
    // without.bestLastSlot, here and in the closing sentences.
    const bool withRules = !rules.lastSlot.empty() && without.bestLastSlot.has_value();
    if (withRules) {
        const LastSlotSummary& n = *without.bestLastSlot;
        // The slots pass through double fields, where 32-bit whole numbers are held exactly; the
        // code -1 turns them back into integers for display.
        groups.push_back({"Best last opening slot",
                          {{"last-slot", "slot", "Open up to slot c, the best c", static_cast<double>(rules.bestLastSlot),
                            static_cast<double>(n.lastSlot), true, true, -1},
                           {"last-slot", "vaccinations", "Expected vaccinations", rules.best.vaccinations,
                            n.summary.vaccinations, true, true, 2}}});
    }

    const std::string keptHeading = "Kept for " + plural(K, "session", "sessions") + " (K = " + std::to_string(K) + ")";
    page << "<section class=\"single\" id=\"keeping\" data-keep-open=\"" << K
         << "\">\n<h2>Keeping opened vials</h2>\n";
    page << "<p>In this run the doses left in the vial in use at the end of a session serve the next "
         << plural(K, "session", "sessions")
         << ", as the multi-dose vial policy allows for liquid vaccines with a preservative (DTP-containing and "
            "pentavalent, hepatitis B, Td/TT, OPV, multi-dose IPV, 4-dose PCV) for up to 28 days. The same clinic "
            "with every session's leftover doses lost (K = 0), as for a reconstituted vaccine such as measles or "
            "BCG, is evaluated beside it. Expectations over the whole horizon with "
         << atTheStartText(params) << ", exact as above.</p>\n";
    openTableFrame(page, "Kept vials against none kept");
    page << "<table class=\"summary\" id=\"keeping-table\">\n<thead><tr><th scope=\"col\">Figure</th>"
            "<th scope=\"col\">"
         << escapeMarkup(keptHeading)
         << "</th><th scope=\"col\">Not kept (K = 0)</th><th scope=\"col\">Difference</th></tr></thead>\n"
            "<tbody>\n";
    const std::string keptColumn = std::to_string(K);
    for (const auto& [heading, lines] : groups) {
        page << "<tr><th scope=\"rowgroup\" colspan=\"4\">" << heading << "</th></tr>\n";
        for (const KeepingLine& line : lines) {
            page << "<tr><th scope=\"row\">" << line.label << "</th>";
            writeKeepingCell(page, line, keptColumn, line.kept, keepingText(line.kept, line.decimals, line.keptDefined));
            writeKeepingCell(page, line, "0", line.notKept,
                             keepingText(line.notKept, line.decimals, line.notKeptDefined));
            writeKeepingCell(page, line, "difference", line.kept - line.notKept, keepingDifference(line));
            page << "</tr>\n";
        }
    }
    page << "</tbody>\n</table>\n</div>\n";
    // The two subtractions run in opposite directions so that a positive number is an improvement
    // in both: more vaccinations, fewer doses wasted. A negative one changes the verb and is shown
    // without its sign, so -1.5 reads "loses 1.50" or "wastes 1.50 doses more".
    const double gained = kept.optimal.vaccinations - none.optimal.vaccinations;
    const double saved = none.optimal.dosesWasted - kept.optimal.dosesWasted;
    page << "<p>Under the optimal policy, keeping opened vials for " << plural(K, "session", "sessions") << " "
         << (gained >= 0.0 ? "gains " : "loses ") << escapeMarkup(groupedFixed(std::fabs(gained), 2))
         << " vaccinations in expectation and " << (saved >= 0.0 ? "saves " : "wastes ")
         << escapeMarkup(groupedFixed(std::fabs(saved), 2)) << " doses" << (saved >= 0.0 ? "" : " more") << ".";
    // withRules has to be tested first, because bestLastSlot is empty without it. The reason for a
    // shift in the best slot is given only in the other branch, where the two slots differ.
    if (withRules && rules.bestLastSlot == without.bestLastSlot->lastSlot) {
        page << " The best last opening slot is c = " << rules.bestLastSlot << " either way.";
    } else if (withRules) {
        page << " The best last opening slot is c = " << rules.bestLastSlot << " with kept vials and c = "
             << without.bestLastSlot->lastSlot << " without: a vial opened late is not lost when it is kept, so "
                "the rule that suits a vaccine discarded at the session's end is not the one for a kept vaccine.";
    }
    page << "</p>\n<p class=\"note\">A kept vial's doses still left after its last session, or at the end of the "
            "horizon, count as wasted. Difference: kept less not kept, in percentage points for the rate. The "
            "wastage factor is the expected doses opened over the expected vaccinations, as in the planners' "
            "figures above.</p>\n</section>\n";
}

}  // namespace

// params and results must come from the same run, since the tables are read by its sessions and
// stocks. With a null analysis the page still has the clinic, the summary, the charts by stock,
// the heat map, the planners' figures and the card; the sections built on the analysis are left
// out.
std::string renderReport(const ModelParameters& params, const std::vector<std::string>& optionsSet,
                         const ResultTables& results, const ReportAnalysis* analysis) {
    const std::optional<double> pricePerDose = params.pricePerDose;
    // Computed once and quoted by the summary, the planners' figures, the rules, the kept-vials
    // comparison and the card, so a policy's figures agree wherever they appear.
    const StartSummary summary = summariseStart(params, results);
    // Held in a variable because two calls read it: the drawing, and the note on where its lines
    // coincide, which must judge the same points.
    const LineChart vaccinationsChart =
        startChart("vaccinations-by-stock", "Expected vaccinations by starting stock", "Expected vaccinations",
                   params, results.expectedVaccinations, results.greedyExpectedVaccinations);
    const LineChart openedChart =
        startChart("vials-opened-by-stock", "Expected vials opened by starting stock", "Expected vials opened",
                   params, results.expectedOpen, results.greedyExpectedOpen);
    // Shared by the heat map and the wall card, so that a colour stands for the same slot in both.
    const ThresholdScale scale = thresholdScale(params, results);
    std::ostringstream page;
    page << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "<title>Vial policy report</title>\n<style>"
         << style << "</style>\n</head>\n<body>\n<main>\n";
    page << "<h1>Vial policy report</h1>\n<p class=\"lead\">When to open a new multi-dose vial for a late patient, "
            "and what it is worth: the optimal policy against always opening.</p>\n";
    page << "<div class=\"pair top\">\n";
    writeParameters(page, params, optionsSet);
    writeSummary(page, params, summary, results, analysis);
    page << "</div>\n<div class=\"pair screen-only\">\n<section>\n";

    page << "<h2>Expected vaccinations by starting stock</h2>\n<figure tabindex=\"0\">\n"
        "<figcaption>Expected vaccinations over the "
            "horizon against "
         << chartStockWords(params) << "</figcaption>\n"
         << renderLineChart(vaccinationsChart) << "</figure>\n";
    writeCoincidence(page, vaccinationsChart);
    page << "<p>Each point is the expected number of patients vaccinated over the whole horizon when it starts "
            "with the number of vials in stock on the horizontal axis, under the optimal policy (wide line, rings) "
            "and the always-open one (dashed, dots). The gap between the lines is what the optimal policy gains by "
            "sometimes turning a late patient away rather than opening a vial for them. Where the lines flatten, "
            "more vials no longer add vaccinations: demand, not stock, limits the clinic.</p>\n</section>\n<section>\n";

    page << "<h2>Expected vials opened by starting stock</h2>\n<figure tabindex=\"0\">\n"
        "<figcaption>Expected vials opened over the "
            "horizon against "
         << chartStockWords(params) << "</figcaption>\n"
         << renderLineChart(openedChart) << "</figure>\n";
    // Follows its own chart, since the two charts can coincide at different stocks: policies may
    // open different numbers of vials and still vaccinate almost equally many.
    writeCoincidence(page, openedChart);
    page << "<p>The same starting stocks, now with the expected number of vials opened. Every vial opened "
            "and not emptied by the end of its "
         << (params.keepOpen == 0 ? "session" : "last session") << " wastes its remaining doses, so the distance between the lines "
            "is the vials the optimal policy keeps back for later sessions. Where a line follows the diagonal, "
            "every vial in stock is expected to be used.</p>\n</section>\n</div>\n<section class=\"single screen-only\">\n";

    page << "<h2>When to stop opening vials</h2>\n<figure tabindex=\"0\">\n"
        "<figcaption>Last slot of each session at which opening a "
            "vial is at least as good as closing, by vials in stock</figcaption>\n"
         << renderThresholdHeatMap(params, results, scale)
         << "</figure>\n<p>Each row is a session, the first of the horizon at the top; each column the number of "
            "vials left in stock, not yet opened, when a patient finds no opened dose left. The colour gives the last "
            "slot at which opening a new vial for that patient is at least as good as closing; from the next slot on "
            "closing is strictly better. A tie counts: a slot where opening and closing are worth exactly the same "
            "still counts, although the optimal policy closes on a tie. The colours step through the slots that "
            "occur, darker for earlier ones, and the legend shows exactly those slots";
    // With hhat 0 there are no opening slots, so the legend has no such mark to explain.
    if (params.hhat >= 1) {
        page << ", with the opening slots marked: there no vial is opened once the opening is over";
    }
    page << ". Read a row from left to right to see how a smaller stock makes closing early worthwhile, and down "
            "the rows to see the horizon's end approach. The same numbers are written out below, as a card that "
            "prints on its own page.</p>\n</section>\n";
    writePlannerFigures(page, params, summary, analysis, pricePerDose);
    // keepOpen must be at least 1 for the comparison to have two different sides, and the second
    // evaluation is optional, so both are checked before it is dereferenced.
    if (analysis != nullptr && params.keepOpen >= 1 && analysis->withoutKeeping) {
        writeKeeping(page, params, summary, analysis->rules, *analysis->withoutKeeping);
    }
    if (analysis != nullptr) {
        // The demand section speaks of "the advice above", and the advice includes the rules, so
        // the rules have to be written first.
        writeRules(page, params, summary, analysis->rules, analysis->printedCard);
        if (analysis->demands) {
            // The best slot is passed without checking that last-slot outcomes exist; the demand
            // section shows its line only if the demands themselves carry figures for it.
            page << renderDemandSection(params, *analysis->demands, analysis->rules.bestLastSlot);
        }
        if (analysis->deliveries) {
            // Finds a policy's spread by key, so its position does not matter here. The pointer
            // leads into analysis->spreads and stays valid for this call; null means that the
            // policy was not simulated.
            const auto spreadOfPolicy = [&analysis](const char* key) -> const PolicySpread* {
                for (const PolicySpread& spread : analysis->spreads) {
                    if (spread.key == key) {
                        return &spread;
                    }
                }
                return nullptr;
            };
            page << renderDeliverySection(params, *analysis->deliveries, spreadOfPolicy("optimal"),
                                          spreadOfPolicy("greedy"), analysis->horizons);
        }
        writeSpread(page, *analysis);
    }
    // Begins with the optimal policy's summary and gets the rest below where the analysis has it.
    // `printed` will point into the analysis and not at a copy, so this object must not outlive
    // it.
    CardFigures cardFigures{summary.optimal, std::nullopt, nullptr};
    if (analysis != nullptr) {
        // The slot and its summary are set as a pair, and just when slots were evaluated, so an
        // empty optional tells the card that there is no best slot to quote.
        if (!analysis->rules.lastSlot.empty()) {
            cardFigures.bestLastSlot = LastSlotSummary{analysis->rules.bestLastSlot, analysis->rules.best};
        }
        // &* turns the optional into a plain pointer to the card inside it, or null when there is
        // none.
        cardFigures.printed = analysis->printedCard ? &*analysis->printedCard : nullptr;
    }
    // Last on the page, in line with the print rules that start the card on a sheet of its own.
    // Without an analysis it gets no figures at all, although the optimal summary is at hand.
    page << renderThresholdCard(params, results, scale, analysis != nullptr ? &cardFigures : nullptr);
    page << "</main>\n</body>\n</html>\n";
    return completeText(page);
}

}  // namespace vialpolicy
