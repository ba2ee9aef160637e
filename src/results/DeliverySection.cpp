/*
 * Writes the report's HTML section on deliveries and a one-sentence summary of the same answers.
 * It formats figures that arrive already computed and solves or simulates nothing itself. The
 * section holds up to three tables: opening stocks when both policies' spreads are given, delivery
 * sizes in every case, and delivery intervals when there are some. The sentence draws on the same
 * sizes and intervals, so a change in what these mean has to be carried through both.
 */
#include "results/DeliverySection.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "model/Deliveries.h"

#include "io/NumberText.h"
#include "io/StreamText.h"

namespace vialpolicy {

namespace {

// An empty size means that no size tried reached the target, so the answer names the largest one
// tried. Only a size of 1 takes the singular.
std::string sizeAnswer(const std::optional<std::int32_t>& size, std::int32_t largestTried) {
    if (!size) {
        return "not reached by any size up to " + std::to_string(largestTried) + " vials";
    }
    return std::to_string(*size) + (*size == 1 ? " vial" : " vials");
}

// Takes a fraction, not a percentage: 0.956 is shown as 95.6%.
std::string percent(double share) { return groupedFixed(100.0 * share, 1) + "%"; }

// An absent mean is written as a word, so that it cannot be mistaken for a mean of 0.
std::string meanOrNone(const std::optional<double>& value) { return value ? groupedFixed(*value, 2) : "none"; }

// The stock at each session's opening, both policies side by side.
void writeOpeningStock(std::ostringstream& page, const ModelParameters& params, const PolicySpread& optimal,
                       const PolicySpread& greedy, std::int64_t horizons) {
    // Sessions count from 1 and entry 0 is not read, so vectors of 13 entries cover sessions 1 to
    // 12. Taking the shorter of the two keeps the reads of both policies in range.
    const std::size_t sessions = std::min(optimal.openingStock.size(), greedy.openingStock.size());
    // With fewer than two entries there is no session to show, and with too few stock-out counts
    // the rows could not be filled. The heading is written after this test, so the page then has
    // neither heading nor table.
    if (sessions < 2 || optimal.stockOuts.size() < sessions || greedy.stockOuts.size() < sessions) {
        return;
    }
    page << "<h3>The stock at each session's opening</h3>\n";
    page << "<p>The unopened vials at each session's opening, its delivery included, over " << groupedFixed(static_cast<double>(horizons), 0)
         << " simulated horizons of each policy: the mean, the standard deviation from one horizon to the next "
            "(the spread), and the share of the horizons that open the session with no vial in stock (a "
            "stock-out). A mean's standard error is its standard deviation over the square root of the "
            "horizons.</p>\n";
    page << "<div class=\"table-frame\" tabindex=\"0\" role=\"region\" aria-label=\"Stock at each session, "
            "scrolls sideways\">\n<table class=\"summary\" id=\"opening-stock-table\">\n<thead><tr>"
            "<th scope=\"col\">Session</th><th scope=\"col\">Delivery before it</th>"
            "<th scope=\"col\">Mean stock, optimal</th><th scope=\"col\">Spread, optimal</th>"
            "<th scope=\"col\">Stock-outs, optimal</th>"
            "<th scope=\"col\">Mean stock, always open</th><th scope=\"col\">Spread, always open</th>"
            "<th scope=\"col\">Stock-outs, always open</th></tr></thead>\n<tbody>\n";
    // With no horizons the share is 0 instead of a division by zero. The casts matter too: 25
    // stock-outs in 1000 horizons must give 0.025, where integer division would give 0.
    const auto share = [horizons](std::uint64_t count) {
        return horizons > 0 ? static_cast<double>(count) / static_cast<double>(horizons) : 0.0;
    };
    // A standard deviation that is not finite, infinite or not a number, is written as a word
    // instead of a figure.
    const auto spreadText = [](double value) { return std::isfinite(value) ? groupedFixed(value, 2) : std::string("none"); };
    for (std::size_t session = 1; session < sessions; ++session) {
        const OpeningStockSpread o = openingStockSpread(optimal.openingStock[session]);
        const OpeningStockSpread g = openingStockSpread(greedy.openingStock[session]);
        // Deliveries are looked up by sessions to go, while the rows run in calendar order: with
        // 12 sessions, session 1 is t = 12 and session 12 is t = 1.
        const std::int32_t t = params.Nses - static_cast<std::int32_t>(session) + 1;
        // The data attributes carry the mean as roundTripText gives it and the stock-outs as a raw
        // count, beside cells that show two decimals and a percentage. A script that reads the
        // page can use them without parsing the rounded text.
        page << "<tr data-session=\"" << session << "\"><th scope=\"row\">" << session << "</th><td>"
             << deliveryBeforeSession(params.deliveries, params.Nses, t) << "</td><td data-value=\""
             << roundTripText(o.mean) << "\">" << groupedFixed(o.mean, 2) << "</td><td>"
             << spreadText(o.standardDeviation) << "</td><td data-stock-outs=\"" << optimal.stockOuts[session] << "\">"
             << percent(share(optimal.stockOuts[session])) << "</td><td data-value=\"" << roundTripText(g.mean)
             << "\">" << groupedFixed(g.mean, 2) << "</td><td>" << spreadText(g.standardDeviation)
             << "</td><td data-stock-outs=\"" << greedy.stockOuts[session] << "\">"
             << percent(share(greedy.stockOuts[session])) << "</td></tr>\n";
    }
    page << "</tbody></table>\n</div>\n";
}

}  // namespace

// Either spread may be null, but the opening stock table needs both, and horizons is used for that
// table alone. The pieces are appended to one stream in page order, so each tag opened here has to
// be closed before the next part starts.
std::string renderDeliverySection(const ModelParameters& params, const DeliveryAnswers& answers,
                                  const PolicySpread* optimal, const PolicySpread* greedy, std::int64_t horizons) {
    std::ostringstream page;
    const DeliverySizeAnswer& size = answers.size;
    page << "<section id=\"deliveries\">\n<h2>Deliveries</h2>\n";
    if (optimal != nullptr && greedy != nullptr) {
        writeOpeningStock(page, params, *optimal, *greedy, horizons);
    }
    page << "<h3>How many vials each delivery?</h3>\n";
    page << "<p>Each delivery of the pattern given (every session whose delivery is above 0) set to the same "
            "number of vials, the smallest number at which the expected vaccinations over the whole horizon "
            "reach "
         << percent(size.targetShare) << " of the " << groupedFixed(params.TDem, 2)
         << " expected patients, exact (found by bisection: the vaccinations do not fall as a delivery grows): "
            "<b id=\"delivery-size-optimal\">optimal policy, "
         << sizeAnswer(size.optimal, size.largestTried) << "</b>; <b id=\"delivery-size-greedy\">always open, "
         << sizeAnswer(size.greedy, size.largestTried) << "</b>.</p>\n";
    page << "<div class=\"table-frame\" tabindex=\"0\" role=\"region\" aria-label=\"Delivery sizes, scrolls "
            "sideways\">\n<table class=\"summary\" id=\"delivery-size-table\">\n<thead><tr>"
            "<th scope=\"col\">Vials each delivery</th><th scope=\"col\">Expected vaccinations, optimal</th>"
            "<th scope=\"col\">Always open</th><th scope=\"col\">Expected doses wasted, optimal</th>"
            "<th scope=\"col\">Always open</th></tr></thead>\n<tbody>\n";
    // An empty curve leaves this table with its header alone, whereas deliverySentence gives no
    // text at all in that case.
    for (const DeliverySizePoint& point : size.curve) {
        page << "<tr data-size=\"" << point.size << "\"><th scope=\"row\">" << point.size << "</th><td>"
             << groupedFixed(point.start.optimal.vaccinations, 2) << "</td><td>"
             << groupedFixed(point.start.greedy.vaccinations, 2) << "</td><td>"
             << groupedFixed(point.start.optimal.dosesWasted, 2) << "</td><td>"
             << groupedFixed(point.start.greedy.dosesWasted, 2) << "</td></tr>\n";
    }
    page << "</tbody></table>\n</div>\n";
    // The heading, the explanation and the table stand or fall together: with no intervals none of
    // them is written.
    if (!answers.intervals.empty()) {
        page << "<h3>How often?</h3>\n";
        page << "<p>The vials the deliveries bring over the horizon, delivered in equal parts (rounded to whole "
                "vials) every 1, 2, 3 or 6 months (a month of "
             << answers.sessionsPerMonth
             << " sessions), the first before the first session, with the same stock at the start and the same "
                "fridge; exact, but for the stock-outs: the mean number of sessions a horizon opens with no vial in "
                "stock, over simulated horizons.</p>\n";
        page << "<div class=\"table-frame\" tabindex=\"0\" role=\"region\" aria-label=\"Delivery intervals, "
                "scrolls sideways\">\n<table class=\"summary\" id=\"delivery-interval-table\">\n<thead><tr>"
                "<th scope=\"col\">Every</th><th scope=\"col\">Vials each delivery</th>"
                "<th scope=\"col\">Vials over the horizon</th>"
                "<th scope=\"col\">Expected vaccinations, optimal</th><th scope=\"col\">Always open</th>"
                "<th scope=\"col\">Doses wasted, optimal</th><th scope=\"col\">Wastage rate, optimal</th>"
                "<th scope=\"col\">Stock-outs, optimal</th><th scope=\"col\">Stock-outs, always open</th>"
                "<th scope=\"col\">Best last opening slot</th></tr></thead>\n<tbody>\n";
        for (const DeliveryIntervalRow& row : answers.intervals) {
            // The mean stock-outs are optional and go through meanOrNone, unlike the other figures
            // of the row. The last cell joins two values: a slot of 35 with 410.25 expected
            // vaccinations reads 35 (410.25).
            page << "<tr data-months=\"" << row.months << "\"><th scope=\"row\">" << row.months
                 << (row.months == 1 ? " month" : " months") << "</th><td>" << row.size << "</td><td>"
                 << row.delivered << "</td><td>"
                 << groupedFixed(row.start.optimal.vaccinations, 2) << "</td><td>"
                 << groupedFixed(row.start.greedy.vaccinations, 2) << "</td><td>"
                 << groupedFixed(row.start.optimal.dosesWasted, 2) << "</td><td>"
                 << percent(row.start.optimal.wastageRate) << "</td><td>" << meanOrNone(row.stockOutsOptimal) << "</td><td>"
                 << meanOrNone(row.stockOutsGreedy) << "</td><td>" << row.bestLastSlot << " ("
                 << groupedFixed(row.best.vaccinations, 2) << ")</td></tr>\n";
        }
        page << "</tbody></table>\n</div>\n";
    }
    page << "</section>\n";
    return completeText(page);
}

// The result is empty when no size was evaluated, so a caller must test it before use. With a
// target share of 0.95 and sizes 40 and 44 the text reads: For 95.0% of the expected patients each
// delivery needs 40 vials under the optimal policy, 44 always opening.
std::optional<std::string> deliverySentence(const DeliveryAnswers& answers) {
    const DeliverySizeAnswer& size = answers.size;
    if (size.curve.empty()) {
        return std::nullopt;
    }
    // A size not reached is worded here as more than the largest tried, because the phrase
    // sizeAnswer has for it would not fit after the verb. The unit is named with the optimal size
    // only, so the greedy one is a bare number.
    std::string text = "For " + percent(size.targetShare) + " of the expected patients each delivery needs " +
                       (size.optimal ? sizeAnswer(size.optimal, size.largestTried)
                                     : "more than " + std::to_string(size.largestTried) + " vials") +
                       " under the optimal policy, " +
                       (size.greedy ? std::to_string(*size.greedy) : "more than " + std::to_string(size.largestTried)) +
                       " always opening";
    if (!answers.intervals.empty()) {
        text += "; the same vials every ";
        std::string months;
        std::string vaccinated;
        // Both lists are built in one pass, so the n-th vaccination figure belongs to the n-th
        // interval.
        for (std::size_t i = 0; i < answers.intervals.size(); ++i) {
            const DeliveryIntervalRow& row = answers.intervals[i];
            const bool last = i + 1 == answers.intervals.size();
            // The separator goes in front of each item, and the test for the first item comes
            // before the one for the last, so a single interval gets none. Months 1, 2, 3 and 6
            // give "1, 2, 3 or 6".
            months += (i == 0 ? "" : last ? " or " : ", ") + std::to_string(row.months);
            vaccinated += (i == 0 ? "" : last ? " and " : ", ") + groupedFixed(row.start.optimal.vaccinations, 1);
        }
        // The singular is right only when the one interval listed is 1 month; a list such as "1 or
        // 2" takes the plural. The closing word is left out for a single interval, which has
        // nothing to be paired with.
        text += months + (answers.intervals.size() == 1 && answers.intervals.front().months == 1 ? " month" : " months") +
                " vaccinate " + vaccinated + (answers.intervals.size() == 1 ? "" : " respectively");
    }
    // The full stop is added last, so the sentence ends properly with or without the part on
    // intervals.
    return text + ".";
}

}  // namespace vialpolicy
